/*
 * Drives the xsocketmanager channel on loopback: the pack fields configure derives, the range
 * check on port texts, a UDP client's send and receive, handle 0 as the own socket, and the open,
 * start, stop, close and release sequence. Each test uses the manager m created in SetUp; TearDown
 * stops it only when the test set started, then closes, releases and deletes it. Callbacks store
 * into Statuses or Got under a mutex, because worker threads call them while the test thread polls
 * with wait_until.
 */
#include "child_process.h"
#include "net_support.h"
#include "wait_until.h"
#include "xsocketmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

/* Status codes in arrival order, from whichever thread reports them. */
struct Statuses {
    std::mutex mu;
    std::vector<int> codes;
    // For status events the code arrives in e->length, such as XSP_CONNECTED or XS_NOT_CONNECTED,
    // so that is what gets recorded.
    static int on(xsocket_event *e, void *u)
    {
        Statuses *s = static_cast<Statuses *>(u);
        std::lock_guard<std::mutex> l(s->mu);
        s->codes.push_back(e->length);
        return 0;
    }
    bool has(int code)
    {
        std::lock_guard<std::mutex> l(mu);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

class Manager : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(new_xsocketmanager(&m), 0);
        ASSERT_EQ(m->ops->create(m), 0);
    }
    void TearDown() override
    {
        if (m == nullptr || m->ops == nullptr)
            return;
        if (started)
            m->ops->stop(m);
        m->ops->close(m);
        m->ops->release(m);
        delete_xsocketmanager(&m);
    }
    xsocketmanager *m = nullptr;
    bool started = false;
    Statuses st; /* outlives TearDown's stop, which still reports to it */
};

TEST_F(Manager, ConfigureKeyTables)
{
    struct {
        const char *role, *proto, *cast;
        const char *ip, *remote_ip;
        int port, remote_port;
    } cases[] = {
        {"CLIENT", "UDP", "UNICAST", "127.0.0.1", "127.0.0.1", 5001, 5000},
        {"SERVER", "UDP", "MULTICAST", "", "127.0.0.1", 0, 5000},
        {"CLIENT", "TCP", "UNICAST", "", "127.0.0.1", 0, 5000},
        {"SERVER", "TCP", "UNICAST", "127.0.0.1", "", 5000, 0},
    };
    for (auto &c : cases) {
        // Every row uses its own manager rather than the fixture's, so each configure starts from
        // a fresh pack.
        xsocketmanager *x = nullptr;
        ASSERT_EQ(new_xsocketmanager(&x), 0);
        ASSERT_EQ(x->ops->create(x), 0);
        EXPECT_EQ(x->ops->configure(x, "127.0.0.1", "5000", c.role, c.proto, c.cast), 0);
        xsocketpack *p = x->pack;
        EXPECT_STREQ(p->ip, c.ip) << c.role << c.proto << c.cast;
        EXPECT_STREQ(p->remote_ip, c.remote_ip) << c.role << c.proto << c.cast;
        EXPECT_EQ(p->port, c.port);
        EXPECT_EQ(p->remote_port, c.remote_port);
        EXPECT_EQ(p->connection_timeout, 4000);
        EXPECT_EQ(p->listen, SOMAXCONN); /* no handshake waits for a place in the queue */
        EXPECT_EQ(p->bucket_size, 1500);
        EXPECT_EQ(p->bucket_count, 64);
        EXPECT_EQ(p->console_print, 0);
        EXPECT_STREQ(p->desc, "");
        x->ops->release(x);
        delete_xsocketmanager(&x);
    }
}

TEST_F(Manager, PortTextsOutsideSixteenBitsAreRefused)
{
    // Each row is the port text, role, protocol, configure's result and the resulting local and
    // remote ports: texts above 65535 or negative are refused, 65535 is accepted, and "abc" is
    // accepted as port 0.
    struct {
        const char *port, *role, *proto;
        int result, local, remote;
    } cases[] = {
        {"99999999999", "SERVER", "TCP", -1, 0, 0}, {"70000", "SERVER", "UDP", -1, 0, 0},
        {"-1", "CLIENT", "TCP", -1, 0, 0},          {"65536", "CLIENT", "UDP", -1, 0, 0},
        {"65535", "CLIENT", "UDP", 0, 0, 65535}, /* the local port after it wraps to the kernel's pick */
        {"65535", "SERVER", "TCP", 0, 65535, 0},    {"abc", "SERVER", "TCP", 0, 0, 0},
    };
    for (auto &c : cases) {
        xsocketmanager *x = nullptr;
        ASSERT_EQ(new_xsocketmanager(&x), 0);
        ASSERT_EQ(x->ops->create(x), 0);
        EXPECT_EQ(x->ops->configure(x, "127.0.0.1", c.port, c.role, c.proto, "UNICAST"), c.result) << c.port;
        EXPECT_EQ(x->pack->port, c.local) << c.port << c.role << c.proto;
        EXPECT_EQ(x->pack->remote_port, c.remote) << c.port << c.role << c.proto;
        x->ops->release(x);
        delete_xsocketmanager(&x);
    }
}

