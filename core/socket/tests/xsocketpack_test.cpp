#include "xsocketpack.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Event {
    int kind; /* 0 recv, 1 recv_from, 2 status */
    int sock;
    int length;
    std::string data;
    bool data_null;
    uint16_t peer_port;
};

/* Collects the pack's events from whichever thread delivers them. */
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Event> events;

    static int on(int kind, xsocket_event *e, void *user)
    {
        Recorder *r = static_cast<Recorder *>(user);
        Event ev{kind, e->sock, e->length, "", e->data == nullptr, ntohs(e->peer.sin_port)};
        if (kind != 2 && e->length > 0)
            ev.data.assign(static_cast<char *>(e->data), static_cast<size_t>(e->length));
        std::lock_guard<std::mutex> g(r->m);
        r->events.push_back(ev);
        r->cv.notify_all();
        return 0;
    }
    static int on_recv(xsocket_event *e, void *u) { return on(0, e, u); }
    static int on_recv_from(xsocket_event *e, void *u) { return on(1, e, u); }
    static int on_status(xsocket_event *e, void *u) { return on(2, e, u); }

    bool wait(const std::function<bool(const std::vector<Event> &)> &done, int ms = 5000)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return done(events); });
    }
    std::vector<Event> snapshot()
    {
        std::lock_guard<std::mutex> g(m);
        return events;
    }
    std::vector<int> statuses()
    {
        std::vector<int> out;
        for (const Event &e : snapshot())
            if (e.kind == 2)
                out.push_back(e.length);
        return out;
    }
};

size_t count_status(const std::vector<Event> &ev, int code)
{
    size_t n = 0;
    for (const Event &e : ev)
        n += e.kind == 2 && e.length == code;
    return n;
}

std::string bytes_of(const std::vector<Event> &ev, int sock)
{
    std::string out;
    for (const Event &e : ev)
        if (e.kind == 0 && (sock < 0 || e.sock == sock))
            out += e.data;
    return out;
}

