/* Capture on a veth pair between two network namespaces made by the test:
 * the pack works on va (namespace A, entered by the test thread), a Python
 * peer sends and receives raw frames on vb (namespace B). Skipped with the
 * reason where namespaces cannot be made. */
#include "xpcap.h"
#include "xworker.h"

#include "child_process.h"
#include "hex_text.h"
#include "netns_pair.h"
#include "pcap_read.h"
#include "process_stats.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// va's MAC; get_mac_list and adapter_mac report it in upper case, and open compares the text
// exactly, so only the upper-case form selects the adapter.
const char *const kMacA = "02:00:00:00:0a:01";
const char *const kMacAUpper = "02:00:00:00:0A:01";
const char *const kMacB = "02:00:00:00:0b:02";
// These bytes are written as-is at offsets 12 and 13 of every test frame.
const unsigned char kType[2] = {0x88, 0xB5}; /* an experimental type: nothing else on the pair uses it */

/* A broadcast frame from B of the test's type: header and `size - 14`
 * payload bytes counting up from `seed`. */
std::string frame(size_t size, int seed = 0)
{
    std::string f = std::string(6, '\xff') + std::string("\x02\x00\x00\x00\x0b\x02", 6) +
                    std::string(reinterpret_cast<const char *>(kType), 2);
    // The byte at index i is (seed + i) % 251, so frame(60, 7) has 21 as its first payload byte.
    for (size_t i = f.size(); i < size; i++)
        f += static_cast<char>((seed + i) % 251);
    return f;
}

// Collects the frames handed to the callback; the callback runs on the capture thread while the
// test thread reads, hence the mutex.
struct Frames {
    std::mutex lock;
    std::vector<std::string> got; /* frames of the test's type only */

    static int on_frame(x_recv_record *r, void *user)
    {
        Frames *self = static_cast<Frames *>(user);
        const unsigned char *d = static_cast<unsigned char *>(r->data);
        // Frames shorter than a header, or of another type, are ignored but still answered with 0.
        if (r->length < 14 || memcmp(d + 12, kType, 2) != 0)
            return 0;
        std::lock_guard<std::mutex> hold(self->lock);
        self->got.emplace_back(static_cast<char *>(r->data), static_cast<size_t>(r->length));
        return 0;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return got.size();
    }
    std::string at(size_t i)
    {
        std::lock_guard<std::mutex> hold(lock);
        // An index out of range gives an empty text, so a missing frame fails the comparison
        // instead of reading past the vector.
        return i < got.size() ? got[i] : "";
    }
};

class Capture : public testing::Test {
protected:
    void SetUp() override
    {
        // Skips the test when the namespaces cannot be made; otherwise the test thread runs inside
        // namespace A from here on.
        NETNS_ENTER_A_OR_SKIP(pair);
        ASSERT_EQ(new_xpcappack(&p), 0);
        ASSERT_EQ(p->ops->init(p), 0);
        // The callback is set before any start, with frames as its user pointer.
        p->ops->set_recv_callback(p, Frames::on_frame, 0, &frames);
    }
    void TearDown() override
    {
        // Stop comes first because close is refused while a worker is alive; destroy then ends any
        // worker that was not stoppable.
        if (p != nullptr) {
            p->ops->stop(p);
            p->ops->close(p);
            p->ops->destroy(p);
            delete_xpcappack(&p);
        }
    }
    std::string peer(const std::string &args) const
    {
        // The peer runs in namespace B, on vb.
        return pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py " + args);
    }
    bool send_from_b(const std::string &f, int count = 1) const
    {
        ChildProcess tx(peer("send " + pair.vb() + " " + hex(f) + " " + std::to_string(count)));
        // The peer prints "sent" once it has sent count copies of the frame.
        return tx.line() == "sent";
    }
    NetnsPair pair{quiet_pair(kMacA, kMacB)};
    xpcappack *p = nullptr;
    Frames frames;
};