struct Got {
    std::mutex mu;
    std::vector<std::string> data;
    std::vector<int> status;
};
// The bytes are copied out because each receive reuses the pack's single buffer.
int got_recv_from(xsocket_event *e, void *u)
{
    Got *g = static_cast<Got *>(u);
    std::lock_guard<std::mutex> l(g->mu);
    g->data.emplace_back(static_cast<char *>(e->data), static_cast<size_t>(e->length));
    return 0;
}

TEST_F(Manager, UdpClientChannelEndToEnd)
{
    /* a UDP unicast client binds to the address and port + 1 */
    UdpPortPair ports;
    const u_short port = ports.port();
    ASSERT_EQ(m->ops->configure(m, "127.0.0.1", std::to_string(port).c_str(), "CLIENT", "UDP", "UNICAST"), 0);
    ASSERT_EQ(m->ops->open(m), 0);
    Got got;
    m->ops->set_callback(m, got_recv_from, 1, &got);
    auto t0 = std::chrono::steady_clock::now();
    ports.release_high();
    int h = m->ops->start(m, 0);
    started = true;
    ASSERT_GE(h, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));

    SOCKET peer = ports.low();
    EXPECT_EQ(m->ops->send_to(m, 0, "to-peer", 7, "127.0.0.1", port), 7) << "socket 0 is the own socket";
    // With no destination address nothing is sent, and the result is 0.
    EXPECT_EQ(m->ops->send_to(m, 0, "x", 1, nullptr, port), 0);
    char buf[16];
    sockaddr_in from = {};
    int flen = sizeof from;
    ASSERT_EQ(wait_ready(peer, false), 1);
    ASSERT_EQ(recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen), 7);
    // The reply goes back to the channel's own port, port + 1, so the channel's receiver delivers
    // it to got_recv_from.
    EXPECT_EQ(ntohs(from.sin_port), port + 1);
    ASSERT_EQ(sendto(peer, "reply", 5, 0, reinterpret_cast<sockaddr *>(&from), flen), 5);
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard<std::mutex> l(got.mu);
        return !got.data.empty();
    }));
    {
        std::lock_guard<std::mutex> l(got.mu);
        // Exactly one datagram, the reply, arrived; the outgoing send was not looped back to the
        // channel.
        ASSERT_EQ(got.data.size(), 1u);
        EXPECT_EQ(got.data[0], "reply");
    }
    char out[200];
    EXPECT_EQ(m->ops->print_buffer(m, nullptr, "ab", 2, out), 0);
    EXPECT_EQ(strlen(out), 141u);
    char ip[16];
    // ip has room for the longest dotted quad, 15 characters plus the terminator.
    EXPECT_EQ(m->ops->host_address(m, "127.0.0.1", ip), 0);
    EXPECT_STREQ(ip, "127.0.0.1");
}

TEST_F(Manager, RecvFromWritesTextAndPort)
{
    /* a client keeps its mode (a server always runs in callback mode); it binds port + 1 */
    UdpPortPair ports;
    const u_short port = ports.port();
    ASSERT_EQ(m->ops->configure(m, "127.0.0.1", std::to_string(port).c_str(), "CLIENT", "UDP", "UNICAST"), 0);
    ASSERT_EQ(m->ops->open(m), 0);
    ports.release_high();
    ASSERT_GE(m->ops->start(m, 2), 0) << "non-blocking, no worker";
    started = true;
    u_short peer_port = 0;
    SOCKET peer = bound_socket(SOCK_DGRAM, &peer_port);
    // The datagram goes to port + 1, where the client channel is bound.
    sockaddr_in a = loopback(static_cast<u_short>(port + 1));
    ASSERT_EQ(sendto(peer, "dgram", 5, 0, reinterpret_cast<sockaddr *>(&a), sizeof a), 5);
    char buf[16], ip[16];
    uint16_t from_port = 0;
    int n = -1;
    // recv_from returns -1 until a datagram is there, then writes the sender's address as text and
    // its port in host order.
    EXPECT_TRUE(wait_until([&] { return (n = m->ops->recv_from(m, 0, buf, sizeof buf, ip, &from_port)) >= 0; }));
    EXPECT_EQ(n, 5);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(from_port, peer_port);
    closesocket(peer);
}

