/*
 * Exercises the socket pack end to end through its ops table: each test configures a fresh pack,
 * opens it, registers Recorder's three callbacks, starts it, then drives real peers (child
 * processes or plain sockets) and asserts on the events the pack delivers from its own threads.
 * Recorder is the only state shared between those threads and the test thread: every callback
 * appends an Event under its mutex and wakes waiters, and tests read it through wait, snapshot and
 * statuses. Teardown stops a pack the test left started, then destroys and deletes it, so tests
 * that stop by hand clear started first.
 */
#include "child_process.h"
#include "net_support.h"
#include "under_wine.h"
#include "wait_until.h"
#include "xsocketpack.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One delivered callback, copied out of the pack's event so it outlives the call; for status
// events length holds the status code, not a byte count, which is what count_status and statuses
// read.
struct Event {
    int kind; /* 0 recv, 1 recv_from, 2 status */
    int sock;
    int length;
    std::string data;
    // Set when the pack passed no data pointer; checked on a closed client's status event.
    bool data_null;
    // Host-order port of the event's peer address, filled for every kind but only checked on
    // recv_from events.
    uint16_t peer_port;
    int error; /* a status event's socket error on the delivering thread */
};

/* Collects the pack's events from whichever thread delivers them. */
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Event> events;

    // Shared body of the three callbacks: copies the plain fields, takes the thread's last socket
    // error only for status events, and copies payload only for data events with a positive
    // length, so an empty or null payload leaves data empty. Always returns 0 to the pack.
    static int on(int kind, xsocket_event *e, void *user)
    {
        Recorder *r = static_cast<Recorder *>(user);
        Event ev{kind,
                 e->sock,
                 e->length,
                 "",
                 e->data == nullptr,
                 ntohs(e->peer.sin_port),
                 kind == 2 ? WSAGetLastError() : 0};
        if (kind != 2 && e->length > 0)
            ev.data.assign(static_cast<char *>(e->data), static_cast<size_t>(e->length));
        // Append and wake every waiter under the lock; each waiter re-runs its predicate on wake,
        // so notifying all is needed when several conditions are pending.
        std::lock_guard<std::mutex> g(r->m);
        r->events.push_back(ev);
        r->cv.notify_all();
        return 0;
    }
    // Adapters that tag the kind: slot 0 receive, slot 1 receive-from, slot 2 status, matching the
    // indices open_and_start registers.
    static int on_recv(xsocket_event *e, void *u) { return on(0, e, u); }
    static int on_recv_from(xsocket_event *e, void *u) { return on(1, e, u); }
    static int on_status(xsocket_event *e, void *u) { return on(2, e, u); }

    // Blocks until done holds on the recorded events or ms elapse; the predicate runs under the
    // lock so it sees a consistent vector, and a false return means the deadline came first.
    bool wait(const std::function<bool(const std::vector<Event> &)> &done, int ms = 5000)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return done(events); });
    }
    // Copy taken under the lock, so callers can iterate while delivery threads keep appending.
    std::vector<Event> snapshot()
    {
        std::lock_guard<std::mutex> g(m);
        return events;
    }
    // Status codes in delivery order, e.g. {XSP_CONNECTING, XS_NOT_CONNECTED} for a refused
    // blocking client.
    std::vector<int> statuses()
    {
        std::vector<int> out;
        for (const Event &e : snapshot())
            if (e.kind == 2)
                out.push_back(e.length);
        return out;
    }
};

// Counts status events carrying one code; server tests pass 0 and expect one such event per
// accepted peer.
size_t count_status(const std::vector<Event> &ev, int code)
{
    size_t n = 0;
    for (const Event &e : ev)
        n += e.kind == 2 && e.length == code;
    return n;
}

// Concatenates receive payloads in delivery order for one socket, or for every socket when sock is
// negative; recv_from payloads are never included.
std::string bytes_of(const std::vector<Event> &ev, int sock)
{
    std::string out;
    for (const Event &e : ev)
        if (e.kind == 0 && (sock < 0 || e.sock == sock))
            out += e.data;
    return out;
}

