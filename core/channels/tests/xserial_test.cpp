/* The serial channel against a pseudo-terminal pair: the manager opens the
 * device end, the test is the other end of the line. */
#include "xserial.h" /* before the system's terminal headers, whose ioctl names win */

#include "pty_pair.h"
#include "termios_record.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {

/* What the manager's callback saw: the bytes, each delivery's size, and
 * whether the byte after each delivery was 0 (room for a terminator). */
struct Received {
    // Guards every field below, because the callback runs on the channel's reader thread while the
    // test reads from its own thread.
    std::mutex lock;
    std::string bytes;
    std::vector<int> chunks;
    // Starts true and stays false after the first delivery without a 0 after it, so one such
    // delivery fails the check.
    bool terminated = true;

    static int on_recv(x_recv_record *r, void *user)
    {
        Received *self = static_cast<Received *>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->bytes.append(static_cast<char *>(r->data), static_cast<size_t>(r->length));
        self->chunks.push_back(r->length);
        self->terminated = self->terminated && static_cast<char *>(r->data)[r->length] == '\0';
        return 0;
    }
    // Taken under the lock, because wait_until polls this while the reader thread may be
    // appending.
    size_t size()
    {
        std::lock_guard<std::mutex> hold(lock);
        return bytes.size();
    }
};

// All 256 values, 0 and control characters included. The comparison fails if the line translates,
// swallows or adds any byte, for example a newline mapping or flow-control characters.
std::string every_byte_value()
{
    std::string all(256, '\0');
    for (int i = 0; i < 256; i++)
        all[static_cast<size_t>(i)] = static_cast<char>(i);
    return all;
}

class Serial : public testing::Test {
protected:
    void SetUp() override
    {
        // A missing pseudo-terminal stops the test before any manager is made.
        ASSERT_TRUE(line.ok());
        ASSERT_EQ(new_xserialmanager(&m), 0);
        ASSERT_EQ(m->ops->create(m), 0);
    }
    void TearDown() override
    {
        // Stop, release, destroy is the order the tests use. Here it runs on whatever state the
        // test left, including a channel a test already stopped, released or destroyed.
        if (m != nullptr && m->ops != nullptr) {
            m->ops->stop(m);
            m->ops->release(m);
            m->ops->destroy(m);
        }
        delete_xserialmanager(&m);
    }
    /* open at 115200 8N1, callback, start */
    void run(const char *device)
    {
        ASSERT_EQ(m->ops->open(m, device, 115200, 8, 1, NOPARITY, 0), 0);
        m->ops->set_callback(m, Received::on_recv, &got);
        ASSERT_EQ(m->ops->start(m), 0);
    }
    PtyPair line;
    xserialmanager *m = nullptr;
    Received got;
};

TEST_F(Serial, EveryByteValueCrossesBothWaysThroughAComName)
{
    line.point(7);
    ASSERT_NO_FATAL_FAILURE(run("COM7"));
    // Removed once the channel runs, so no later test starts with it set.
    unsetenv("TRAFVIEW_COM7");
    const std::string all = every_byte_value();
    ASSERT_TRUE(line.send(all));
    ASSERT_TRUE(wait_until([&] { return got.size() >= 256; }));
    EXPECT_EQ(got.bytes, all);
    EXPECT_EQ(line.drain(), "") << "nothing echoed back";
    // The reverse direction: write must report all 256 bytes, and the other end must receive them
    // unchanged.
    EXPECT_EQ(m->ops->write(m, all.data(), 256), 256);
    EXPECT_EQ(line.receive(256), all);
}

TEST_F(Serial, ABurstArrivesCompleteAndInOrderInChunksOfAtMost1024)
{
    ASSERT_NO_FATAL_FAILURE(run(line.path().c_str()));
    std::string burst(3000, '\0');
    for (size_t i = 0; i < burst.size(); i++)
        burst[i] = static_cast<char>('a' + i % 26 + (i / 1000)); /* order matters, so no period of 1024 */
    ASSERT_TRUE(line.send(burst));
    ASSERT_TRUE(wait_until([&] { return got.size() >= burst.size(); }));
    // Held while the fields are read, because the reader thread could still deliver.
    std::lock_guard<std::mutex> hold(got.lock);
    EXPECT_EQ(got.bytes, burst);
    for (int n : got.chunks)
        EXPECT_LE(n, XSERIAL_CHUNK);
    EXPECT_TRUE(got.terminated) << "the byte after the data is 0, inside the reader's buffer";
}

