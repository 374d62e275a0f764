/* Broadcast and multicast between two network namespaces joined by a veth
 * pair, made and removed by the fixture. The channel runs in namespace A (the
 * test thread enters it); the Python peer runs in namespace B. Skipped with
 * the reason where namespaces cannot be made (no root). */
#include "child_process.h"
#include "netns_pair.h"
#include "wait_until.h"
#include "xsocketmanager.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {

/* The namespaces are the test's own, so a fixed port cannot collide. */
const uint16_t kPort = 47600;
const char *const kPortText = "47600";

struct Inbox {
    std::mutex m;
    std::vector<std::string> got; /* "ip:port text" */
    static int on_recv_from(xsocket_event *e, void *u)
    {
        Inbox *in = static_cast<Inbox *>(u);
        std::string text = std::string(inet_ntoa(e->peer.sin_addr)) + ":" + std::to_string(ntohs(e->peer.sin_port)) +
                           " " + std::string(static_cast<char *>(e->data), static_cast<size_t>(e->length));
        std::lock_guard<std::mutex> g(in->m);
        in->got.push_back(text);
        return 0;
    }
    bool wait_for(const std::string &part)
    {
        return wait_until([&] {
            std::lock_guard<std::mutex> g(m);
            for (const std::string &s : got)
                if (s.find(part) != std::string::npos)
                    return true;
            return false;
        });
    }
};

NetnsOptions multicast()
{
    NetnsOptions o;
    o.multicast_routes = true;
    return o;
}

class Netns : public testing::Test {
protected:
    void SetUp() override
    {
        NETNS_ENTER_A_OR_SKIP(pair_);
        subnet_ = pair_.subnet();
        ASSERT_EQ(new_xsocketmanager(&m_), 0);
        ASSERT_EQ(m_->ops->create(m_), 0);
    }
    void TearDown() override
    {
        if (m_ != nullptr) {
            if (started_)
                m_->ops->stop(m_);
            m_->ops->close(m_);
            m_->ops->release(m_);
            delete_xsocketmanager(&m_);
        }
    }
    int start(const std::string &addr, const char *role, const char *cast)
    {
        EXPECT_EQ(m_->ops->configure(m_, addr.c_str(), kPortText, role, "UDP", cast), 0);
        EXPECT_EQ(m_->ops->open(m_), 0);
        m_->ops->set_callback(m_, Inbox::on_recv_from, 1, &inbox_);
        started_ = true;
        return m_->ops->start(m_, 0);
    }
    std::string in_b(const std::string &args) { return pair_.in_b(TV_OUT "/peer " + args); }
    /* Starts a receiver in B, then sends from the channel until it reports. */
    std::string send_to_b(int h, const std::string &peer_args, const char *text)
    {
        ChildProcess rx(in_b(peer_args));
        if (rx.line() != "ready")
            return "";
        /* A datagram may go out before the receiver's group or route is in
         * place: send ten, a tenth of a second apart, until one arrives. */
        std::thread tx([&] {
            for (int i = 0; i < 10; i++, Sleep(100))
                m_->ops->send_to(m_, h, text, static_cast<int>(strlen(text)), (subnet_ + ".2").c_str(), kPort);
        });
        std::string got = rx.line();
        tx.join();
        return got;
    }
    NetnsPair pair_{multicast()};
    std::string subnet_;
    bool started_ = false;
    xsocketmanager *m_ = nullptr;
    Inbox inbox_;
};

TEST_F(Netns, BroadcastFromTheChannel)
{
    int h = start(subnet_ + ".255", "SERVER", "BROADCAST");
    ASSERT_GE(h, 0);
    std::string line = send_to_b(h, "recv-udp " + std::string(kPortText), "bcast-out");
    EXPECT_NE(line.find(subnet_ + ".1:"), std::string::npos) << line;
    EXPECT_NE(line.find("bcast-out"), std::string::npos) << line;
}

TEST_F(Netns, BroadcastToTheChannel)
{
    ASSERT_GE(start(subnet_ + ".255", "CLIENT", "BROADCAST"), 0);
    ChildProcess tx(in_b("send-udp " + subnet_ + ".255 " + kPortText + " bcast-in"));
    EXPECT_TRUE(inbox_.wait_for(subnet_ + ".2:"));
    EXPECT_TRUE(inbox_.wait_for("bcast-in"));
}

TEST_F(Netns, MulticastFromTheChannel)
{
    int h = start("239.77.0.1", "SERVER", "MULTICAST");
    ASSERT_GE(h, 0);
    std::string line = send_to_b(h, "recv-udp " + std::string(kPortText) + " 239.77.0.1", "mcast-out");
    EXPECT_NE(line.find("mcast-out"), std::string::npos) << line;
}

TEST_F(Netns, MulticastToTheChannel)
{
    ASSERT_GE(start("239.77.0.1", "CLIENT", "MULTICAST"), 0) << "joins the group";
    ChildProcess tx(in_b("send-udp 239.77.0.1 " + std::string(kPortText) + " mcast-in"));
    EXPECT_TRUE(inbox_.wait_for("mcast-in"));
    EXPECT_TRUE(inbox_.wait_for(subnet_ + ".2:"));
}

} // namespace