class Pack : public testing::Test {
protected:
    // Winsock starts before the pack is created; a failed new_xsocketpack aborts the test before
    // any ops call.
    void SetUp() override
    {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
        ASSERT_EQ(new_xsocketpack(&p), 0);
    }
    // The null checks cover a pack already deleted by the test, which leaves p null.
    void TearDown() override
    {
        if (p != nullptr && p->ops != nullptr) {
            if (started)
                p->ops->stop(p);
            p->ops->destroy(p);
        }
        delete_xsocketpack(&p);
        WSACleanup();
    }
    // Applies a loopback unicast baseline with 1500-byte buckets, then the test's keys; later
    // set_config calls overwrite earlier ones, so test keys win. Return codes are ignored here;
    // ConfigurationKeys checks refusals directly.
    void configure(std::vector<std::pair<const char *, std::string>> keys)
    {
        std::vector<std::pair<const char *, std::string>> defaults = {{"IP", "127.0.0.1"},
                                                                      {"LISTEN", "5"},
                                                                      {"BUCKET_SIZE", "1500"},
                                                                      {"BUCKET_COUNT", "16"},
                                                                      {"CONNECTION_TIMEOUT", "1000"},
                                                                      {"CAST_TYPE", "UNICAST"},
                                                                      {"REMOTE_IP", "127.0.0.1"}};
        for (auto &k : defaults)
            p->ops->set_config(p, k.first, k.second.c_str());
        for (auto &k : keys)
            p->ops->set_config(p, k.first, k.second.c_str());
    }
    // Callbacks are set between open and start; started is set even if start fails so teardown
    // still stops. The mode byte goes straight to start.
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
    // Feeds out-of-range, malformed, overlong and unknown values: 70000 leaves port at 0, 2654x
    // keeps 2654, text fields are cut to their field size, and lower-case yes does not enable
    // console printing while YES does.
    configure({{"PORT", "70000"},
               {"REMOTE_PORT", "2654x"},
               {"SYSTEM_DESC", std::string(100, 'd')},
               {"PROTO_TYPE", "TCPX"},
               {"CAST_TYPE", "MULTICASTING-FOREVER"},
               {"NOT_A_KEY", "1"},
               {"CONSOLE_PRINT", "yes"}});
    EXPECT_EQ(p->port, 0) << "70000 is refused, not wrapped";
    EXPECT_EQ(p->ops->set_config(p, "PORT", "70000"), -1);
    EXPECT_EQ(p->ops->set_config(p, "PORT", "65535"), 0);
    EXPECT_EQ(p->port, 65535);
    EXPECT_EQ(p->remote_port, 2654);
    EXPECT_EQ(std::string(p->desc), std::string(19, 'd')) << "cut to the field's room";
    EXPECT_STREQ(p->proto, "TCP");
    EXPECT_STREQ(p->cast, "MULTICASTING-FO");
    EXPECT_EQ(p->console_print, 0);
    p->ops->set_config(p, "CONSOLE_PRINT", "YES");
    EXPECT_EQ(p->console_print, 1);
    // Open copies the settings into the socket record, turning role, the cut protocol TCP and the
    // cut cast string into flag bits: client, TCP and multicast.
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

// Setting one slot refreshes all three dispatchers but stores only that slot's callback and user
// pointer; slot 3 is out of range and returns -1.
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
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "udp"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    // Lower-case udp sets none of the protocol bits, so start has no socket kind to make.
    EXPECT_EQ(open_and_start(0), XSP_NO_SOCKET);
    EXPECT_EQ(p->sock->flags & (XS_TCP | XS_UDP | XS_RAW), 0);
}

