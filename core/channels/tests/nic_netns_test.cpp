/* The interface objects on the kernel's list, in a network namespace of the
 * test thread's own: lo, and a veth pair of which one end holds
 * 192.168.1.10/24. Skipped with the reason without root. */
#include "nic_support.h"
#include "netns_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>

namespace {

class NicNetns : public testing::Test {
protected:
    void SetUp() override
    {
        // Entering this thread's own namespace has to come before the ip commands, because lo,
        // tvn0 and tvn1 are then created there and the host's adapters stay out of the count of 3
        // checked below.
        NETNS_OWN_OR_SKIP(own_);
        /* commands run from this thread act in its namespace */
        ASSERT_EQ(system("ip link set lo up && ip link add tvn0 type veth peer name tvn1 && "
                         "ip link set tvn0 address 02:00:00:00:0c:01 && ip addr add 192.168.1.10/24 dev tvn0 && "
                         "ip link set tvn0 up && ip link set tvn1 up"),
                  0);
        // The manager is created only after the veth pair exists, so the snapshot create takes of
        // the kernel's list already holds tvn0 and tvn1.
        ASSERT_EQ(new_xnicmanager(&m), 0);
        ASSERT_EQ(m->ops->create(m), 0);
    }
    void TearDown() override
    {
        // SetUp can stop early on a skip or a failed assertion, leaving m null, so destroy and
        // delete run only for a manager that was made.
        if (m != nullptr) {
            m->ops->destroy(m);
            delete_xnicmanager(&m);
        }
    }
    // Returns the adapter's position in the pack's array, which is not its kernel index, or -1
    // when no adapter has that name. The ASSERT_GE checks below stop the test before a -1 is used
    // as a position.
    int position_of(const char *name)
    {
        for (int i = 0; i < m->pack->count; i++)
            if (strcmp(m->pack->nics[i]->name, name) == 0)
                return i;
        return -1;
    }
    OwnNetns own_; /* left after TearDown */
    xnicmanager *m = nullptr;
};

TEST_F(NicNetns, TheKernelsAdaptersWithTheirAddressesAndTypes)
{
    ASSERT_EQ(m->ops->get_count(m), 3) << "lo, tvn0, tvn1";
    const int v = position_of("tvn0"), lo = position_of("lo"), other = position_of("tvn1");
    ASSERT_GE(v, 0);
    ASSERT_GE(lo, 0);
    ASSERT_GE(other, 0);
    xnicpack *p = m->pack;
    char text[300];
    p->ops->get_broadcast(p, v, text);
    EXPECT_STREQ(text, "192.168.1.255");
    p->ops->get_mac(p, v, text);
    // The MAC was set with lowercase hex digits, and the test expects get_mac to give them back in
    // capitals.
    EXPECT_STREQ(text, "02:00:00:00:0C:01");
    xnic *n = p->nics[v];
    n->ops->get_type_name(n, text);
    EXPECT_STREQ(text, "ETHERNET");
    p->nics[lo]->ops->get_type_name(p->nics[lo], text);
    EXPECT_STREQ(text, "Loopback");
    EXPECT_EQ(n->ops->check_ip(n, "192.168.1.10"), 0) << "this MAC holds this address now";
    EXPECT_EQ(n->ops->check_ip(n, "192.168.1.11"), -1);

    // get_ip returns the primary adapter's kernel index rather than its position, so it is
    // compared with nics[v]->index.
    EXPECT_EQ(m->ops->get_ip(m, text), p->nics[v]->index) << "the adapter that is up, not loopback";
    EXPECT_STREQ(text, "192.168.1.10");

    const std::string table = stderr_of([&] { p->ops->print(p); });
    EXPECT_NE(table.find("        IP | 192.168.1.10\n"), std::string::npos) << table;
    const size_t at = table.find("NAME | tvn1");
    ASSERT_NE(at, std::string::npos) << table;
    EXPECT_NE(table.find("        IP | 0.0.0.0\n", at), std::string::npos);
    EXPECT_NE(table.find("  STATUS | DISCONNECTED\n", at), std::string::npos) << "no address: disconnected";
    EXPECT_NE(table.find("  STATUS | CONNECTED\n"), std::string::npos);
}

} // namespace
