/* The packet-capture panel inside a network namespace made by the test: the
 * monitor starts in namespace A (so its adapter list is A's), a Python peer
 * sends and receives raw frames on the other end of a veth pair. Skipped
 * with the reason where namespaces cannot be made. */
#include "monitor_fixture.h"

#include "child_process.h"
#include "netns_pair.h"
#include "pcap_read.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

const char *const kMacA = "02:00:00:00:0a:01";
const char *const kMacAUpper = "02:00:00:00:0A:01";

class CapturePanel : public Monitor {
protected:
    void SetUp() override
    {
        NETNS_ENTER_A_OR_SKIP(pair);
        Monitor::SetUp();
    }
    std::string peer(const std::string &args) const
    {
        return pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py " + args);
    }
    NetnsPair pair{quiet_pair(kMacA)};
};

TEST_F(CapturePanel, ListsTheAdapterLogsFramesInHexAndWritesTypedText)
{
    EXPECT_EQ(state_.adapters.mac_count, 1) << "va: lo has no hardware address";
    EXPECT_EQ(text(ROW_ADAPTER), kMacAUpper) << "the first adapter is selected; the box shows its MAC";
    EXPECT_EQ(adapter_item_text(&state_, 0), kMacAUpper + std::string("  ") + pair.va())
        << "the list shows the interface's name beside it";
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_PACKET_WRITE)));
    press(ROW_PACKET_OPEN);
    EXPECT_EQ(text(ROW_PACKET_OPEN), "CLOSE");
    EXPECT_EQ(lamp(ROW_PACKET_LAMP), LAMP_OPEN);
    EXPECT_TRUE(IsWindowEnabled(hwnd(ROW_PACKET_WRITE)));

    EXPECT_EQ(state_.display_mode, 'A');
    ChildProcess tx(peer("send " + pair.vb() + " ffffffffffff020000000b0288b5414243"));
    ASSERT_EQ(tx.line(), "sent");
    EXPECT_EQ(wait_row("88 B5"), "FF FF FF FF FF FF 02 00 00 00 0B 02 88 B5 41 42 43 ") << "hex even in ASCII mode";

    /* what is typed goes out as it is: here a header (bytes 12 and 13, "CD",
     * are the type the peer listens for) and "hello" */
    set_mode("HEX");
    ChildProcess rx(peer("recv " + pair.vb() + " 4344 5 1"));
    ASSERT_EQ(rx.line(), "ready");
    type(ROW_PACKET_DATA, "AAAAAABBBBBBCDhello");
    press(ROW_PACKET_WRITE);
    EXPECT_EQ(rx.line(), "414141414141424242424242434468656c6c6f");

    press(ROW_PACKET_OPEN);
    EXPECT_EQ(text(ROW_PACKET_OPEN), "OPEN");
    EXPECT_EQ(lamp(ROW_PACKET_LAMP), LAMP_CLOSED);
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_PACKET_WRITE)));
}

/* Started as with --pcap FILE --filter udp: a TCP frame stays out of the log
 * and the file, the UDP frame and the frame typed in are in the file whole,
 * in order, with their times. */
class FilteredCapture : public CapturePanel {
protected:
    void SetUp() override
    {
        NETNS_ENTER_A_OR_SKIP(pair);
        char path[] = "/tmp/tvpanelXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        file = path;
        std::string why;
        ASSERT_TRUE(capture_setup(&state_, file.c_str(), "udp", &why)) << why;
        Monitor::SetUp();
    }
    void TearDown() override
    {
        Monitor::TearDown();
        if (!file.empty())
            unlink(file.c_str());
    }
    std::string file;
};