uint16_t free_port(int type)
{
    SOCKET s = socket(AF_INET, type, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

FILE *peer(const std::string &args)
{
    std::string cmd = "python3 " TV_SOURCE "/tools/peer.py " + args;
    return popen(cmd.c_str(), "r");
}

class Pack : public testing::Test {
protected:
    void SetUp() override
    {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
        ASSERT_EQ(new_xsocketpack(&p), 0);
    }
    void TearDown() override
    {
        if (started)
            p->ops->stop(p);
        p->ops->destroy(p);
        delete_xsocketpack(&p);
        WSACleanup();
    }
    void configure(std::vector<std::pair<const char *, std::string>> keys)
    {
        std::vector<std::pair<const char *, std::string>> defaults = {
            {"IP", "127.0.0.1"}, {"LISTEN", "5"}, {"BUCKET_SIZE", "1500"}, {"BUCKET_COUNT", "16"},
            {"CONNECTION_TIMEOUT", "1000"}, {"CAST_TYPE", "UNICAST"}, {"REMOTE_IP", "127.0.0.1"}};
        for (auto &k : defaults)
            p->ops->set_config(p, k.first, k.second.c_str());
        for (auto &k : keys)
            p->ops->set_config(p, k.first, k.second.c_str());
    }
    int open_and_start(unsigned char mode)
    {
        EXPECT_EQ(p->ops->open(p), 0);
        p->ops->set_callback(p, Recorder::on_recv, 0, &rec);
        p->ops->set_callback(p, Recorder::on_recv_from, 1, &rec);
        p->ops->set_callback(p, Recorder::on_status, 2, &rec);
        int rc = p->ops->start(p, mode);
        started = true;
        return rc;
    }
    xsocketpack *p = nullptr;
    Recorder rec;
    bool started = false;
};

TEST_F(Pack, ConfigurationKeys)
{
    configure({{"PORT", "70000"},
               {"REMOTE_PORT", "2654x"},
               {"SYSTEM_DESC", std::string(100, 'd')},
               {"PROTO_TYPE", "TCPX"},
               {"CAST_TYPE", "MULTICASTING-FOREVER"},
               {"NOT_A_KEY", "1"},
               {"CONSOLE_PRINT", "yes"}});
    EXPECT_EQ(p->port, 4464);
    EXPECT_EQ(p->remote_port, 2654);
    EXPECT_EQ(std::string(p->desc), std::string(19, 'd')) << "cut to the field's room";
    EXPECT_STREQ(p->proto, "TCP");
    EXPECT_STREQ(p->cast, "MULTICASTING-FO");
    EXPECT_EQ(p->console_print, 0);
    p->ops->set_config(p, "CONSOLE_PRINT", "YES");
    EXPECT_EQ(p->console_print, 1);
    p->ops->set_config(p, "SYSTEM_TYPE", "CLIENT");
    p->ops->set_config(p, "REMOTE_IP", "not.an.address");
    ASSERT_EQ(p->ops->open(p), 0);
    EXPECT_EQ(p->sock->flags, XS_CLIENT | XS_TCP | XS_MULTICAST);
    EXPECT_EQ(p->sock->remote_address, 0xffffffffu) << "an unconvertible address becomes all ones";
    EXPECT_EQ(p->sock->remote_port, 2654);
    EXPECT_EQ(p->sock->bucket_size, 1500);
    EXPECT_NE(p->ops->msleep, nullptr);
    EXPECT_EQ(p->ops->empty39, nullptr);
}

TEST_F(Pack, SetCallbackRefreshesAllDispatchers)
{
    EXPECT_EQ(p->ops->set_callback(p, Recorder::on_recv_from, 1, &rec), 0);
    EXPECT_EQ(p->dispatchers[0], p->ops->dispatch_recv);
    EXPECT_EQ(p->dispatchers[1], p->ops->dispatch_recv_from);
    EXPECT_EQ(p->dispatchers[2], p->ops->dispatch_status);
    EXPECT_EQ(p->callbacks[0], nullptr);
    EXPECT_EQ(p->users[1], &rec);
    EXPECT_EQ(p->ops->set_callback(p, Recorder::on_recv, 3, &rec), -1);
    EXPECT_EQ(p->ops->spare1(p), 0);
    EXPECT_EQ(p->ops->spare2(nullptr), -1);
    EXPECT_EQ(p->ops->destroy(nullptr), -1);
}

TEST_F(Pack, LowerCaseProtocolFailsToStart)
{
    configure({{"PROTO_TYPE", "udp"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", "3000"}});
    EXPECT_EQ(open_and_start(0), XSP_NO_SOCKET);
    EXPECT_EQ(p->sock->flags & (XS_TCP | XS_UDP | XS_RAW), 0);
}

TEST_F(Pack, BadBucketSizesAreRefused)
{
    for (const char *size : {"0", "-5", "2000000000", "junk"}) {
        p->ops->set_config(p, "BUCKET_SIZE", size);
        p->ops->set_config(p, "PROTO_TYPE", "TCP");
        EXPECT_EQ(p->ops->open(p), -1) << size;
        EXPECT_EQ(p->ops->start(p, 0), -1) << size;
        p->ops->destroy(p);
    }
}

TEST_F(Pack, UdpServerOnPort80IsRefused)
{
    configure({{"PROTO_TYPE", "UDP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", "80"}});
    EXPECT_EQ(open_and_start(2), XSP_NO_ADDRESSES);
}

TEST_F(Pack, TcpServerWithAnAbsentAddressCannotBind)
{
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", "3001"}, {"IP", "192.0.2.77"}});
    EXPECT_EQ(open_and_start(0), XSP_NO_BIND);
}

TEST_F(Pack, TcpServerServesTwoPeersAndDropsTheOneThatCloses)
{
    uint16_t port = free_port(SOCK_STREAM);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", std::to_string(port)}});
    ASSERT_GE(open_and_start(0), 0);
    /* Each peer waits for a word from the server, so both connections are
     * open at once however slowly the peers start: a closes first, then b
     * sends again. */
    FILE *a = peer("tcp " + std::to_string(port) + " first recv:2 close");
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 1; }));
    FILE *b = peer("tcp " + std::to_string(port) + " second recv:2 more sleep:0.5 close");
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 2; }));
    int sa = -1, sb = -1;
    for (const Event &e : rec.snapshot())
        if (e.kind == 2 && e.length == 0)
            (sa < 0 ? sa : sb) = e.sock;
    ASSERT_NE(sa, sb);
    ASSERT_EQ(p->ops->send(p, sa, "go", 2), 2);
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }));
    std::vector<Event> ev = rec.snapshot();
    EXPECT_EQ(bytes_of(ev, sa), "first");
    for (const Event &e : ev)
        if (e.kind == 2 && e.length == XS_NOT_CONNECTED) {
            EXPECT_EQ(e.sock, sa) << "only the closed connection is reported";
        }
    ASSERT_EQ(p->ops->send(p, sb, "go", 2), 2);
    ASSERT_TRUE(rec.wait([&](auto &evs) { return bytes_of(evs, sb) == "secondmore"; }))
        << "the other connection keeps being served";
    ASSERT_TRUE(rec.wait([](auto &evs) { return count_status(evs, XS_NOT_CONNECTED) == 2; }));
    pclose(a);
    pclose(b);
    void *blk;
    int n;
    EXPECT_EQ(p->clients->ops->get_top(p->clients, &blk, &n), X_EMPTY) << "both dropped from the list";
}

