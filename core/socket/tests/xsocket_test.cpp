/*
 * Exercises the xsocket layer directly on loopback: init and address preparation by role and cast
 * flags, a TCP stream from listen through accept, data, reset and orderly close, datagrams sent
 * under each cast, and the descriptor-set helpers. The fixture's make records every socket it
 * creates, so TearDown closes those still open, cleans up those whose init set a type, and deletes
 * each one. server and client keep the order the layer needs: init, create, set_options, then
 * set_addresses, bind and listen for a server, while tests call connect themselves.
 */
#include "net_support.h"
#include "under_wine.h"
#include "wait_until.h"
#include "xsocket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class XSock : public testing::Test {
protected:
    // Starts each socket with no handle (-1) and registers it for TearDown; made_ has room for
    // eight, so a test may make at most eight sockets.
    xsocket *make(unsigned char flags)
    {
        xsocket *x = nullptr;
        EXPECT_EQ(new_xsocket(&x), 0);
        x->flags = flags;
        x->sock = -1;
        made_[n_++] = x;
        return x;
    }
    void TearDown() override
    {
        for (int i = 0; i < n_; i++) {
            // Tests that close a socket by hand, or plant a fake handle, reset sock to -1 so it is
            // not closed here a second time.
            if (made_[i]->sock >= 0)
                made_[i]->ops->close(made_[i]);
            // type stays 0 unless init got as far as choosing a protocol (1 for TCP, 2 for UDP
            // below), so cleanup runs only for those sockets.
            if (made_[i]->type != 0)
                made_[i]->ops->cleanup(made_[i]);
            delete_xsocket(&made_[i]);
        }
    }
    /* A TCP server socket listening on an ephemeral loopback port. */
    xsocket *server(unsigned char mode, uint16_t *port)
    {
        xsocket *x = make(XS_SERVER | XS_TCP | XS_UNICAST);
        // 1024 is the lowest local port set_addresses accepts for a unicast server; the real port
        // is zeroed after set_addresses and before bind, so the system picks a free one.
        x->local_port = 1024;
        x->local_address = inet_addr("127.0.0.1");
        x->backlog = 5;
        EXPECT_EQ(x->ops->init(x), 0);
        EXPECT_GE(x->ops->create(x), 0);
        EXPECT_EQ(x->ops->set_options(x, mode), 0);
        EXPECT_EQ(x->ops->set_addresses(x), 0);
        x->primary.sin_port = 0; /* any free port */
        EXPECT_EQ(x->ops->bind(x), 0);
        EXPECT_EQ(x->ops->listen(x), 0);
        *port = port_of(static_cast<SOCKET>(x->sock));
        return x;
    }
    xsocket *client(uint16_t port, unsigned char mode)
    {
        xsocket *x = make(XS_CLIENT | XS_TCP | XS_UNICAST);
        // mode 0 gives a non-blocking socket whose connect finishes in wait_connected; mode 1
        // makes connect block and report the result itself.
        x->remote_port = port;
        x->remote_address = inet_addr("127.0.0.1");
        EXPECT_EQ(x->ops->init(x), 0);
        EXPECT_GE(x->ops->create(x), 0);
        EXPECT_EQ(x->ops->set_options(x, mode), 0);
        return x;
    }
    xsocket *made_[8] = {};
    int n_ = 0;
};

TEST_F(XSock, InitTypesAndRefusal)
{
    // With neither TCP nor UDP set, init fails before starting the socket library, which the
    // failing WSACleanup that follows confirms.
    xsocket *none = make(XS_CLIENT | XS_UNICAST);
    EXPECT_EQ(none->ops->init(none), -1);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "no protocol: the socket library was not started";
    // Both protocol bits set: init succeeds and picks TCP (type 1), with ttl defaulting to 1.
    xsocket *both = make(XS_CLIENT | XS_TCP | XS_UDP);
    EXPECT_EQ(both->ops->init(both), 0);
    EXPECT_EQ(both->type, 1);
    EXPECT_EQ(both->ttl, 1);
    // A UDP server with no local address gets primary bound to any address on its local port,
    // stored in network order.
    xsocket *udp = make(XS_SERVER | XS_UDP);
    udp->local_port = 4000;
    EXPECT_EQ(udp->ops->init(udp), 0);
    EXPECT_EQ(udp->type, 2);
    EXPECT_EQ(ntohs(udp->primary.sin_port), 4000);
    EXPECT_EQ(udp->primary.sin_addr.s_addr, INADDR_ANY);
    EXPECT_EQ(udp->ops->cleanup(nullptr), -1);
}