TEST_F(Pack, AnAddressThatDoesNotConvertFailsTheStart)
{
    struct {
        const char *role, *proto, *key;
    } cases[] = {{"CLIENT", "TCP", "REMOTE_IP"},
                 {"SERVER", "TCP", "IP"},
                 {"SERVER", "UDP", "IP"},
                 {"CLIENT", "UDP", "REMOTE_IP"}};
    for (auto &c : cases) {
        configure({{"PROTO_TYPE", c.proto},
                   {"SYSTEM_TYPE", c.role},
                   {"PORT", "40000"},
                   {"REMOTE_PORT", "40001"},
                   {c.key, "999.1.2.3"}});
        EXPECT_EQ(open_and_start(0), XSP_NO_ADDRESSES) << c.role << c.proto;
        EXPECT_EQ(count_status(rec.snapshot(), XSP_CONNECTED), 0) << "never connected";
        EXPECT_EQ(p->sock->sock, -1) << "no socket made";
        // Stop and destroy between cases so the next configure and open act on an unopened pack.
        p->ops->stop(p);
        p->ops->destroy(p);
    }
}

TEST_F(Pack, BadBucketSizesAreRefused)
{
    // Zero, negative, huge and non-numeric sizes each make open fail, and start after a failed
    // open fails too; destroy resets the pack so every round opens afresh.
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
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}, {"IP", "192.0.2.77"}});
    EXPECT_EQ(open_and_start(0), XSP_NO_BIND);
}

TEST_F(Pack, TcpServerServesTwoPeersAndDropsTheOneThatCloses)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    /* Each peer waits for a word from the server, so both connections are
     * open at once however slowly the peers start: a closes first, then b
     * sends again. */
    ChildProcess a(peer_command("tcp " + port.text() + " first recv:2 close"));
    // Waiting for a's accept before launching b fixes the order, so the first status-0 socket is
    // a's.
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 1; }));
    ChildProcess b(peer_command("tcp " + port.text() + " second recv:2 more sleep:0.5 close"));
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 2; }));
    int sa = -1, sb = -1;
    for (const Event &e : rec.snapshot())
        if (e.kind == 2 && e.length == 0)
            (sa < 0 ? sa : sb) = e.sock;
    ASSERT_NE(sa, sb);
    // a sent first and is waiting for two bytes; go lets it close, which must produce exactly one
    // close status, on sa.
    ASSERT_EQ(p->ops->send(p, sa, "go", 2), 2);
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }));
    std::vector<Event> ev = rec.snapshot();
    EXPECT_EQ(bytes_of(ev, sa), "first");
    for (const Event &e : ev)
        if (e.kind == 2 && e.length == XS_NOT_CONNECTED) {
            EXPECT_EQ(e.sock, sa) << "only the closed connection is reported";
        }
    // b receives go, sends more, then closes, so its bytes add up to secondmore.
    ASSERT_EQ(p->ops->send(p, sb, "go", 2), 2);
    ASSERT_TRUE(rec.wait([&](auto &evs) { return bytes_of(evs, sb) == "secondmore"; }))
        << "the other connection keeps being served";
    ASSERT_TRUE(rec.wait([](auto &evs) { return count_status(evs, XS_NOT_CONNECTED) == 2; }));
    void *blk;
    int n;
    // With both peers gone the client list reports X_EMPTY.
    EXPECT_EQ(p->clients->ops->get_top(p->clients, &blk, &n), X_EMPTY) << "both dropped from the list";
}

TEST_F(Pack, ResetPeerGivesMinus9002)
{
    if (under_wine())
        GTEST_SKIP() << "Wine closes a socket with linger 0 with a FIN, not a reset";
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    // A peer that closes with linger 0 sends a reset, which must be reported as XS_RESET rather
    // than an ordinary close.
    ChildProcess a(peer_command("tcp " + port.text() + " sleep:0.2 reset"));
    EXPECT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_RESET) == 1; }));
}

TEST_F(Pack, LargeSendArrivesInBucketSizedEvents)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    // 4000 bytes exceed the 1500-byte bucket, so they arrive in several events (e.g. 1500, 1500,
    // 1000, or smaller if TCP splits them); each must fit a bucket and the joined bytes must
    // follow the peer's pattern, byte i being i mod 251, so a lost or repeated chunk shows at its
    // first wrong byte.
    ChildProcess a(peer_command("tcp " + port.text() + " bytes:4000 sleep:0.5 close"));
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
}

