/* The interface objects on adapter records made by hand: accessors, type
 * names, lease times, the broadcast address, the primary adapter and the
 * printed table. */
#include "nic_support.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

namespace {

const unsigned char kMacA[6] = {0x02, 0x00, 0x00, 0x00, 0x0a, 0x01};
const unsigned char kMacB[6] = {0x02, 0x00, 0x00, 0x00, 0x0b, 0x02};

/* A manager whose pack holds the given records instead of the machine's. */
class Nic : public testing::Test {
protected:
    void SetUp() override
    {
        // create is never called, so the pack starts with no adapters from the machine, and hold
        // fills it by hand.
        ASSERT_EQ(new_xnicmanager(&m), 0);
        ASSERT_EQ(new_xnicpack(&m->pack), 0);
        m->pack->ops->init(m->pack);
    }
    void TearDown() override
    {
        m->ops->destroy(m);
        delete_xnicmanager(&m);
    }
    // Gives the pack a calloc'd array of n adapters, each loaded from its record. count is set
    // before the loop, so if an assertion stops the loop part way, the slots not yet made are
    // still null from calloc. A failed ASSERT here returns from hold only, not from the test.
    void hold(const IP_ADAPTER_INFO *records, int n)
    {
        xnicpack *p = m->pack;
        p->nics = static_cast<xnic **>(calloc(static_cast<size_t>(n), sizeof(xnic *)));
        p->count = n;
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(new_xnic(&p->nics[i]), 0);
            p->nics[i]->ops->load(p->nics[i], &records[i]);
        }
    }
    xnicmanager *m = nullptr;
};

TEST_F(Nic, AnAdaptersRecordThroughItsAccessors)
{
    IP_ADAPTER_INFO r = adapter_record("eth9", 4, MIB_IF_TYPE_ETHERNET, "192.168.1.10", "255.255.255.0", kMacA);
    snprintf(r.GatewayList.IpAddress.String, 16, "%s", "192.168.1.1");
    hold(&r, 1);
    xnic *n = m->pack->nics[0];
    char text[300];
    n->ops->get_mac(n, text);
    EXPECT_STREQ(text, "02:00:00:00:0A:01");
    n->ops->get_gateway(n, text);
    EXPECT_STREQ(text, "192.168.1.1");
    n->ops->get_description(n, text);
    EXPECT_STREQ(text, "eth9 adapter");
    EXPECT_EQ(n->ops->get_index(n), 4);
    // With a null object the accessor returns -1, and the test expects it to write nothing.
    EXPECT_EQ(n->ops->get_mac(nullptr, text), -1);
    EXPECT_EQ(n->ops->is_dhcp_enabled(n), 0);
    IP_ADAPTER_INFO back;
    n->ops->store(n, &back);
    EXPECT_STREQ(back.IpAddressList.IpAddress.String, "192.168.1.10");
    EXPECT_EQ(back.Index, 4u);

    // Each type code maps to a fixed name. A code outside the listed ones, here 71, gets the
    // fallback text.
    struct {
        int type;
        const char *name;
    } types[] = {{1, "OTHER"}, {6, "ETHERNET"},  {9, "Token Ring"}, {15, "FDDI"},
                 {23, "PPP"},  {24, "Loopback"}, {28, "SLIP"},      {71, "Invalid Adapter Type"}};
    for (auto &t : types) {
        // get_type_name reads the type field, not the stored record, so changing the field alone
        // is enough for each case.
        n->type = t.type;
        n->ops->get_type_name(n, text);
        EXPECT_STREQ(text, t.name) << t.type;
    }

    // The zone is saved, and after each change tzset runs again, so that later tests get the
    // original local time back.
    const char *zone = getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    test_setenv("TZ", "XYZ-9"); /* UTC+9 */
    tzset();
    n->ops->get_lease_obtained(n, text);
    EXPECT_STREQ(text, "1970/01/01-09:00:00") << "lease time 0, local time";
    zone != nullptr ? test_setenv("TZ", saved.c_str()) : test_unsetenv("TZ");
    tzset();
}