TEST_F(XSock, AddressPreparationByCast)
{
    // Each row is flags, local port, remote port and the result set_addresses must give: a unicast
    // server's port 1023 is refused and 1024 accepted, both roles or no cast bit are refused, and
    // a multicast server on port 5 passes.
    struct {
        unsigned char flags;
        uint16_t local, remote;
        int result;
    } cases[] = {
        {XS_SERVER | XS_UNICAST, 1023, 0, -1}, {XS_SERVER | XS_UNICAST, 1024, 0, 0},
        {XS_CLIENT | XS_UNICAST, 5, 7, 0},     {XS_SERVER | XS_CLIENT | XS_UNICAST, 2000, 80, -1},
        {XS_SERVER | XS_MULTICAST, 5, 5, 0},   {XS_CLIENT, 5000, 5000, -1},
    };
    for (auto &c : cases) {
        xsocket *x = make(c.flags);
        x->local_port = c.local;
        x->remote_port = c.remote;
        EXPECT_EQ(x->ops->set_addresses(x), c.result) << int(c.flags) << " " << c.local;
    }
    // A multicast client receives on the remote port from any address, while secondary holds the
    // group it sends to.
    xsocket *m = make(XS_CLIENT | XS_MULTICAST);
    m->remote_port = 5000;
    m->remote_address = inet_addr("239.1.2.3");
    ASSERT_EQ(m->ops->set_addresses(m), 0);
    EXPECT_EQ(ntohs(m->primary.sin_port), 5000) << "a multicast client listens on the remote port";
    EXPECT_EQ(m->primary.sin_addr.s_addr, INADDR_ANY);
    EXPECT_EQ(m->secondary.sin_addr.s_addr, inet_addr("239.1.2.3"));
    // set_group copies the group from secondary into the membership request used to join it.
    m->ops->set_group(m);
    EXPECT_EQ(m->membership.imr_multiaddr.s_addr, inet_addr("239.1.2.3"));
    EXPECT_EQ(m->ops->set_local_address(m), -1) << "local port 0 is below 1024";
    EXPECT_EQ(m->ops->set_remote_port(m), 0);
    EXPECT_EQ(m->secondary.sin_addr.s_addr, 0u);
}