TEST_F(Pack, DisconnectClosesAllClientsWithTwoEvents)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    ChildProcess p1(peer_command("tcp " + port.text() + " recv:1")), p2(peer_command("tcp " + port.text() + " recv:1")),
        p3(peer_command("tcp " + port.text() + " recv:1"));
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 3; }));
    // Counted after all three accepts, so the size check covers only events caused by stop:
    // exactly closing then closed, with no per-connection status.
    size_t before = rec.snapshot().size();
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    std::vector<int> st = rec.statuses();
    std::vector<Event> ev = rec.snapshot();
    ASSERT_EQ(ev.size(), before + 2);
    EXPECT_EQ(ev[before].length, XSP_CLOSING);
    EXPECT_EQ(ev[before + 1].length, XSP_CLOSED);
    for (ChildProcess *peer : {&p1, &p2, &p3})
        EXPECT_NE(peer->rest().find("done"), std::string::npos) << "each peer saw its connection end";
}

/* A hundred connections at once, then a peer that floods while the owner
 * stops: no crash, no hang, every connection reported, stop returns soon. */
TEST_F(Pack, HundredConnectsAndStopWhileAPeerFloods)
{
    ReservedTcpPort port;
    /* With the default backlog of 5 the kernel drops handshakes beyond the
     * queue and the peers retry for seconds; a larger backlog keeps the test
     * about the pack rather than the retry timers. */
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}, {"LISTEN", "128"}});
    ASSERT_GE(open_and_start(0), 0);
    ChildProcess many(peer_command("many " + port.text() + " 100"));
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, 0) == 100; }, 15000))
        << count_status(rec.snapshot(), 0) << " accepted, " << count_status(rec.snapshot(), XS_NOT_CONNECTED)
        << " closed";
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1).size() == 100; }, 15000))
        << "one byte from each connection, served round-robin";
    ChildProcess flood(peer_command("tcp " + port.text() + " bytes:2000000"));
    // Stop runs while the flood is mid-stream; the last two statuses must still be closing then
    // closed, so nothing is delivered after closed.
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1).size() > 10000; }));
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    std::vector<int> st = rec.statuses();
    ASSERT_GE(st.size(), 2u);
    EXPECT_EQ(st[st.size() - 2], XSP_CLOSING);
    EXPECT_EQ(st.back(), XSP_CLOSED);
}

TEST_F(Pack, BlockingClientToAClosedPort)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_PORT", port.text()}});
    // Mode 1 reports the failure before start returns: statuses is read at once, with no wait, and
    // already holds both codes.
    EXPECT_GE(open_and_start(1), 0) << "start still returns the socket handle";
    EXPECT_EQ(rec.statuses(), (std::vector<int>{XSP_CONNECTING, XS_NOT_CONNECTED}));
}

TEST_F(Pack, CallbackClientToAClosedPortEndsItsReceiver)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    // In callback mode the refusal arrives asynchronously, so the test waits up to 3 s for it.
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }, 3000));
    EXPECT_EQ(count_status(rec.snapshot(), XSP_CONNECTED), 0u);
}

/* A connection that was refused, or had no route (a multicast address
 * fails at once, as an unreachable network does), is never reported
 * connected, and its status event leaves the reason on the thread. */
TEST_F(Pack, ACallbackClientThatCannotConnectSaysWhy)
{
    ReservedTcpPort closed;
    struct {
        const char *address;
        std::string port;
        int error;
    } cases[] = {{"127.0.0.1", closed.text(), WSAECONNREFUSED}, {"224.0.0.1", "80", WSAENETUNREACH}};
    for (auto &c : cases) {
        configure(
            {{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_IP", c.address}, {"REMOTE_PORT", c.port}});
        ASSERT_GE(open_and_start(0), 0) << c.address;
        ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }, 5000)) << c.address;
        for (const Event &e : rec.snapshot()) {
            EXPECT_NE(e.length, XSP_CONNECTED) << c.address;
            if (e.kind == 2 && e.length == XS_NOT_CONNECTED) {
                EXPECT_EQ(e.error, c.error) << c.address;
            }
        }
        // Stop, destroy and clear the recorder between cases so the second case sees only its own
        // events; clearing takes the recorder's mutex like every other access.
        p->ops->stop(p);
        p->ops->destroy(p);
        started = false;
        std::lock_guard<std::mutex> g(rec.m);
        rec.events.clear();
    }
}