TEST_F(Serial, OnlyTheListedBaudRatesAndNamesThatFitAreTaken)
{
    struct {
        const char *device;
        int baud;
        int result;
    } cases[] = {
        {"COM6", 14400, -1},
        {"COM6", 0, -1},
        {"COM6", 110, 0},
        {"COM6", 115200, 0},
        {"COM123456789012", 9600, 0},   /* 15 characters */
        {"COM1234567890123", 9600, -1}, /* 16 */
        {nullptr, 9600, -1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(m->ops->open(m, c.device, c.baud, 8, 1, 0, 0), c.result) << c.device << " " << c.baud;
        if (c.result == 0) {
            // On success, open only records the device name and baud rate in the port.
            EXPECT_STREQ(m->pack->port->device, c.device);
            EXPECT_EQ(m->pack->port->baud, c.baud);
            // A second open is refused until release clears the first.
            EXPECT_EQ(m->ops->open(m, c.device, c.baud, 8, 1, 0, 0), -1) << "set up already";
            EXPECT_EQ(m->ops->release(m), 0);
        } else {
            EXPECT_EQ(m->ops->write(m, "x", 1), -1) << "a refused open leaves nothing to use";
        }
    }
    // With a null pack, check_baud returns -1 instead of checking the rate.
    EXPECT_EQ(m->pack->ops->check_baud(nullptr, 9600), -1);
}

TEST_F(Serial, StopBitsAndParityReachTheDevice)
{
    struct {
        int stop_bits, parity;
        tcflag_t set, clear;
    } cases[] = {
        {1, NOPARITY, 0, CSTOPB | PARENB},
        {2, ODDPARITY, CSTOPB | PARENB | PARODD, CMSPAR},
        {1, EVENPARITY, PARENB, CSTOPB | PARODD | CMSPAR},
        {0, MARKPARITY, PARENB | PARODD | CMSPAR, CSTOPB},
        {3, SPACEPARITY, PARENB | CMSPAR, CSTOPB | PARODD},
    };
    for (auto &c : cases) {
        forget_cflag_set();
        ASSERT_EQ(m->ops->open(m, line.path().c_str(), 9600, 7, c.stop_bits, c.parity, 0), 0);
        // Only 2 maps to two stop bits; every other count maps to one.
        EXPECT_EQ(m->pack->port->ops->stop_bits_code(m->pack->port), c.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT);
        ASSERT_EQ(m->ops->start(m), 0);
        const tcflag_t asked = last_cflag_set();
        EXPECT_EQ(asked & (c.set | c.clear), c.set) << c.stop_bits << " " << c.parity;
        termios device;
        ASSERT_EQ(tcgetattr(line.device(), &device), 0);
        EXPECT_EQ(device.c_cflag & CSTOPB, c.set & CSTOPB) << "the line itself keeps the stop bits";
        // 9600 was passed to open, and it reaches the device as its output speed.
        EXPECT_EQ(cfgetospeed(&device), static_cast<speed_t>(B9600));
        EXPECT_EQ(m->ops->stop(m), 0);
        EXPECT_EQ(m->ops->release(m), 0);
    }
}

TEST_F(Serial, StopThenStartReopensTheDeviceWithAFreshReader)
{
    ASSERT_NO_FATAL_FAILURE(run(line.path().c_str()));
    // The pack's own start refuses a second reader while one runs.
    EXPECT_EQ(m->pack->ops->start(m->pack), -1) << "a reader runs already";
    const unsigned first = m->pack->reader_tid;
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(line.send("one"));
    ASSERT_TRUE(wait_until([&] { return got.size() >= 3; }));
    EXPECT_EQ(m->ops->stop(m), 0);
    EXPECT_EQ(m->pack->port->handle, nullptr) << "stop closes the device";
    EXPECT_EQ(m->pack->reader_tid, 0u);
    EXPECT_EQ(m->ops->stop(m), 0) << "a second stop does no harm";
    ASSERT_TRUE(line.send("lost"));  /* nobody holds the device: this waits in the line */
    tcflush(line.other(), TCOFLUSH); /* and is dropped, as a purge on open would */
    ASSERT_EQ(m->ops->start(m), 0);
    EXPECT_NE(m->pack->port->handle, nullptr);
    ASSERT_TRUE(line.send("two"));
    ASSERT_TRUE(wait_until([&] { return got.size() >= 6; }));
    // "lost" never arrived, so the new reader delivered only what came after the restart.
    EXPECT_EQ(got.bytes, "onetwo");
}

TEST_F(Serial, ADeviceThatDoesNotExistFailsTheStartAndSaysWhy)
{
    // open only records the settings, so a path that does not exist is accepted here, and the
    // failure comes at start.
    ASSERT_EQ(m->ops->open(m, "/dev/nottyhere", 115200, 8, 1, NOPARITY, 0), 0);
    EXPECT_EQ(m->ops->start(m), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(m->pack->reader_tid, 0u) << "no reader";
    EXPECT_EQ(m->pack->port->handle, nullptr);
    char buf[8];
    // Before release, a read with no device open returns 0 and a write returns -1.
    EXPECT_EQ(m->ops->read(m, buf, sizeof buf), 0);
    EXPECT_EQ(m->ops->write(m, "x", 1), -1);
    EXPECT_EQ(m->ops->stop(m), 0);
    EXPECT_EQ(m->ops->release(m), 0);
    // After release, a read returns -1 and start fails too.
    EXPECT_EQ(m->ops->read(m, buf, sizeof buf), -1) << "released";
    EXPECT_EQ(m->ops->start(m), -1);
}

TEST_F(Serial, AReadWithNothingWaitingReturnsAtOnce)
{
    ASSERT_EQ(m->ops->open(m, line.path().c_str(), 9600, 8, 1, 0, 0), 0);
    // Opens the device through the pack alone, with no reader thread, so read below is the only
    // thing taking bytes.
    ASSERT_NE(m->pack->ops->open(m->pack), nullptr);
    char buf[16];
    std::atomic<int> first{-2};
    std::thread reader([&] { first = m->ops->read(m, buf, sizeof buf); });
    const bool returned = wait_until([&] { return first != -2; });
    if (!returned)
        line.send("x"); /* a read that waits for a byte: let it go, so the thread ends */
    reader.join();
    EXPECT_TRUE(returned) << "nothing sent, and the read came back";
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(line.send("abc"));
    // The read is repeated until all three bytes have arrived, since send can return before they
    // reach the device end.
    EXPECT_TRUE(wait_until([&] { return m->ops->read(m, buf, sizeof buf) == 3; }));
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(Serial, AnUnpluggedDeviceNeitherSpinsNorStopsTheStop)
{
    ASSERT_NO_FATAL_FAILURE(run(line.path().c_str()));
    // Read atomically, because the reader thread writes this flag.
    EXPECT_EQ(__atomic_load_n(&m->pack->paced, __ATOMIC_RELAXED), 0) << "a live line: waits, no polling";
    line.hang_up();
    EXPECT_TRUE(wait_until([&] { return __atomic_load_n(&m->pack->paced, __ATOMIC_RELAXED) == 1; }))
        << "a line always ready and empty: the reader keeps the poll's 1 ms pace";
    EXPECT_EQ(m->ops->write(m, "x", 1), -1);
    EXPECT_EQ(m->ops->stop(m), 0);
    EXPECT_EQ(m->ops->release(m), 0);
}

TEST_F(Serial, DestroyingARunningChannelStopsItsReaderFirst)
{
    ASSERT_NO_FATAL_FAILURE(run(line.path().c_str()));
    // destroy stops the reader itself, so a byte sent afterwards reaches no callback.
    EXPECT_EQ(m->ops->destroy(m), 0) << "destroy without stop and release";
    EXPECT_EQ(m->pack, nullptr);
    ASSERT_TRUE(line.send("after"));
    EXPECT_EQ(got.size(), 0u);
    // After destroy, the manager's ops still exist but refuse work with -1.
    EXPECT_EQ(m->ops->reserved(m, 1, 2, 3, 4), -1);
}

} // namespace