TEST_F(Nic, BroadcastAndThePrimaryAdapterBySmallestIndex)
{
    // Positions 0, 1 and 2 hold indexes 11, 7 and 9. No record has a gateway, and "third" has no
    // address, so the smallest index among the adapters with an address, 7, is primary.
    const IP_ADAPTER_INFO records[] = {
        adapter_record("first", 11, MIB_IF_TYPE_ETHERNET, "192.168.1.10", "255.255.255.0", kMacA),
        adapter_record("second", 7, IF_TYPE_IEEE80211, "10.1.2.3", "255.0.0.0", kMacB),
        adapter_record("third", 9, MIB_IF_TYPE_ETHERNET, "0.0.0.0", "0.0.0.0", kMacB),
    };
    hold(records, 3);
    xnicpack *p = m->pack;
    char text[64];
    p->ops->get_broadcast(p, 0, text);
    EXPECT_STREQ(text, "192.168.1.255");
    p->ops->get_broadcast(p, 1, text);
    EXPECT_STREQ(text, "10.255.255.255");
    p->ops->get_broadcast(p, 2, text);
    EXPECT_STREQ(text, "255.255.255.255");
    EXPECT_EQ(p->ops->get_broadcast(p, 3, text), -1) << "no such position";
    // is_primary returns the index it was given when that index is primary, and -1 for any other
    // index.
    EXPECT_EQ(p->ops->is_primary(p, 11), -1);
    EXPECT_EQ(p->ops->is_primary(p, 7), 7);
    EXPECT_EQ(m->ops->get_count(m), 3);
    EXPECT_EQ(m->ops->get_ip(m, text), 7) << "the index, not 0";
    EXPECT_STREQ(text, "10.1.2.3");
    EXPECT_EQ(m->ops->get_broadcast(m, text), 7);
    EXPECT_STREQ(text, "10.255.255.255");
    EXPECT_EQ(m->ops->get_mac(m, text), 7);
    EXPECT_STREQ(text, "02:00:00:00:0B:02");
}

/* Loopback is never primary while another adapter is up: the default
 * route's adapter first, else the first with an address. */
TEST_F(Nic, ThePrimaryAdapterIsTheDefaultRoutesOrTheFirstThatIsUp)
{
    IP_ADAPTER_INFO records[] = {
        adapter_record("lo", 1, MIB_IF_TYPE_LOOPBACK, "127.0.0.1", "255.0.0.0", kMacA),
        adapter_record("down", 2, MIB_IF_TYPE_ETHERNET, "0.0.0.0", "0.0.0.0", kMacA),
        adapter_record("eth0", 3, MIB_IF_TYPE_ETHERNET, "192.168.1.10", "255.255.255.0", kMacA),
        adapter_record("wlan0", 4, IF_TYPE_IEEE80211, "10.1.2.3", "255.0.0.0", kMacB),
    };
    snprintf(records[3].GatewayList.IpAddress.String, 16, "%s", "10.0.0.1");
    hold(records, 4);
    char text[64];
    // Only wlan0 has a gateway, so it is chosen even though eth0 has the smaller index and an
    // address.
    EXPECT_EQ(m->ops->get_ip(m, text), 4) << "the default route leaves by wlan0";
    EXPECT_STREQ(text, "10.1.2.3");
    // destroy drops the pack, so a new one is made and initialised before hold fills it again. The
    // records array is reused as it is.
    m->ops->destroy(m);
    ASSERT_EQ(new_xnicpack(&m->pack), 0);
    m->pack->ops->init(m->pack);
    // Emptying the gateway string takes away the only default route.
    records[3].GatewayList.IpAddress.String[0] = '\0';
    hold(records, 4);
    EXPECT_EQ(m->ops->get_ip(m, text), 3) << "no route: the first adapter that is up";
    EXPECT_STREQ(text, "192.168.1.10");
    m->ops->destroy(m);
    ASSERT_EQ(new_xnicpack(&m->pack), 0);
    m->pack->ops->init(m->pack);
    // Only the first record, the loopback, is held. With no other adapter up it is chosen after
    // all.
    hold(records, 1);
    EXPECT_EQ(m->ops->get_ip(m, text), 1) << "loopback alone";
}

TEST_F(Nic, ThePrintedTable)
{
    const IP_ADAPTER_INFO records[] = {
        adapter_record("first", 11, MIB_IF_TYPE_ETHERNET, "192.168.1.10", "255.255.255.0", kMacA),
        adapter_record("second", 7, MIB_IF_TYPE_ETHERNET, "10.0.0.7", "255.0.0.0", kMacB),
    };
    hold(records, 2);
    const std::string separator = "---------+----------------------------------------------------------------------";
    const std::string table = stderr_of([&] { m->pack->ops->print(m->pack); });
    // The first block is compared byte for byte from the start of the output. Adapter 11 is not
    // primary, so its PRIMARY value is blank.
    const std::string first = separator +
                              "      DESC | first adapter\n      NAME | first\n     INDEX | 11\n"
                              "        IP | 192.168.1.10\n        NM | 255.255.255.0\n"
                              "       MAC | 02:00:00:00:0A:01\n        GW | 0.0.0.0\n"
                              "      TYPE | ETHERNET\n     BCAST | 192.168.1.255\n   PRIMARY |  \n"
                              "  STATUS | DISCONNECTED\n" +
                              separator;
    EXPECT_EQ(table.substr(0, first.size()), first) << "STATUS two columns left of the others";
    // Adapter 7 has the smallest index, and its PRIMARY row names that index.
    EXPECT_NE(table.find("   PRIMARY | 7 is a primary index \n"), std::string::npos);
}

TEST_F(Nic, WithoutAdaptersTheQueriesWriteNothing)
{
    // The buffer is filled beforehand, so a write into it would show. With no adapters, get_ip
    // returns 0 and leaves it as it was.
    char text[16] = "untouched";
    EXPECT_EQ(m->ops->get_ip(m, text), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(m->ops->get_count(m), 0);
}

} // namespace
