/* Serial ports on a pseudo-terminal pair: the port is the slave end (by COM
 * name through the environment, or by path), the test is the other end. */
#include "win32.h" /* before the system's terminal headers, whose ioctl names win */

#include "pty_pair.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <thread>

#include <string>

namespace {

class Comm : public testing::Test {
protected:
    // Every test gets a fresh pseudo-terminal pair; TearDown closes port_ unless the test already
    // did.
    void SetUp() override { ASSERT_TRUE(line_.ok()); }
    void TearDown() override
    {
        if (port_ != INVALID_HANDLE_VALUE)
            CloseHandle(port_);
    }
    void open_port(const char *name)
    {
        port_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(port_, INVALID_HANDLE_VALUE) << name;
        // ReadIntervalTimeout MAXDWORD with zero totals makes ReadFile return at once with
        // whatever is there, possibly nothing.
        COMMTIMEOUTS at_once = {MAXDWORD, 0, 0, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(port_, &at_once));
    }
    // Keeps making immediate reads, appending each result, until at least want bytes have arrived.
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
    PtyPair line_;
    HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST_F(Comm, AComNamePointedAtADeviceCarriesEveryByteValue)
{
    line_.point(6);
    open_port("COM6");
    // The variable is removed right after the open, so the rest of the test also shows the open
    // handle no longer needs it.
    unsetenv("TRAFVIEW_COM6");
    char buf[16];
    // Preset to a nonzero value, so the check proves ReadFile stored 0.
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u) << "nothing there: at once, empty";
    // Every byte value from 0 to 255, NUL and control bytes included; any translation by the line
    // would change them.
    std::string all(256, '\0');
    for (int i = 0; i < 256; i++)
        all[static_cast<size_t>(i)] = static_cast<char>(i);
    ASSERT_TRUE(line_.send(all));
    EXPECT_EQ(read_all(256), all);
    EXPECT_EQ(line_.drain(), "") << "nothing echoed back to the other end";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(port_, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(line_.receive(5), "hello");
}

/* The pair's device end arrives cooked, as a plugged-in adapter does. */
TEST_F(Comm, TheLineIsRawWhileOpenAndPutBackAtClose)
{
    // The settings before the open are the baseline the close must put back.
    termios found;
    ASSERT_EQ(tcgetattr(line_.device(), &found), 0);
    ASSERT_TRUE(found.c_lflag & (ICANON | ECHO)) << "the kernel's default line";
    open_port(line_.path().c_str());
    termios open;
    ASSERT_EQ(tcgetattr(line_.device(), &open), 0);
    EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(open.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(open.c_oflag & OPOST, 0u);
    EXPECT_EQ(open.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    // Besides CR and LF, the burst holds bytes a cooked line would act on: interrupt, XON/XOFF, ^Z
    // and DEL.
    const std::string burst = "line one\r\nno newline at the end\x03\x11\x13\x1a\x7f";
    ASSERT_TRUE(line_.send(burst));
    EXPECT_EQ(read_all(burst.size()), burst) << "CR, NL and the special characters pass as they are";
    EXPECT_EQ(line_.drain(), "");
    CloseHandle(port_);
    // Reset so TearDown does not close the handle again.
    port_ = INVALID_HANDLE_VALUE;
    termios after;
    ASSERT_EQ(tcgetattr(line_.device(), &after), 0);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(after.c_iflag, found.c_iflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_EQ(after.c_cflag, found.c_cflag);
}

TEST_F(Comm, FlowControlIsOnlyWhatTheDcbAsksFor)
{
    open_port(line_.path().c_str());
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port_, &dcb));
    EXPECT_EQ(dcb.fFlags & (DCB_FOUTX | DCB_FINX | DCB_FOUTXCTSFLOW), 0u) << "none after open";
    // Turns XON/XOFF on, then off. Each round checks the terminal's IXON/IXOFF and reads the flags
    // back through GetCommState.
    for (DWORD flow : {DWORD(DCB_FOUTX | DCB_FINX), DWORD(0)}) {
        // Only the two X flags change; the other fFlags stay as GetCommState gave them.
        dcb.fFlags = (dcb.fFlags & ~DWORD(DCB_FOUTX | DCB_FINX)) | flow;
        ASSERT_TRUE(SetCommState(port_, &dcb));
        termios t;
        ASSERT_EQ(tcgetattr(line_.device(), &t), 0);
        EXPECT_EQ((t.c_iflag & IXON) != 0, flow != 0);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, flow != 0);
        DCB back = {};
        ASSERT_TRUE(GetCommState(port_, &back));
        EXPECT_EQ(back.fFlags & (DCB_FOUTX | DCB_FINX), flow);
    }
}

TEST_F(Comm, StateChangesOnlyTheFourSettings)
{
    open_port(line_.path().c_str());
    termios before;
    ASSERT_EQ(tcgetattr(line_.device(), &before), 0);
    struct {
        DWORD baud;
        BYTE size, parity, stop;
    } cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT},   {115200, 7, ODDPARITY, TWOSTOPBITS},  {19200, 8, EVENPARITY, ONESTOPBIT},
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
    // c_cflag is left out because it carries the baud rate, size, parity and stop bits that were
    // just changed.
    termios after;
    ASSERT_EQ(tcgetattr(line_.device(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the line's other settings stay";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(Comm, AWaitEndsWithBytesOrAPostedMessage)
{
    open_port(line_.path().c_str());
    HANDLE port = port_;
    // With nothing sent, a 20 ms wait must time out.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &port, FALSE, 20, QS_POSTMESSAGE), WAIT_TIMEOUT) << "nothing yet";
    ASSERT_TRUE(line_.send("x"));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &port, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0);
    char c;
    DWORD n = 0;
    // The byte is consumed so that the port is no longer readable when the post is tested.
    ASSERT_TRUE(ReadFile(port_, &c, 1, &n, nullptr));
    const DWORD me = GetCurrentThreadId();
    std::thread poster([me] {
        // The delay lets the main thread already be blocked in its wait when the post arrives.
        Sleep(20);
        PostThreadMessageA(me, WM_USER + 7, 0, 0);
    });
    // Index 1, equal to the handle count, means a posted message ended the wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &port, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1) << "the post";
    poster.join();
    // With no handles, WAIT_OBJECT_0 is the message index; the message stays queued until
    // PeekMessageA removes it.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0) << "it still waits";
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_TIMEOUT);
    // No handle was ever given this value, so the wait fails instead of timing out.
    HANDLE closed = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7FFFFFF0));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &closed, FALSE, 0, QS_POSTMESSAGE), WAIT_FAILED);
}