TEST_F(Capture, TheMacListAndOpenByTextOrFile)
{
    char a[18] = "", b[18] = "";
    char *list[] = {a, b, nullptr};
    // The list ends at its null entry; lo yields no MAC, so only va is counted.
    EXPECT_EQ(p->ops->get_mac_list(p, list), 1) << "va only: lo has no hardware address";
    EXPECT_STREQ(a, kMacAUpper);

    // The new veth pair lies wholly in namespace A, which gives three adapters with MACs.
    ASSERT_EQ(system(("ip -n " + pair.a() + " link add tvx0 type veth peer name tvx1").c_str()), 0);
    char one[18] = "", canary[18] = "untouched";
    // The list has room for one text before its null; the scan stops at that null, so the canary
    // after it must stay as it was.
    char *short_list[] = {one, nullptr, canary};
    EXPECT_EQ(p->ops->get_mac_list(p, short_list), 1) << "three adapters, room for one";
    EXPECT_STREQ(canary, "untouched") << "nothing written past the list's end";

    EXPECT_EQ(p->ops->open(p, kMacAUpper), 0);
    EXPECT_STREQ(p->adapter_mac, kMacAUpper);
    EXPECT_STREQ(p->destination_mac, "ff:ff:ff:ff:ff:ff");
    EXPECT_EQ(p->ops->open(p, kMacA), -1) << "adapter texts are upper case";

    // wanted_mac reads the first line of this file, turns the dashes at positions 2, 5, 8, 11 and
    // 14 into colons and drops the newline.
    char path[] = "/tmp/tvmacXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string dashed = "02-00-00-00-0A-01\n";
    ASSERT_EQ(write(fd, dashed.data(), dashed.size()), static_cast<ssize_t>(dashed.size()));
    close(fd);
    EXPECT_EQ(p->ops->open(p, path), 0);
    EXPECT_STREQ(p->wanted_mac, kMacAUpper);
    unlink(path);
    // With the file removed, fopen fails and open gives -1.
    EXPECT_EQ(p->ops->open(p, path), -1) << "the file is gone";
}

TEST_F(Capture, FramesReachTheCallbackExactAndCutAt1500)
{
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    // XPCAP_STOPPABLE lets stop ask the capture thread to end; a second start is refused because
    // flags are already set.
    ASSERT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), 0);
    EXPECT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), -1) << "started already";
    const std::string small = frame(60, 7), big = frame(1514, 3);
    ASSERT_TRUE(send_from_b(small));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 1; }));
    EXPECT_EQ(frames.at(0), small);
    ASSERT_TRUE(send_from_b(big));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 2; }));
    // The callback gets at most XPCAP_FRAME_MAX bytes, so the 1514-byte frame arrives cut to 1500.
    EXPECT_EQ(frames.at(1), big.substr(0, 1500));

    EXPECT_EQ(p->ops->stop(p), 0);
    // Stop clears capture_tid once the worker is gone, which lets start run again.
    EXPECT_EQ(p->capture_tid, 0u);
    ASSERT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), 0) << "again after stop";
    ASSERT_TRUE(send_from_b(small));
    EXPECT_TRUE(wait_until([&] { return frames.count() >= 3; }));
}

/* An adapter that goes down, then away, while capture runs: the capture
 * thread notices and paces itself instead of spinning, and the pack still
 * stops and is destroyed cleanly (ASan watches the handle). */
TEST_F(Capture, AnAdapterThatGoesAwayLeavesCaptureStoppable)
{
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    ASSERT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), 0);
    ASSERT_TRUE(send_from_b(frame(60, 1)));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 1; }));
    EXPECT_EQ(__atomic_load_n(&p->failing, __ATOMIC_RELAXED), 0);
    // Taking va down and then deleting it makes every read fail, which should raise p->failing.
    ASSERT_EQ(system(("ip link set " + pair.va() + " down").c_str()), 0); /* this thread is in A */
    ASSERT_EQ(system(("ip link del " + pair.va()).c_str()), 0);
    EXPECT_TRUE(wait_until([&] { return __atomic_load_n(&p->failing, __ATOMIC_RELAXED) == 1; }))
        << "the reads fail: the thread keeps the poll's pace";
    EXPECT_EQ(p->ops->stop(p), 0);
    EXPECT_EQ(p->capture_tid, 0u);
    EXPECT_EQ(p->ops->close(p), 0);
}

