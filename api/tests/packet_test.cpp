/* cPacket on a veth pair between two network namespaces made by the test:
 * the class works on va (namespace A, entered by the test thread), a Python
 * peer sends and counts raw frames on vb. Skipped with the reason where
 * namespaces cannot be made. */
#include "facade.h"

#include "child_process.h"
#include "netns_pair.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <mutex>
#include <string>

namespace {

const char *const kMacA = "02:00:00:00:0a:01";
char kMacAUpper[] = "02:00:00:00:0A:01";

/* a frame from B of a type nothing else on the pair uses */
std::string frame_hex(const char *payload_byte)
{
    std::string f = "ffffffffffff02000000"
                    "0b02"
                    "88b5";
    for (int i = 0; i < 50; i++)
        f += payload_byte;
    return f;
}

/* Frames of the test's type, by the registered function or by OnReadFrom. */
class Capture : public cPacket {
public:
    std::mutex lock;
    int by_function = 0, by_event = 0;

    static bool ours(const char *d, int n) { return n >= 14 && (d[12] & 0xFF) == 0x88 && (d[13] & 0xFF) == 0xB5; }
    int OnReadFrom(char *data, int length) override
    {
        std::lock_guard<std::mutex> hold(lock);
        by_event += ours(data, length);
        return 0;
    }
    static int on_frame(char *data, int length, void *user)
    {
        Capture *self = static_cast<Capture *>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->by_function += ours(data, length);
        return 0;
    }
    int functions()
    {
        std::lock_guard<std::mutex> hold(lock);
        return by_function;
    }
    int events()
    {
        std::lock_guard<std::mutex> hold(lock);
        return by_event;
    }
};

class PacketClass : public testing::Test {
protected:
    void SetUp() override
    {
        NETNS_ENTER_A_OR_SKIP(pair);
        ASSERT_EQ(capture.Create(), 0);
    }
    void TearDown() override { capture.Destroy(); }
    std::string peer(const std::string &args) const
    {
        return pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py " + args);
    }
    bool send_from_b(const std::string &hex) const
    {
        ChildProcess tx(peer("send " + pair.vb() + " " + hex));
        return tx.line() == "sent";
    }
    /* frames of the test's type that B sees within seconds while fn runs */
    template <typename Fn> std::string count_at_b(const char *seconds, Fn fn) const
    {
        ChildProcess rx(peer("count " + pair.vb() + " 88b5 " + seconds));
        if (rx.line() != "ready")
            return "";
        fn();
        return rx.line();
    }
    NetnsPair pair{quiet_pair(kMacA)};
    Capture capture;
};

TEST_F(PacketClass, ListsTheAdapterCapturesAndWritesOneFramePerCall)
{
    char texts[10][18] = {};
    char *list[11] = {};
    for (int i = 0; i < 10; i++)
        list[i] = texts[i];
    ASSERT_EQ(capture.GetMacList(list), 1);
    EXPECT_STREQ(texts[0], kMacAUpper);

    capture.SetCallback(Capture::on_frame, &capture);
    EXPECT_EQ(capture.Open(kMacAUpper, 0), 0);
    ASSERT_TRUE(send_from_b(frame_hex("11")));
    ASSERT_TRUE(wait_until([&] { return capture.functions() >= 1; }));
    EXPECT_EQ(capture.events(), 0) << "the registered function takes precedence";

    std::string f = std::string("\xff\xff\xff\xff\xff\xff\x02\x00\x00\x00\x0a\x01\x88\xb5", 14) + std::string(50, 'w');
    EXPECT_EQ(count_at_b("1",
                         [&] {
                             EXPECT_EQ(capture.Write(&f[0], static_cast<int>(f.size())), 0);
                             EXPECT_EQ(capture.Write(&f[0], static_cast<int>(f.size())), 0);
                         }),
              "2 64")
        << "one frame per Write";
    EXPECT_EQ(capture.Close(), 0);
}

TEST_F(PacketClass, WithoutAFunctionFramesReachOnReadFrom)
{
    EXPECT_EQ(capture.Open(kMacAUpper, 0), 0);
    ASSERT_TRUE(send_from_b(frame_hex("22")));
    EXPECT_TRUE(wait_until([&] { return capture.events() >= 1; }));
    /* Destroy without Close: the capture thread is stopped before anything goes */
}

TEST_F(PacketClass, ASendOptionStaysForLaterOpens)
{
    std::string f = std::string("\xff\xff\xff\xff\xff\xff\x02\x00\x00\x00\x0a\x01\x88\xb5", 14) + std::string(100, 's');
    EXPECT_EQ(capture.Open(kMacAUpper, 1), 0);
    EXPECT_EQ(capture.Close(), 0);
    EXPECT_EQ(capture.Open(kMacAUpper, 0), 0) << "the send thread comes again";
    std::string seen = count_at_b("1", [&] { EXPECT_EQ(capture.Write(&f[0], static_cast<int>(f.size())), 0); });
    EXPECT_EQ(capture.Close(), 0);
    int n = 0;
    char lengths[32] = "";
    ASSERT_EQ(sscanf(seen.c_str(), "%d %31s", &n, lengths), 2) << seen;
    EXPECT_GT(n, 10) << "Write stored the frame for the send thread, which repeats it";
    EXPECT_STREQ(lengths, "86");
}

} // namespace
