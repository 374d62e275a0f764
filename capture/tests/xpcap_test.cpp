/* sniffkit's parts that need no adapter: the frame-header helpers, the
 * rotating address texts, and what the pack refuses before it has one. */
#include "under_wine.h"
#include "xpcap.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

// Each test in this fixture gets a pack already made by new_xpcappack and set up by init, so a
// test body starts with a pack that holds no adapter and runs no worker.
class CapturePack : public testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test before its body runs, so no test works on a pack that
        // failed to be made.
        ASSERT_EQ(new_xpcappack(&p), 0);
        ASSERT_EQ(p->ops->init(p), 0);
    }
    void TearDown() override
    {
        // SetUp may have stopped before p or its ops were set, so destroy runs only on a pack that
        // has its table; delete_xpcappack then takes the pointer itself.
        if (p != nullptr && p->ops != nullptr)
            p->ops->destroy(p);
        delete_xpcappack(&p);
    }
    xpcappack *p = nullptr;
};

TEST(Pcap, HeaderHelpersAndAddressTexts)
{
    xpcap *x = nullptr;
    ASSERT_EQ(new_xpcap(&x), 0);
    // Bytes 0 to 5 are the destination MAC, 6 to 11 (0xA to 0xF) the source MAC, and 12 and 13 the
    // type, zeroed so the write below shows in both bytes.
    unsigned char header[14] = {1, 2, 3, 4, 5, 6, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0, 0};
    EXPECT_EQ(x->ops->set_ether_type(header, 0x0800), 0);
    // The test expects 0x0800 stored low byte first: header[12] becomes 0x00 and header[13]
    // becomes 0x08.
    EXPECT_EQ(header[12], 0x00) << "low byte first";
    EXPECT_EQ(header[13], 0x08);
    unsigned char mac[6];
    x->ops->get_source_mac(header, mac);
    EXPECT_EQ(memcmp(mac, header + 6, 6), 0);
    unsigned char copy[6];
    x->ops->copy_mac(mac, copy);
    EXPECT_EQ(memcmp(copy, mac, 6), 0);
    // init refuses a null xpcap with -1, while check passes on a fresh one.
    EXPECT_EQ(x->ops->init(nullptr), -1);
    EXPECT_EQ(x->ops->check(x), 0);

    // The address is built with memcpy, so its bytes in memory are 10, 0, 0, 1 on any host, and
    // the expected text follows that memory order.
    const unsigned char bytes[4] = {10, 0, 0, 1};
    uint32_t address;
    memcpy(&address, bytes, 4);
    // Flag 0 yields no text at all.
    EXPECT_EQ(x->ops->ip_text(0, address), nullptr);
    char *first = x->ops->ip_text(1, address);
    EXPECT_STREQ(first, "10.0.0.1") << "the bytes in memory order";
    // Calls 2 to 12 must each get a buffer other than the first, and call 13 must get the first
    // one back.
    for (int i = 2; i <= 12; i++)
        EXPECT_NE(x->ops->ip_text(1, address), first) << i;
    EXPECT_EQ(x->ops->ip_text(1, address), first) << "the 13th call reuses the first text";

    // A fresh xpcap has no open adapter, so send and next fail, and release_devices fails because
    // no adapter list is held.
    EXPECT_EQ(x->ops->send(x, "x", 1), -1) << "no adapter";
    EXPECT_EQ(x->ops->next(x), -1);
    EXPECT_EQ(x->ops->release_devices(x), -1) << "no list held";
    delete_xpcap(&x);
}

TEST_F(CapturePack, SendFrameIsCutAt1500AndEmptyFramesAreNotSent)
{
    // The frame is 2000 bytes, and only index 1499, the last of the 1500 bytes kept, holds 'L'.
    std::string big(2000, 'z');
    big[1499] = 'L';
    EXPECT_EQ(p->ops->set_send_frame(p, big.data(), 2000), 0);
    EXPECT_EQ(p->pcap->send_frame[1499], 'L');
    // A null frame of length 0 is accepted, a negative length is refused, and write_to refuses a
    // frame of zero bytes.
    EXPECT_EQ(p->ops->set_send_frame(p, nullptr, 0), 0);
    EXPECT_EQ(p->ops->set_send_frame(p, "x", -1), -1);
    EXPECT_EQ(p->ops->write_to(p, "", 0), -1);
}

TEST_F(CapturePack, AFilterOrFileThatFailsSaysWhyAndKeepsWhatWasSet)
{
    // set_filter and set_dump need pcap_open_dead, which Wine's wpcap.dll has only as a stub that
    // ends the process when called.
    if (under_wine())
        GTEST_SKIP() << "Wine's wpcap.dll has pcap_open_dead only as a stub, which ends the process";
    char error[XPCAP_ERROR_SIZE] = "";
    // An expression that stops after "and" fails with libpcap's message in error, and no filter is
    // held.
    EXPECT_EQ(p->ops->set_filter(p, "udp and", error), -1);
    EXPECT_NE(strstr(error, "syntax error"), nullptr) << error;
    EXPECT_EQ(p->filter, nullptr);
    EXPECT_EQ(p->ops->set_filter(p, "udp port 53", error), 0);
    // A port beyond 65535 is refused, and the filter set just before stays in place.
    EXPECT_EQ(p->ops->set_filter(p, "port 99999999", error), -1) << error;
    EXPECT_STREQ(p->filter, "udp port 53") << "the filter held before stays";
    // An empty expression takes the held filter away.
    EXPECT_EQ(p->ops->set_filter(p, "", error), 0);
    EXPECT_EQ(p->filter, nullptr);

    // The folder does not exist, so the system's reason ends up in error and no file is held.
    EXPECT_EQ(p->ops->set_dump(p, "/nonexistent-dir/x.pcap", error), -1);
    EXPECT_NE(strstr(error, "No such file"), nullptr) << error;
    EXPECT_EQ(p->dump, nullptr);
    EXPECT_EQ(p->ops->set_dump(p, nullptr, error), 0) << "closing nothing is fine";
}

TEST_F(CapturePack, WithoutAnAdapterItRefuses)
{
    // The fixture's SetUp already called init, so a second init is refused.
    EXPECT_EQ(p->ops->init(p), -1) << "set up already";
    EXPECT_EQ(p->ops->open(p, "/no/such/mac-file"), -1);
    EXPECT_EQ(p->ops->open(p, ""), -1);
    EXPECT_EQ(p->ops->open(p, nullptr), -1);
    char buffer[1500];
    EXPECT_EQ(p->ops->read_from(p, buffer), -1);
    // The list's first entry is its null end, so no text can be filled and the count is 0.
    char *none[] = {nullptr};
    EXPECT_EQ(p->ops->get_mac_list(p, none), 0) << "a list without buffers gets nothing";
    // With no worker running and no adapter open, stop and close still return 0.
    EXPECT_EQ(p->ops->stop(p), 0) << "nothing to stop";
    EXPECT_EQ(p->ops->close(p), 0);
}

} // namespace