TEST_F(Capture, FortyOpenStartStopCloseCyclesLeaveNoDescriptorBehind)
{
    int level = 0;
    for (int cycle = 0; cycle < 40; cycle++) {
        // The level is taken after ten warm-up cycles; the thirty cycles after that must not raise
        // it.
        if (cycle == 10)
            level = open_descriptors(); /* after the warm-up */
        ASSERT_EQ(p->ops->open(p, kMacAUpper), 0) << cycle;
        ASSERT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), 0) << cycle;
        ASSERT_EQ(p->ops->stop(p), 0) << cycle;
        ASSERT_EQ(p->ops->close(p), 0) << cycle;
    }
    EXPECT_LE(open_descriptors(), level);
}

double now_s()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(Capture, ReadFromWaitsAboutASecondThenTakesOneFrame)
{
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    char buffer[1500];
    const double t0 = now_s();
    // With no capture thread, read_from waits one adapter read of XPCAP_READ_TIMEOUT and gives 0
    // when nothing arrived.
    EXPECT_EQ(p->ops->read_from(p, buffer), 0) << "nothing on the pair";
    EXPECT_GE(now_s() - t0, 0.9);
    const std::string f = frame(100, 1);
    ASSERT_TRUE(send_from_b(f));
    int n = 0;
    // Retried because a read may end at its timeout before the peer's frame arrives.
    ASSERT_TRUE(wait_until([&] { return (n = p->ops->read_from(p, buffer)) > 0; }));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), f);
}

TEST_F(Capture, WriteToSendsOneFrame)
{
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    // The peer prints "ready" and then counts frames of type 88b5 on vb for 1.5 seconds, reporting
    // the count and the lengths.
    ChildProcess rx(peer("count " + pair.vb() + " 88b5 1.5"));
    ASSERT_EQ(rx.line(), "ready");
    const std::string f = frame(64, 9);
    EXPECT_EQ(p->ops->write_to(p, f.data(), static_cast<int>(f.size())), 0);
    // A zero-length write is refused by the send and is not dumped.
    EXPECT_EQ(p->ops->write_to(p, f.data(), 0), -1) << "an empty frame is not sent";
    EXPECT_EQ(rx.line(), "1 64");
}

TEST_F(Capture, TheSendThreadRepeatsThe86ByteFrameUntilStopped)
{
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    const std::string f = frame(200, 5);
    // The 200-byte frame is stored whole, but the send thread sends only its first
    // XPCAP_SEND_LENGTH bytes, which is 86.
    ASSERT_EQ(p->ops->set_send_frame(p, f.data(), static_cast<int>(f.size())), 0);
    ChildProcess rx(peer("count " + pair.vb() + " 88b5 1"));
    ASSERT_EQ(rx.line(), "ready");
    ASSERT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_SEND), 0);
    const std::string seen = rx.line();
    ASSERT_EQ(p->ops->stop(p), 0);
    int count = 0;
    char lengths[32] = "";
    ASSERT_EQ(sscanf(seen.c_str(), "%d %31s", &count, lengths), 2) << seen;
    // The peer's line reads "count lengths"; more than ten frames in the second shows the thread
    // repeats without a long pause.
    EXPECT_GT(count, 10) << "about one a millisecond";
    EXPECT_STREQ(lengths, "86");
    ChildProcess after(peer("count " + pair.vb() + " 88b5 0.5"));
    ASSERT_EQ(after.line(), "ready");
    // "0 -" means no frames were seen in the half second after stop.
    EXPECT_EQ(after.line(), "0 -") << "nothing after stop";
}