TEST_F(Manager, SendOnAServersOwnSocketFails)
{
    ReservedTcpPort port;
    ASSERT_EQ(m->ops->configure(m, "127.0.0.1", port.text().c_str(), "SERVER", "TCP", "UNICAST"), 0);
    ASSERT_EQ(m->ops->open(m), 0);
    ASSERT_GE(m->ops->start(m, 0), 0);
    started = true;
    EXPECT_EQ(m->ops->send(m, 0, "x", 1), -1) << "socket 0 is the listening socket";
}

/* When the peer ends the connection the receiver closes the own socket, and
 * handle 0 no longer names it: a send fails instead of reaching whatever
 * socket the system gave that descriptor number to next. */
TEST_F(Manager, SendOnHandleZeroAfterThePeerClosedFails)
{
    // The peer's first line is its listening port, which serves directly as the port text for
    // configure.
    ChildProcess srv(peer_command("listen sleep:0.2 close"));
    const std::string listening = srv.line();
    ASSERT_NE(listening, "");
    ASSERT_EQ(m->ops->configure(m, "127.0.0.1", listening.c_str(), "CLIENT", "TCP", "UNICAST"), 0);
    ASSERT_EQ(m->ops->open(m), 0);
    m->ops->set_callback(m, Statuses::on, 2, &st);
    int own = m->ops->start(m, 0);
    started = true;
    ASSERT_GE(own, 0);
    // After the peer's close, the receiver closes the own socket and sets its handle to -1 before
    // it reports XS_NOT_CONNECTED, so the send below finds no socket behind handle 0.
    ASSERT_TRUE(wait_until([&] { return st.has(XS_NOT_CONNECTED); }));

    u_short port = 0;
    SOCKET rx = bound_socket(SOCK_DGRAM, &port);
    SOCKET next = socket(AF_INET, SOCK_DGRAM, 0); /* most likely the closed socket's number */
    sockaddr_in to = loopback(port);
    // next is connected to rx, so a send that reached this descriptor would arrive at rx within
    // the 100 ms checked below.
    ASSERT_EQ(connect(next, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    EXPECT_EQ(m->ops->send(m, 0, "x", 1), -1);
    EXPECT_EQ(wait_ready(rx, false, 100), 0) << "nothing reached the socket with the old number " << own;
    closesocket(next);
    closesocket(rx);
}

/* Opening or starting twice is refused; stopping and closing twice is
 * harmless; releasing a running channel stops it first. */
TEST_F(Manager, RepeatedCallsAndReleaseWithoutStop)
{
    ReservedTcpPort port;
    ASSERT_EQ(m->ops->configure(m, "127.0.0.1", port.text().c_str(), "SERVER", "TCP", "UNICAST"), 0);
    ASSERT_EQ(m->ops->open(m), 0);
    // A second open and a second start each return -1, while stop and close each return 0 both
    // times.
    EXPECT_EQ(m->ops->open(m), -1);
    ASSERT_GE(m->ops->start(m, 0), 0);
    EXPECT_EQ(m->ops->start(m, 0), -1);
    EXPECT_EQ(m->ops->stop(m), 0);
    EXPECT_EQ(m->ops->stop(m), 0);
    EXPECT_EQ(m->ops->close(m), 0);
    EXPECT_EQ(m->ops->close(m), 0);

    // After close the same manager can be opened and started again.
    ASSERT_EQ(m->ops->open(m), 0);
    m->ops->set_callback(m, Statuses::on, 2, &st); /* callbacks are set before the workers start */
    ASSERT_GE(m->ops->start(m, 0), 0);
    // The peer connects to the server and then holds the connection open, so release runs while
    // the channel has a live client.
    ChildProcess peer(peer_command("tcp " + port.text() + " hello sleep:5"));
    ASSERT_TRUE(wait_until([&] { return st.has(XSP_CONNECTED); }));
    EXPECT_EQ(m->ops->release(m), 0) << "stopped, destroyed and freed";
    EXPECT_EQ(m->pack, nullptr);
    // Once release has freed the pack, stop, close and send on this manager all return -1.
    EXPECT_EQ(m->ops->stop(m), -1) << "nothing left to stop";
    EXPECT_EQ(m->ops->close(m), -1);
    EXPECT_EQ(m->ops->send(m, 0, "x", 1), -1);
}

} // namespace
