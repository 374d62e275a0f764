/* Serial ports on a pseudo-terminal pair: the port is the slave end (by COM
 * name through the environment, or by path), the test is the other end. */
#include "wait_until.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

class Comm : public testing::Test {
protected:
    void SetUp() override
    {
        char name[128];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        termios raw;
        ASSERT_EQ(tcgetattr(master_, &raw), 0);
        cfmakeraw(&raw); /* a serial line passes bytes as they are */
        ASSERT_EQ(tcsetattr(master_, TCSANOW, &raw), 0);
        path_ = name;
    }
    void TearDown() override
    {
        if (port_ != INVALID_HANDLE_VALUE)
            CloseHandle(port_);
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    void open_port(const char *name)
    {
        port_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(port_, INVALID_HANDLE_VALUE) << name;
        COMMTIMEOUTS at_once = {MAXDWORD, 0, 0, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(port_, &at_once));
    }
    std::string read_all(size_t want)
    {
        std::string got;
        wait_until([&] {
            char buf[512];
            DWORD n = 0;
            if (ReadFile(port_, buf, sizeof buf, &n, nullptr))
                got.append(buf, n);
            return got.size() >= want;
        });
        return got;
    }
    int master_ = -1, slave_ = -1;
    std::string path_;
    HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST_F(Comm, AComNamePointedAtADeviceCarriesEveryByteValue)
{
    setenv("TRAFVIEW_COM6", path_.c_str(), 1);
    open_port("COM6");
    unsetenv("TRAFVIEW_COM6");
    char buf[16];
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u) << "nothing there: at once, empty";
    std::string all(256, '\0');
    for (int i = 0; i < 256; i++)
        all[static_cast<size_t>(i)] = static_cast<char>(i);
    ASSERT_EQ(write(master_, all.data(), all.size()), 256);
    EXPECT_EQ(read_all(256), all);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(port_, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    char got[5];
    ASSERT_EQ(read(master_, got, 5), 5);
    EXPECT_EQ(std::string(got, 5), "hello");
}

TEST_F(Comm, StateChangesOnlyTheFourSettings)
{
    open_port(path_.c_str());
    termios before;
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    struct {
        DWORD baud;
        BYTE size, parity, stop;
    } cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT},    {115200, 7, ODDPARITY, TWOSTOPBITS}, {19200, 8, EVENPARITY, ONESTOPBIT},
        {4800, 7, MARKPARITY, ONESTOPBIT}, {57600, 5, SPACEPARITY, TWOSTOPBITS},
    };
    for (auto &c : cases) {
        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(GetCommState(port_, &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.size;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        ASSERT_TRUE(SetCommState(port_, &dcb)) << c.baud;
        DCB back = {};
        ASSERT_TRUE(GetCommState(port_, &back));
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.StopBits, c.stop);
        /* a pseudo-terminal keeps 8 bits without parity whatever it is told
         * (the kernel's pty driver), so size and parity are only sent here */
    }
    termios after;
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the line's other settings stay";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(Comm, BadNamesAndSettingsAreRefused)
{
    for (const char *name : {"COM0", "LPT1", "COM6x", "/no/such/device"})
        EXPECT_EQ(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << name;
    open_port(path_.c_str());
    DCB dcb = {};
    ASSERT_TRUE(GetCommState(port_, &dcb));
    const DCB kept = dcb;
    void (*const spoil[])(DCB *) = {
        [](DCB *d) { d->BaudRate = 12345; }, [](DCB *d) { d->StopBits = ONE5STOPBITS; },
        [](DCB *d) { d->Parity = 9; },        [](DCB *d) { d->ByteSize = 4; },
    };
    for (auto f : spoil) {
        DCB bad = dcb;
        f(&bad);
        EXPECT_FALSE(SetCommState(port_, &bad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    DCB now = {};
    ASSERT_TRUE(GetCommState(port_, &now));
    EXPECT_EQ(now.BaudRate, kept.BaudRate) << "nothing changed";
    EXPECT_TRUE(PurgeComm(port_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    EXPECT_TRUE(SetupComm(port_, 1024, 1024));
    EXPECT_TRUE(SetCommMask(port_, EV_RXCHAR));
    EXPECT_FALSE(GetCommState(nullptr, &dcb));
}

} // namespace