/* A send larger than the socket's buffers waits for room and delivers every
 * byte; a stop right after a send still delivers what was queued, then an
 * orderly end (no reset). */
TEST_F(Pack, SendsDeliverEveryByteAndACloseIsOrderly)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port.port());
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XSP_CONNECTED) == 1; }));
    int key = -1;
    for (const Event &e : rec.snapshot())
        if (e.kind == 2 && e.length == XSP_CONNECTED)
            key = e.sock;
    // 16 MiB is far past the socket buffers, so send must wait for room while this thread reads;
    // the send therefore runs on its own thread, and -2 marks it unfinished.
    std::string big(16 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<char>(i % 251);
    std::atomic<int> sent{-2};
    std::thread sender([&] { sent = p->ops->send(p, key, big.data(), static_cast<int>(big.size())); });
    std::string got;
    char buf[65536];
    while (got.size() < big.size()) {
        const int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    sender.join();
    EXPECT_EQ(sent.load(), static_cast<int>(big.size()));
    EXPECT_TRUE(got == big) << got.size() << " bytes of " << big.size();

    // Stop right after this send must still flush the queued 1,000,000 bytes and then close in
    // order, seen as recv returning 0 once they are all read.
    ASSERT_EQ(p->ops->send(p, key, big.data(), 1000000), 1000000) << "the kernel's buffers take it";
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    got.clear();
    int n = 0;
    while ((n = recv(c, buf, sizeof buf, 0)) > 0)
        got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0) << "an orderly end, not a reset";
    EXPECT_EQ(got.size(), 1000000u);
    closesocket(c);
}

/* A datagram of any size arrives whole, in one event. */
TEST_F(Pack, ALargeDatagramArrivesWhole)
{
    HeldUdpPort own;
    configure({{"PROTO_TYPE", "UDP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", own.text()}});
    // The port is let go only just before open and start, so the pack can bind it.
    own.release();
    ASSERT_GE(open_and_start(0), 0);
    u_short from = 0;
    SOCKET tx = bound_socket(SOCK_DGRAM, &from);
    // 65507 is the largest UDP payload over IPv4 (65535 less 20-byte IP and 8-byte UDP headers),
    // far past the bucket size; the last byte differs so truncation shows.
    std::string datagram(65507, 'd');
    datagram[65506] = 'E';
    sockaddr_in to = loopback(own.port());
    ASSERT_EQ(
        sendto(tx, datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
        65507);
    ASSERT_TRUE(rec.wait([](auto &ev) { return !ev.empty() && ev.back().kind == 1; }));
    const std::vector<Event> ev = rec.snapshot();
    EXPECT_EQ(ev.back().length, 65507);
    EXPECT_TRUE(ev.back().data == datagram);
    closesocket(tx);
}

#ifndef _WIN32
/* The listen queue is as long as configured, past the record's one byte. */
TEST_F(Pack, TheListenQueueIsAsLongAsConfigured)
{
    ReservedTcpPort port;
    // 4096 does not fit the one-byte backlog field; a queue length of at least 128 shows it was
    // not cut to a byte, and the kernel may cap it at its own limit, so the check is a lower
    // bound.
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}, {"LISTEN", "4096"}});
    ASSERT_GE(open_and_start(0), 0);
    FILE *ss = popen(("ss -Hltn 'sport = :" + port.text() + "'").c_str(), "r");
    ASSERT_NE(ss, nullptr);
    char state[32] = "";
    int recv_q = -1, send_q = -1;
    ASSERT_EQ(fscanf(ss, "%31s %d %d", state, &recv_q, &send_q), 3);
    pclose(ss);
    EXPECT_GE(send_q, 128) << "ss gives a listener's queue length as its Send-Q";
}
#endif