TEST_F(Pack, ResetPeerGivesMinus9002)
{
    uint16_t port = free_port(SOCK_STREAM);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", std::to_string(port)}});
    ASSERT_GE(open_and_start(0), 0);
    FILE *a = peer("tcp " + std::to_string(port) + " sleep:0.2 reset");
    EXPECT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_RESET) == 1; }));
    pclose(a);
}

TEST_F(Pack, LargeSendArrivesInBucketSizedEvents)
{
    uint16_t port = free_port(SOCK_STREAM);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", std::to_string(port)}});
    ASSERT_GE(open_and_start(0), 0);
    FILE *a = peer("tcp " + std::to_string(port) + " bytes:4000 sleep:0.5 close");
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1).size() >= 4000; }));
    std::string all;
    for (const Event &e : rec.snapshot())
        if (e.kind == 0) {
            EXPECT_LE(e.length, 1500);
            all += e.data;
        }
    ASSERT_EQ(all.size(), 4000u);
    for (size_t i = 0; i < all.size(); i++)
        ASSERT_EQ(static_cast<unsigned char>(all[i]), i % 251) << "byte " << i;
    pclose(a);
}

TEST_F(Pack, DisconnectClosesAllClientsWithTwoEvents)
{
    uint16_t port = free_port(SOCK_STREAM);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", std::to_string(port)}});
    ASSERT_GE(open_and_start(0), 0);
    FILE *peers[3];
    for (FILE *&f : peers)
        f = peer("tcp " + std::to_string(port) + " recv:1");
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 3; }));
    size_t before = rec.snapshot().size();
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    std::vector<int> st = rec.statuses();
    std::vector<Event> ev = rec.snapshot();
    ASSERT_EQ(ev.size(), before + 2);
    EXPECT_EQ(ev[before].length, XSP_CLOSING);
    EXPECT_EQ(ev[before + 1].length, XSP_CLOSED);
    for (FILE *f : peers) {
        char line[64] = "";
        EXPECT_NE(fgets(line, sizeof line, f), nullptr);
        pclose(f);
    }
}

/* A hundred connections at once, then a peer that floods while the owner
 * stops: no crash, no hang, every connection reported, stop returns soon. */
