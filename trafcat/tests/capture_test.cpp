/* trafcat capture in a network namespace made by the test (trafcat in A, a
 * raw-frame peer in B on the other end of a veth pair): a filter keeps frames
 * out, and the pcap file, or the stream on standard output, reads back with
 * libpcap frame for frame. Skipped with the reason where namespaces cannot
 * be made. */
#include "child_process.h"
#include "netns_pair.h"
#include "pcap_read.h"
#include "small_disk.h"

#include <string>

namespace {

const char *const kMacA = "02:00:00:00:0a:01";

class TrafcatCapture : public testing::Test {
protected:
    void SetUp() override
    {
        if (!pair.made())
            GTEST_SKIP() << NetnsPair::why_not();
    }
    /* Sends a frame of type 88b5 (or 88b6) from B carrying text. */
    void send_from_b(const std::string &type, const std::string &text, int count = 1)
    {
        std::string hex = "ffffffffffff020000000b02" + type;
        for (unsigned char ch : text) {
            char pair_text[3];
            snprintf(pair_text, sizeof pair_text, "%02x", ch);
            hex += pair_text;
        }
        ChildProcess tx(pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py send " + pair.vb() + " " + hex + " " +
                                  std::to_string(count)));
        ASSERT_EQ(tx.line(), "sent");
    }
    std::string trafcat_in_a(const std::string &args) { return pair.in_a(TV_OUT "/trafcat " + args); }
    NetnsPair pair{quiet_pair(kMacA)};
};

TEST_F(TrafcatCapture, AFilterKeepsFramesOutAndThePcapFileHoldsTheRest)
{
    const std::string file = "/tmp/trafcat-" + std::to_string(getpid()) + ".pcap";
    ChildProcess run(trafcat_in_a("capture 02:00:00:00:0a:01 --pcap " + file +
                                  " --filter 'ether proto 0x88b5' --count 2 < /dev/null 2>&1"));
    EXPECT_EQ(run.line(), "trafcat: capture 02:00:00:00:0A:01 open");
    send_from_b("88b6", "other");
    send_from_b("88b5", "one");
    send_from_b("88b5", "two");
    EXPECT_EQ(run.line(), "          OnReadFrom : FF FF FF FF FF FF 02 00 00 00 0B 02 88 B5 6F 6E 65 ")
        << "frames in hex, as the monitor shows them";
    EXPECT_NE(run.line().find("88 B5 74 77 6F"), std::string::npos);
    EXPECT_EQ(run.finish(), 0);
    std::vector<PcapFrame> frames;
    std::string why;
    ASSERT_TRUE(pcap_read(file.c_str(), &frames, &why)) << why;
    unlink(file.c_str());
    ASSERT_EQ(frames.size(), 2u) << "the 88b6 frame stayed out";
    EXPECT_EQ(frames[0].bytes.substr(14), "one");
    EXPECT_EQ(frames[1].bytes.substr(14), "two");
}

/* --pcap - : the pcap stream on standard output, the rows on standard error,
 * as a live capture piped into another tool takes them. */
TEST_F(TrafcatCapture, ThePcapStreamGoesToStandardOutput)
{
    const std::string file = "/tmp/trafcat-" + std::to_string(getpid()) + "-stream.pcap";
    const std::string rows = file + ".rows";
    ChildProcess run(trafcat_in_a("capture 02:00:00:00:0A:01 --pcap - --filter 'ether proto 0x88b5' --count 1 > " +
                                  file + " 2> " + rows + " < /dev/null"));
    ChildProcess opened("for i in $(seq 200); do grep -q ' open$' " + rows + " && break; sleep 0.05; done; echo ready");
    ASSERT_EQ(opened.line(), "ready");
    send_from_b("88b5", "streamed");
    EXPECT_EQ(run.finish(), 0);
    std::vector<PcapFrame> frames;
    std::string why;
    ASSERT_TRUE(pcap_read(file.c_str(), &frames, &why)) << why;
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes.substr(14), "streamed");
    ChildProcess said("cat " + rows);
    EXPECT_NE(said.rest().find("OnReadFrom : FF FF"), std::string::npos) << "the row on standard error";
    unlink(file.c_str());
    unlink(rows.c_str());
}

/* A pcap file on a disk that fills: the run ends with exit 1 and the
 * reason, and the file holds whole frames only (libpcap reads it to its
 * end). */
TEST_F(TrafcatCapture, AFullDiskEndsTheRunAndLeavesWholeFrames)
{
    SmallDisk disk;
    if (!disk.made())
        GTEST_SKIP() << SmallDisk::why_not();
    const std::string file = disk.path() + "/full.pcap";
    ChildProcess run(trafcat_in_a("capture 02:00:00:00:0a:01 --pcap " + file +
                                  " --filter 'ether proto 0x88b5' < /dev/null 2>&1 > /dev/null"));
    EXPECT_NE(run.line().find(" open"), std::string::npos);
    send_from_b("88b5", std::string(1400, 'x'), 100);
    const std::string said = run.rest();
    EXPECT_EQ(run.finish(), 1) << said;
    EXPECT_NE(said.find("cannot write the pcap file: No space left on device"), std::string::npos) << said;
    std::vector<PcapFrame> frames;
    std::string why;
    EXPECT_TRUE(pcap_read(file.c_str(), &frames, &why)) << why << " after " << frames.size() << " frames";
    EXPECT_GT(frames.size(), 0u);
}

/* Each line of standard input goes out as one frame, without its line end;
 * two lines in one read are still two frames. */
TEST_F(TrafcatCapture, EachLineOfInputIsOneFrame)
{
    ChildProcess rx(pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py recv " + pair.vb() + " 88b5 10 2"));
    ASSERT_EQ(rx.line(), "ready");
    const std::string head = "\\377\\377\\377\\377\\377\\377\\002\\000\\000\\000\\013\\001\\210\\265";
    ChildProcess run("printf '" + head + "one\\n" + head + "two\\n' | " +
                     trafcat_in_a("capture 02:00:00:00:0a:01 --timeout 1 2>/dev/null"));
    const std::string frame = "ffffffffffff020000000b0188b5"; /* no LF byte in it */
    EXPECT_EQ(rx.line(), frame + "6f6e65");
    EXPECT_EQ(rx.line(), frame + "74776f");
}

} // namespace