TEST_F(Pack, CallbackClientTalksToAPythonServer)
{
    ChildProcess srv(peer_command("listen hello sleep:0.3 recv:4 close"));
    // The peer prints its listening port first, then later what it received.
    const std::string listening = srv.line();
    ASSERT_NE(listening, "");
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "CLIENT"}, {"REMOTE_PORT", listening}});
    int h = open_and_start(0);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1) == "hello"; }));
    // The handle start returned is the key send uses for this client's connection.
    EXPECT_EQ(p->ops->send(p, h, "pong", 4), 4);
    ASSERT_TRUE(rec.wait([](auto &ev) { return count_status(ev, XS_NOT_CONNECTED) == 1; }));
    for (const Event &e : rec.snapshot())
        if (e.kind == 2 && e.length == XS_NOT_CONNECTED) {
            EXPECT_TRUE(e.data_null) << "a closed client's event has no data";
        }
    EXPECT_EQ(srv.line(), "pong");
    EXPECT_EQ(rec.statuses().front(), XSP_CONNECTING);
}

TEST_F(Pack, UdpServerTellsSendersApart)
{
    HeldUdpPort port;
    configure({{"PROTO_TYPE", "UDP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    port.release();
    ASSERT_GE(open_and_start(0), 0);
    ChildProcess a(peer_command("udp " + port.text() + " from-a"));
    ChildProcess b(peer_command("udp " + port.text() + " from-b"));
    // Each sender prints its own source port; every recv_from event's peer port must match the
    // sender whose text it carries.
    const std::string la = a.line(), lb = b.line();
    ASSERT_NE(la, "");
    ASSERT_NE(lb, "");
    ASSERT_TRUE(rec.wait([](auto &ev) {
        size_t n = 0;
        for (const Event &e : ev)
            n += e.kind == 1;
        return n == 2;
    }));
    for (const Event &e : rec.snapshot())
        if (e.kind == 1) {
            EXPECT_EQ(e.peer_port, atoi((e.data == "from-a" ? la : lb).c_str())) << e.data;
        }
}

} // namespace

namespace {

/* A receive callback that stays inside the pack's delivery: for a fixed
 * time, or until the test lets it go. */
struct SlowCallback {
    // Fixed delay in ms; when 0, the callback instead polls release.
    int sleep_ms = 0;
    std::atomic<bool> release{false};
    // Counters read by the test thread while the callback runs on a pack thread.
    std::atomic<int> entered{0};
    std::atomic<int> returned{0};
    static int on_recv(xsocket_event *, void *user)
    {
        SlowCallback *s = static_cast<SlowCallback *>(user);
        s->entered++;
        if (s->sleep_ms > 0)
            Sleep(static_cast<DWORD>(s->sleep_ms));
        // 1 ms steps, at most 60000 of them, so an unreleased callback still returns after about a
        // minute.
        for (int i = 0; i < 60000 && s->sleep_ms == 0 && !s->release; i++)
            Sleep(1);
        s->returned++;
        return 0;
    }
};

/* A callback longer than the stop handshake (about 1.2 s): stop gives up on
 * the acknowledgement but still waits for the worker's end before anything
 * is released, and the late acknowledgement does not pass for the next
 * start, which then serves a real peer. */
TEST_F(Pack, StopOutwaitsASlowCallbackAndARestartServesAPeer)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_EQ(p->ops->open(p), 0);
    SlowCallback slow;
    // 2500 ms outlasts stop's handshake but not its wait for the worker.
    slow.sleep_ms = 2500;
    p->ops->set_callback(p, SlowCallback::on_recv, 0, &slow);
    p->ops->set_callback(p, Recorder::on_status, 2, &rec);
    ASSERT_GE(p->ops->start(p, 0), 0);
    started = true;
    ChildProcess a(peer_command("tcp " + port.text() + " hello sleep:5"));
    ASSERT_TRUE(wait_until([&] { return slow.entered == 1; }));
    EXPECT_EQ(p->ops->stop(p), 0);
    EXPECT_EQ(slow.returned, 1) << "stop returned while the worker was still inside the callback";
    // alive at 0 means no worker is left; read atomically because the pack's threads share it.
    EXPECT_EQ(__atomic_load_n(&p->alive, __ATOMIC_ACQUIRE), 0);

    // Swap the receive slot to the recorder before restarting so the second peer's bytes are
    // recorded.
    p->ops->set_callback(p, Recorder::on_recv, 0, &rec);
    ASSERT_GE(p->ops->start(p, 0), 0) << "the same pack starts again";
    ChildProcess b(peer_command("tcp " + port.text() + " again sleep:5"));
    EXPECT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1) == "again"; }));
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    EXPECT_EQ(p->ops->destroy(p), 0);
}