TEST_F(Pack, HundredConnectsAndStopWhileAPeerFloods)
{
    uint16_t port = free_port(SOCK_STREAM);
    /* With the default backlog of 5 the kernel drops handshakes beyond the
     * queue and the peers retry for seconds; a larger backlog keeps the test
     * about the pack rather than the retry timers. */
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", std::to_string(port)}, {"LISTEN", "128"}});
    ASSERT_GE(open_and_start(0), 0);
    FILE *many = peer("many " + std::to_string(port) + " 100");
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 100; }, 15000))
        << count_status(rec.snapshot(), 0) << " accepted, " << count_status(rec.snapshot(), XS_NOT_CONNECTED)
        << " closed";
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1).size() == 100; }, 15000))
        << "one byte from each connection, served round-robin";
    FILE *flood = peer("tcp " + std::to_string(port) + " bytes:2000000");
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1).size() > 10000; }));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3000));
    std::vector<int> st = rec.statuses();
    ASSERT_GE(st.size(), 2u);
    EXPECT_EQ(st[st.size() - 2], XSP_CLOSING);
    EXPECT_EQ(st.back(), XSP_CLOSED);
    pclose(many);
    pclose(flood);
}

TEST_F(Pack, BlockingClientToAClosedPort)
{
    uint16_t port = free_port(SOCK_STREAM);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_PORT", std::to_string(port)}});
    EXPECT_GE(open_and_start(1), 0) << "start still returns the socket handle";
    EXPECT_EQ(rec.statuses(), (std::vector<int>{XSP_CONNECTING, XS_NOT_CONNECTED}));
}

TEST_F(Pack, CallbackClientToAClosedPortEndsItsReceiver)
{
    uint16_t port = free_port(SOCK_STREAM);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_PORT", std::to_string(port)}});
    ASSERT_GE(open_and_start(0), 0);
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }, 3000));
    EXPECT_EQ(count_status(rec.snapshot(), XSP_CONNECTED), 0u);
}

TEST_F(Pack, CallbackClientTalksToAPythonServer)
{
    FILE *srv = peer("listen hello sleep:0.3 recv:4 close");
    char line[32];
    ASSERT_NE(fgets(line, sizeof line, srv), nullptr);
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_PORT", std::to_string(atoi(line))}});
    int h = open_and_start(0);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1) == "hello"; }));
    EXPECT_EQ(p->ops->send(p, h, "pong", 4), 4);
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }));
    for (const Event &e : rec.snapshot())
        if (e.kind == 2 && e.length == XS_NOT_CONNECTED) {
            EXPECT_TRUE(e.data_null) << "a closed client's event has no data";
        }
    ASSERT_NE(fgets(line, sizeof line, srv), nullptr);
    EXPECT_STREQ(line, "pong\n");
    pclose(srv);
    EXPECT_EQ(rec.statuses().front(), XSP_CONNECTING);
}

TEST_F(Pack, UdpServerTellsSendersApart)
{
    uint16_t port = free_port(SOCK_DGRAM);
    configure({{"PROTO_TYPE", "UDP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", std::to_string(port)}});
    ASSERT_GE(open_and_start(0), 0);
    FILE *a = peer("udp " + std::to_string(port) + " from-a");
    FILE *b = peer("udp " + std::to_string(port) + " from-b");
    char la[16], lb[16];
    ASSERT_NE(fgets(la, sizeof la, a), nullptr);
    ASSERT_NE(fgets(lb, sizeof lb, b), nullptr);
    ASSERT_TRUE(rec.wait([](auto &ev) {
        size_t n = 0;
        for (const Event &e : ev)
            n += e.kind == 1;
        return n == 2;
    }));
    for (const Event &e : rec.snapshot())
        if (e.kind == 1) {
            EXPECT_EQ(e.peer_port, atoi(e.data == "from-a" ? la : lb)) << e.data;
        }
    pclose(a);
    pclose(b);
}

} // namespace