TEST_F(XSock, StreamRoundTripCloseAndReset)
{
    uint16_t port = 0;
    xsocket *srv = server(0, &port);
    xsocket *cli = client(port, 0);
    cli->ops->connect(cli);
    ASSERT_EQ(cli->ops->wait_connected(cli, 2000), 0);
    // A fresh set holds only the listener; select finds it ready because the client's connection
    // is waiting, and is_readable reports the own socket as -1 rather than 1.
    srv->ops->reset_set(srv);
    srv->ops->load_read_set(srv);
    ASSERT_EQ(srv->ops->select(srv), 1);
    EXPECT_EQ(srv->ops->is_readable(srv, srv->sock), -1) << "a waiting connection on the listener";
    int conn = -1;
    // The non-blocking accept returns -1 until the connection is queued, so it is polled.
    ASSERT_TRUE(wait_until([&] { return (conn = srv->ops->accept(srv)) >= 0; }));
    EXPECT_STREQ(srv->ops->address_to_text(srv, srv->peer), "127.0.0.1");
    char buf[64];
    EXPECT_EQ(srv->ops->recv(srv, conn, buf, sizeof buf), -1) << "non-blocking without data";
    ASSERT_EQ(cli->ops->send(cli, cli->sock, "ping", 4), 4);
    // The accepted connection must be in the master set and copied into the working set before
    // select; the two-second timeout lets select wait for the ping.
    srv->ops->add_to_set(srv, conn);
    srv->ops->load_read_set(srv);
    srv->select_timeout.tv_sec = 2;
    ASSERT_GE(srv->ops->select(srv), 1);
    EXPECT_EQ(srv->ops->is_readable(srv, conn), 1);
    EXPECT_EQ(srv->ops->recv(srv, conn, buf, sizeof buf), 4);
    closesocket(static_cast<SOCKET>(cli->sock)); /* linger 0 and no shutdown: a reset */
    cli->sock = -1;
    int rc = -1; /* -1 while nothing has arrived */
    ASSERT_TRUE(wait_until([&] { return (rc = srv->ops->recv(srv, conn, buf, sizeof buf)) != -1; }));
    if (under_wine())
        EXPECT_EQ(rc, XS_NOT_CONNECTED) << "Wine closes a lingerless socket with a FIN, not a reset";
    else
        EXPECT_EQ(rc, XS_RESET);
    srv->ops->close_socket(srv, conn);

    xsocket *gentle = client(port, 1);
    gentle->ops->set_stream_options(gentle);
    ASSERT_EQ(gentle->ops->connect(gentle), 0) << "blocking connect";
    ASSERT_TRUE(wait_until([&] { return (conn = srv->ops->accept(srv)) >= 0; }));
    // Shutting down only the sending half makes the peer send a FIN, so recv reports an orderly
    // close (XS_NOT_CONNECTED) rather than the reset seen above.
    shutdown(static_cast<SOCKET>(gentle->sock), SD_SEND);
    ASSERT_TRUE(wait_until([&] { return (rc = srv->ops->recv(srv, conn, buf, sizeof buf)) != -1; }));
    EXPECT_EQ(rc, XS_NOT_CONNECTED) << "closed by the peer";
    srv->ops->close_socket(srv, conn);
}

TEST_F(XSock, ConnectToAClosedPortIsNotConnected)
{
    ReservedTcpPort closed; /* bound, never listening */
    xsocket *cli = client(closed.port(), 0);
    // The non-blocking connect's own result is not checked: the refusal surfaces in
    // wait_connected, while the blocking connect below returns -1 at once.
    cli->ops->connect(cli);
    EXPECT_EQ(cli->ops->wait_connected(cli, 2000), XS_NOT_CONNECTED);
    xsocket *blocking = client(closed.port(), 1);
    EXPECT_EQ(blocking->ops->connect(blocking), -1);
}