TEST_F(Comm, BadNamesAndSettingsAreRefused)
{
    // Refused are a COM0, a name that is not COM, trailing characters, a missing path, and a
    // device that is not a terminal.
    for (const char *name : {"COM0", "LPT1", "COM6x", "/no/such/device", "/dev/null"})
        EXPECT_EQ(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << name;
    open_port(line_.path().c_str());
    DCB dcb = {};
    ASSERT_TRUE(GetCommState(port_, &dcb));
    const DCB kept = dcb;
    // Each entry breaks one field of a copy of the current state; each broken copy must be refused
    // with ERROR_INVALID_PARAMETER.
    void (*const spoil[])(DCB *) = {
        [](DCB *d) { d->BaudRate = 12345; },
        [](DCB *d) { d->StopBits = ONE5STOPBITS; },
        [](DCB *d) { d->Parity = 9; },
        [](DCB *d) { d->ByteSize = 4; },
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
    // These calls are accepted on the open port; a null handle is refused by GetCommState.
    EXPECT_TRUE(PurgeComm(port_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    EXPECT_TRUE(SetupComm(port_, 1024, 1024));
    EXPECT_TRUE(SetCommMask(port_, EV_RXCHAR));
    EXPECT_FALSE(GetCommState(nullptr, &dcb));
}

} // namespace