/* A worker that does not end within the stop's grace keeps everything it
 * reaches: stop and destroy refuse, and once it has gone destroy works. */
TEST_F(Pack, AWorkerThatOutlivesTheStopKeepsThePackAllocated)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_EQ(p->ops->open(p), 0);
    SlowCallback stuck;
    p->ops->set_callback(p, SlowCallback::on_recv, 0, &stuck);
    ASSERT_GE(p->ops->start(p, 0), 0);
    started = true;
    ChildProcess a(peer_command("tcp " + port.text() + " hello sleep:30"));
    ASSERT_TRUE(wait_until([&] { return stuck.entered == 1; }));
    // With no delay and no release the callback stays in far past stop's grace, so stop and
    // destroy both return -1 and leave the buffer and socket allocated.
    EXPECT_EQ(p->ops->stop(p), -1);
    EXPECT_EQ(p->ops->destroy(p), -1);
    EXPECT_NE(p->buffer, nullptr) << "the worker's buffer stays";
    EXPECT_NE(p->sock, nullptr);
    // Releasing lets the worker return; once alive reaches 0, stop and destroy succeed.
    stuck.release = true;
    ASSERT_TRUE(wait_until([&] { return __atomic_load_n(&p->alive, __ATOMIC_ACQUIRE) == 0; }));
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    EXPECT_EQ(p->ops->destroy(p), 0);
}

/* Second opens and starts are refused, second stops and destroys do nothing
 * harmful, and deleting a running pack stops its workers first. */
TEST_F(Pack, RepeatedCallsAndDeleteWhileRunning)
{
    ReservedTcpPort port;
    configure({{"PROTO_TYPE", "TCP"}, {"SYSTEM_TYPE", "SERVER"}, {"PORT", port.text()}});
    ASSERT_GE(open_and_start(0), 0);
    EXPECT_EQ(p->ops->open(p), -1) << "opened already";
    EXPECT_EQ(p->ops->start(p, 0), -1) << "started already";
    ChildProcess a(peer_command("tcp " + port.text() + " hello sleep:5"));
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1) == "hello"; }));
    EXPECT_EQ(p->ops->stop(p), 0);
    // Repeated stop and destroy return 0 rather than failing.
    EXPECT_EQ(p->ops->stop(p), 0);
    started = false;
    EXPECT_EQ(p->ops->destroy(p), 0);
    EXPECT_EQ(p->ops->destroy(p), 0);
    EXPECT_EQ(p->ops->send(p, 0, "x", 1), -1) << "nothing to send on";

    // The destroyed pack opens and starts again; the recorder still holds the first run's events,
    // hence helloagain.
    ASSERT_GE(open_and_start(0), 0);
    ChildProcess b(peer_command("tcp " + port.text() + " again sleep:5"));
    ASSERT_TRUE(rec.wait([](auto &ev) { return bytes_of(ev, -1) == "helloagain"; }));
    started = false;
    // delete_xsocketpack stops and destroys the running pack itself and nulls p, leaving teardown
    // nothing to do.
    EXPECT_EQ(delete_xsocketpack(&p), 0) << "stopped and destroyed, then freed";
    EXPECT_EQ(p, nullptr);
}

} // namespace