std::string bytes_of(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST_F(FilteredCapture, TheFilterKeepsTcpOutAndThePcapFileHoldsEveryFrame)
{
    /* Ethernet broadcast from B, IPv4 10.0.0.2 to 10.0.0.1, port 12345 to
     * 12345, no payload: a TCP SYN, then a UDP datagram */
    const std::string eth = "ffffffffffff020000000b020800";
    const std::string tcp = eth + "45000028000000004006"
                                  "00000a0000020a000001"
                                  "3039303900000000000000005002000000000000";
    const std::string udp = eth + "4500001c000000004011"
                                  "00000a0000020a000001"
                                  "3039303900080000";
    press(ROW_PACKET_OPEN);
    ASSERT_EQ(lamp(ROW_PACKET_LAMP), LAMP_OPEN);
    ChildProcess tx_tcp(peer("send " + pair.vb() + " " + tcp));
    ASSERT_EQ(tx_tcp.line(), "sent");
    ChildProcess tx_udp(peer("send " + pair.vb() + " " + udp));
    ASSERT_EQ(tx_udp.line(), "sent");
    EXPECT_NE(wait_row("08 00 45 00 00 1C"), "");
    type(ROW_PACKET_DATA, "AAAAAABBBBBBCDhello");
    press(ROW_PACKET_WRITE);
    press(ROW_PACKET_OPEN);
    for (int i = 0; i < rows(); i++)
        EXPECT_EQ(cell(i, 1).find("08 00 45 00 00 28"), std::string::npos) << "a TCP row: " << cell(i, 1);
    host_.stop(); /* the window closes: the file is complete */

    std::vector<PcapFrame> frames;
    std::string why;
    ASSERT_TRUE(pcap_read(file.c_str(), &frames, &why)) << why;
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, bytes_of(udp));
    EXPECT_EQ(frames[1].bytes, "AAAAAABBBBBBCDhello");
    EXPECT_LE(frames[0].micros, frames[1].micros);
}

/* The socket panel as a multicast server in namespace A; a Python peer in B
 * joins the group. */
class MulticastPanel : public Monitor {
protected:
    void SetUp() override
    {
        NETNS_ENTER_A_OR_SKIP(pair);
        Monitor::SetUp();
    }
    static NetnsOptions routes()
    {
        NetnsOptions o;
        o.multicast_routes = true;
        return o;
    }
    NetnsPair pair{routes()};
};

TEST_F(MulticastPanel, HexWithAZeroByteReachesTheGroupWhole)
{
    ChildProcess rx(pair.in_b(TV_OUT "/peer recv-udp 47601 239.77.0.1"));
    ASSERT_EQ(rx.line(), "ready");
    select(ROW_PROTOCOL, "UDP");
    select(ROW_CAST, "MULTICAST");
    type(ROW_ADDRESS, "239.77.0.1");
    type(ROW_PORT, "47601");
    press(ROW_SOCKET_OPEN);
    ASSERT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_OPEN) << cell(rows() - 1, 1);
    set_mode("HEX");
    type(ROW_SOCKET_DATA, "41 00 42");
    std::string got;
    std::atomic<bool> arrived{false};
    std::thread reader([&] {
        got = rx.line();
        arrived = true;
    });
    /* the group's route may be a moment late: write until the peer reports */
    for (int i = 0; i < 50 && !arrived; i++) {
        press(ROW_SOCKET_WRITE);
        pump_for(100);
    }
    reader.join();
    EXPECT_NE(got.find(" A\\x00B"), std::string::npos) << got;
}

/* A network namespace of the test thread's own with nothing but lo: no
 * capture adapter, an empty box, an OPEN that says there is nothing to open
 * and leaves the panel closed, and the other panels as before. */
class NoAdapters : public Monitor {
protected:
    void SetUp() override
    {
        NETNS_OWN_OR_SKIP(own_);
        Monitor::SetUp();
    }
    OwnNetns own_; /* left after TearDown */
};

TEST_F(NoAdapters, TheBoxStaysEmptyAndTheMonitorWorks)
{
    EXPECT_EQ(state_.adapters.mac_count, 0);
    EXPECT_EQ(SendMessageA(hwnd(ROW_ADAPTER), CB_GETCOUNT, 0, 0), 0);
    press(ROW_PACKET_OPEN);
    EXPECT_NE(cell(rows() - 1, 1).find("Capture : open failed: no adapter chosen"), std::string::npos);
    EXPECT_EQ(text(ROW_PACKET_OPEN), "OPEN") << "a failed open leaves the panel closed";
    EXPECT_EQ(lamp(ROW_PACKET_LAMP), LAMP_CLOSED);
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_PACKET_WRITE)));
    append_log("still logging");
    EXPECT_EQ(cell(rows() - 1, 1), "still logging");
}

} // namespace
