/* cSerial down to a pseudo-terminal: the class opens the device end by a COM
 * name pointed at it, the test is the other end of the line. */
#include "facade.h" /* before the system's terminal headers, whose ioctl names win */

#include "pty_pair.h"
#include "test_env.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace {

/* Bytes received, by the registered function ('f') or by OnRead ('e'). */
class Line : public cSerial {
public:
    // The reads arrive while the test thread polls the two strings, so both strings sit behind one
    // mutex.
    std::mutex lock;
    std::string by_function, by_event;

    int OnRead(char *data, int length) override
    {
        std::lock_guard<std::mutex> hold(lock);
        by_event.append(data, static_cast<size_t>(length));
        return 0;
    }
    // This is static so it can be registered as a plain function; the user pointer brings back the
    // Line it fills.
    static int on_read(char *data, int length, void *user)
    {
        Line *self = static_cast<Line *>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->by_function.append(data, static_cast<size_t>(length));
        return 0;
    }
    std::string function_got()
    {
        std::lock_guard<std::mutex> hold(lock);
        return by_function;
    }
    std::string event_got()
    {
        std::lock_guard<std::mutex> hold(lock);
        return by_event;
    }
};

class SerialClass : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        if (!pty.ok())
            GTEST_SKIP() << "no COM7: tools/win32.sh test makes the serial pair";
#endif
        ASSERT_TRUE(pty.ok());
        // This points the name COM6 at the pseudo-terminal's device end; TearDown's removal of
        // TRAFVIEW_COM6 undoes it for the next test.
        pty.point(6);
        ASSERT_EQ(line.Create(), 0);
    }
    void TearDown() override
    {
        // Destroy runs even when a test leaves the line open.
        line.Destroy();
        test_unsetenv("TRAFVIEW_COM6");
    }
    PtyPair pty;
    Line line;
    // This is a writable array because Open takes a char pointer.
    char com6[5] = "COM6";
};

TEST_F(SerialClass, OpensTheMonitorsDefaultsAndCarriesTextBothWays)
{
    line.SetCallback(Line::on_read, &line);
    ASSERT_EQ(line.Open(com6, 115200, 8, 1, 0, 0), 0);
    char hello[] = "hello";
    // Write answers with the number of bytes sent, 5 here, not with 0.
    EXPECT_EQ(line.Write(hello, 5), 5);
    EXPECT_EQ(pty.receive(5), "hello");
    ASSERT_TRUE(pty.send("world"));
    // wait_until polls because the data reach the function after pty.send returns.
    ASSERT_TRUE(wait_until([&] { return line.function_got() == "world"; }));
    EXPECT_EQ(line.event_got(), "") << "the registered function takes precedence";
    EXPECT_EQ(line.Close(), 0);
    EXPECT_EQ(line.Write(hello, 5), -1) << "closed";
    // A second Open with other settings must work on the same object once Close has run.
    ASSERT_EQ(line.Open(com6, 9600, 8, 2, 0, 0), 0) << "open again after close";
    ASSERT_TRUE(pty.send("again"));
    // The function's string keeps everything received, so the second read shows up as
    // "worldagain".
    ASSERT_TRUE(wait_until([&] { return line.function_got() == "worldagain"; }));
    EXPECT_EQ(line.Close(), 0);
}

TEST_F(SerialClass, WithoutAFunctionTheDataReachOnRead)
{
    ASSERT_EQ(line.Open(com6, 115200, 8, 1, 0, 0), 0);
    ASSERT_TRUE(pty.send("event"));
    ASSERT_TRUE(wait_until([&] { return line.event_got() == "event"; }));
    /* Destroy without Close: the reader is stopped before anything goes */
}

TEST_F(SerialClass, AnUnacceptedBaudRateIsRefusedAndTheNextOpenWorks)
{
    line.SetCallback(Line::on_read, &line);
    EXPECT_EQ(line.Open(com6, 14400, 8, 1, 0, 0), -1);
    // After a refused Open, Close finds nothing open and returns -1.
    EXPECT_EQ(line.Close(), -1) << "nothing open";
    ASSERT_TRUE(pty.send("x"));
    char buf[4];
    // The byte sent after the refused Open is not readable, because no device was opened.
    EXPECT_EQ(line.Read(buf, sizeof buf), -1) << "no device behind a refused open";
    ASSERT_EQ(line.Open(com6, 115200, 8, 1, 0, 0), 0);
    ASSERT_TRUE(pty.send("y"));
    // find is used because "x", sent earlier, may also have arrived before "y".
    ASSERT_TRUE(wait_until([&] { return line.function_got().find('y') != std::string::npos; }));
    EXPECT_EQ(line.Close(), 0);
}

} // namespace