TEST_F(XSock, DatagramsByCast)
{
    // The receiver passes set_addresses with port 1024, then binds port 0; getsockname reads the
    // chosen port into where, the destination for every send below.
    xsocket *rx = make(XS_SERVER | XS_UDP | XS_UNICAST);
    rx->local_port = 1024;
    rx->local_address = inet_addr("127.0.0.1");
    ASSERT_EQ(rx->ops->init(rx), 0);
    ASSERT_GE(rx->ops->create(rx), 0);
    ASSERT_EQ(rx->ops->set_options(rx, 0), 0);
    rx->ops->set_addresses(rx);
    rx->primary.sin_port = 0;
    ASSERT_EQ(rx->ops->bind(rx), 0);
    sockaddr_in where;
    int len = sizeof where;
    getsockname(static_cast<SOCKET>(rx->sock), reinterpret_cast<sockaddr *>(&where), &len);

    xsocket *tx = make(XS_SERVER | XS_UDP | XS_MULTICAST);
    ASSERT_EQ(tx->ops->init(tx), 0);
    ASSERT_GE(tx->ops->create(tx), 0);
    ASSERT_EQ(tx->ops->set_options(tx, 0), 0);
    tx->secondary = where; /* stands in for the group on loopback */
    char buf[16];
    sockaddr_in from;
    int n = -1;
    // Under both multicast and broadcast flags send_to must carry all five bytes, the embedded
    // zero included, so it sends by length and not up to a terminator.
    for (unsigned char cast : {XS_MULTICAST, XS_BROADCAST}) {
        tx->flags = static_cast<unsigned char>(XS_SERVER | XS_UDP | cast);
        EXPECT_EQ(tx->ops->send_to(tx, tx->sock, "AB\0CD", 5, where), 5) << "every byte, the zero too: " << int(cast);
        ASSERT_TRUE(wait_until([&] { return (n = rx->ops->recv_from(rx, rx->sock, buf, sizeof buf, &from)) != -1; }));
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string("AB\0CD", 5));
    }
    EXPECT_STREQ(rx->ops->address_to_text(rx, from), "127.0.0.1");
    // Both datagrams have been read, so the queue is empty and the non-blocking recv_from returns
    // -1.
    EXPECT_EQ(rx->ops->recv_from(rx, rx->sock, buf, sizeof buf, &from), -1);

    // send_to returns 0 when the role or cast bit is missing, -1 for a negative length or null
    // data, and the byte count otherwise.
    tx->flags = XS_UDP | XS_UNICAST;
    EXPECT_EQ(tx->ops->send_to(tx, tx->sock, "x", 1, where), 0) << "no role bit: nothing sent";
    tx->flags = XS_SERVER | XS_UDP | XS_UNICAST;
    EXPECT_EQ(tx->ops->send_to(tx, tx->sock, "xyz", 3, where), 3);
    tx->flags = XS_SERVER | XS_UDP;
    EXPECT_EQ(tx->ops->send_to(tx, tx->sock, "x", 1, where), 0) << "no cast bit: nothing sent";
    tx->flags = XS_SERVER | XS_UDP | XS_UNICAST;
    EXPECT_EQ(tx->ops->send_to(tx, tx->sock, "x", -1, where), -1) << "a negative length, as send";
    EXPECT_EQ(tx->ops->send_to(tx, tx->sock, nullptr, 1, where), -1);
    EXPECT_EQ(tx->ops->set_multicast_ttl(tx), 0);
    tx->ttl = 0;
    EXPECT_EQ(tx->ops->set_multicast_ttl(tx), -1);
}

TEST_F(XSock, DescriptorSetToolkit)
{
    xsocket *x = make(XS_SERVER | XS_TCP);
    // Handle 3 is never opened; reset_set puts the own socket into the master set, giving a count
    // of 1.
    x->sock = 3;
    x->ops->reset_set(x);
    EXPECT_EQ(x->master_set.fd_count, 1u);
    // The set stops at 64 entries and a duplicate is not added again: it holds 3 and 100 through
    // 162.
    for (int s = 100; s < 200; s++)
        x->ops->add_to_set(x, s);
    x->ops->add_to_set(x, 100);
    EXPECT_EQ(x->master_set.fd_count, 64u);
    // Removing an absent handle returns 0 as well; removing 100 shifts the later entries down, so
    // 101 moves to index 1 and the order is kept.
    EXPECT_EQ(x->ops->remove_from_set(x, 5000), 0);
    EXPECT_EQ(x->ops->remove_from_set(x, 100), 0);
    EXPECT_EQ(x->master_set.fd_count, 63u);
    EXPECT_EQ(x->master_set.fd_array[1], 101u);
    x->ops->load_read_set(x);
    EXPECT_EQ(x->working_set.fd_count, 63u);
    // With no select, is_readable tests membership of the working set: -1 for the own socket, 1
    // for a member such as 150, 0 for 100, which was removed.
    EXPECT_EQ(x->ops->is_readable(x, 3), -1);
    EXPECT_EQ(x->ops->is_readable(x, 150), 1);
    EXPECT_EQ(x->ops->is_readable(x, 100), 0);
    // Unparsable text yields INADDR_NONE, which is the same value as 255.255.255.255.
    EXPECT_EQ(x->ops->text_to_address(x, "bad"), 0xffffffffu);
    EXPECT_EQ(x->ops->text_to_address(x, "127.0.0.1"), inet_addr("127.0.0.1"));
    EXPECT_NE(x->ops->error_text(x, 2), nullptr);
    x->sock = -1;
}

} // namespace