TEST_F(Capture, ACaptureThreadNotStoppableOutlivesStopAndDestroyEndsIt)
{
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    // Without XPCAP_STOPPABLE, stop clears flags but leaves the capture thread running.
    ASSERT_EQ(p->ops->start(p, XPCAP_CAPTURE), 0);
    EXPECT_EQ(p->ops->stop(p), 0);
    EXPECT_EQ(p->flags, 0);
    ASSERT_TRUE(send_from_b(frame(60)));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 1; })) << "still capturing";
    EXPECT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), -1) << "a worker still runs";
    EXPECT_EQ(p->ops->close(p), -1) << "the adapter stays open under it";
    // destroy stops every worker, stoppable or not.
    EXPECT_EQ(p->ops->destroy(p), 0);
    EXPECT_EQ(x_workers_alive(&p->alive), 0);
    const size_t before = frames.count();
    ASSERT_TRUE(send_from_b(frame(60)));
    EXPECT_EQ(frames.count(), before);
}

// Wall-clock microseconds, on the same clock as the pcap time stamps they are compared with.
int64_t now_micros()
{
    timeval t;
    gettimeofday(&t, nullptr);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_usec;
}

/* The filter keeps frames whose first payload byte is 0x41; the pcap file
 * holds the frames it let through, whole and with their capture time, and
 * the frame the pack sent, once. */
TEST_F(Capture, AFilterKeepsFramesOutAndThePcapFileHoldsWhatWasCapturedAndSent)
{
    char error[XPCAP_ERROR_SIZE] = "";
    // The filter is only stored here; open applies it to the adapter it chooses, so it is set
    // before open.
    ASSERT_EQ(p->ops->set_filter(p, "ether[14] = 0x41", error), 0) << error;
    char path[] = "/tmp/tvdumpXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // From here on, both captured and sent frames go to this file.
    ASSERT_EQ(p->ops->set_dump(p, path, error), 0) << error;
    const int64_t start = now_micros();
    ASSERT_EQ(p->ops->open(p, kMacAUpper), 0);
    ASSERT_EQ(p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE), 0);

    std::string kept = frame(70), dropped = frame(70), long_one = frame(1514);
    // Byte 14 is the first payload byte, which the filter tests.
    kept[14] = long_one[14] = 0x41;
    dropped[14] = 0x42;
    ASSERT_TRUE(send_from_b(dropped));
    ASSERT_TRUE(send_from_b(kept));
    ASSERT_TRUE(send_from_b(long_one));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 2; }));
    const std::string sent = frame(60, 7);
    EXPECT_EQ(p->ops->write_to(p, sent.data(), static_cast<int>(sent.size())), 0);
    // Stopping first keeps the capture thread from writing while set_dump with null closes the
    // file.
    ASSERT_EQ(p->ops->stop(p), 0);
    EXPECT_EQ(frames.count(), 2u) << "the filtered frame never reached the callback";
    ASSERT_EQ(p->ops->set_dump(p, nullptr, error), 0);

    std::vector<PcapFrame> file;
    std::string why;
    ASSERT_TRUE(pcap_read(path, &file, &why)) << why;
    unlink(path);
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].bytes, kept);
    // The dump takes the frame from the capture header, so it holds all 1514 bytes while the
    // callback got 1500.
    EXPECT_EQ(file[1].bytes, long_one) << "the whole frame, not the 1500 bytes handed on";
    EXPECT_EQ(file[1].wire_length, 1514u);
    EXPECT_EQ(file[2].bytes, sent);
    // Each time stamp must lie between the test's start and now, and must not go back from one
    // frame to the next.
    for (size_t i = 0; i < file.size(); i++) {
        EXPECT_GE(file[i].micros, start) << i;
        EXPECT_LE(file[i].micros, now_micros()) << i;
        if (i > 0) {
            EXPECT_GE(file[i].micros, file[i - 1].micros) << i;
        }
    }
}

} // namespace
