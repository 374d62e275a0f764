/* cSocket all the way down to the socket pack, against Python peers. */
#include "child_process.h"
#include "facade.h"
#include "net_support.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// One record per callback; kind decides which of the fields are filled, and the others stay empty
// or zero.
struct Event {
    char kind; /* 'r' receive, 'f' receive-from, 's' status */
    int sock;
    std::string data, ip;
    int port;
    int status;
    void *user;
};

/* Events from whichever thread reports them, through the registered
 * functions or a derived class's event methods. */
struct Events {
    std::mutex mu;
    std::vector<Event> all;
    void add(Event e)
    {
        std::lock_guard<std::mutex> g(mu);
        all.push_back(e);
    }
    std::vector<Event> copy()
    {
        std::lock_guard<std::mutex> g(mu);
        return all;
    }
    // A status is compared only for 's' events, and an empty data argument matches any data.
    bool has(char kind, int status = 0, const std::string &data = "")
    {
        // Searching a copy keeps the mutex held only for the copy, not while the callbacks add
        // events.
        for (const Event &e : copy())
            if (e.kind == kind && (kind != 's' || e.status == status) && (data.empty() || e.data == data))
                return true;
        return false;
    }
    static int on_recv(int s, char *d, int n, void *u)
    {
        // The user pointer is recorded so the test can check that it arrives unchanged.
        static_cast<Events *>(u)->add({'r', s, std::string(d, static_cast<size_t>(n)), "", 0, 0, u});
        return 0;
    }
    static int on_recv_from(int s, char *d, int n, char *ip, short port, void *u)
    {
        static_cast<Events *>(u)->add(
            {'f', s, std::string(d, static_cast<size_t>(n)), ip, static_cast<unsigned short>(port), 0, u});
        return 0;
    }
    static int on_status(int s, char *ip, int port, int status, void *u)
    {
        static_cast<Events *>(u)->add({'s', s, "", ip, port, status, u});
        return 0;
    }
};

// Open takes non-const char pointers; the pointer lives only as long as s.
char *text(std::string &s) { return &s[0]; }

/* Open with texts, as a program types them; the handle or a start code. */
int open_socket(cSocket &s, const std::string &ip, const std::string &port, const char *role, const char *proto)
{
    // These are copies, because Open may be handed only writable texts.
    std::string a = ip, p = port, r = role, t = proto, c = "UNICAST";
    return s.Open(text(a), text(p), text(r), text(t), text(c), 0);
}

class Socket : public testing::Test {
protected:
    void TearDown() override
    {
        // Close and Destroy are repeated here even when a test has already called them, so a
        // failing assertion still leaves no channel open.
        s.Close();
        s.Destroy();
    }
    int open(const std::string &ip, const std::string &port, const char *role, const char *proto)
    {
        return open_socket(s, ip, port, role, proto);
    }
    cSocket s;
    Events ev; /* outlives TearDown's Close, which still reports to it */
};

TEST_F(Socket, TcpServerTalksToAPythonClientAndCloseReportsBeforeItReturns)
{
    ASSERT_EQ(s.Create(), 0);
    s.SetCBRecv(Events::on_recv, &ev);
    s.SetCBConnStatus(Events::on_status, &ev);
    ReservedTcpPort port;
    ASSERT_GE(open("127.0.0.1", port.text(), "SERVER", "TCP"), 0);
    // The peer's first line is the port it connected from; a later line is what it received.
    ChildProcess peer(peer_command("tcp " + port.text() + " port hello recv:4 sleep:5"));
    const int client_port = atoi(peer.line().c_str());
    ASSERT_TRUE(wait_until([&] { return ev.has('s', 0) && ev.has('r', 0, "hello"); }));
    int conn = -1;
    for (const Event &e : ev.copy()) {
        // Every event carries the user pointer given at registration.
        EXPECT_EQ(e.user, &ev);
        if (e.kind == 's' && e.status == XSP_CONNECTED) {
            conn = e.sock;
            EXPECT_EQ(e.port, client_port) << "the client's port, host order";
            EXPECT_EQ(e.ip, "127.0.0.1");
        }
        if (e.kind == 'r') {
            // This check relies on the connection's status event being recorded before its data,
            // so conn is already set.
            EXPECT_EQ(e.sock, conn) << "the data come on the connection reported";
        }
    }
    std::string back = "back";
    EXPECT_EQ(s.Send(conn, text(back), 4), 4);
    EXPECT_EQ(peer.line(), "back");
    EXPECT_EQ(s.Close(), 0);
    std::vector<Event> after = ev.copy();
    ASSERT_GE(after.size(), 2u);
    // Close reports closing and then closed before it returns, so both events are already at the
    // end of the list.
    EXPECT_EQ(after[after.size() - 2].status, XSP_CLOSING);
    EXPECT_EQ(after.back().status, XSP_CLOSED);
}

TEST_F(Socket, UdpServerReportsTheSendersAddressAndPort)
{
    ASSERT_EQ(s.Create(), 0);
    s.SetCBRecvFrom(Events::on_recv_from, &ev);
    HeldUdpPort port;
    // The held port is released so the server under test can bind it.
    port.release();
    ASSERT_GE(open("127.0.0.1", port.text(), "SERVER", "UDP"), 0);
    ChildProcess peer(peer_command("udp " + port.text() + " dgram"));
    const int sender = atoi(peer.line().c_str());
    ASSERT_TRUE(wait_until([&] { return ev.has('f', 0, "dgram"); }));
    // Only the receive-from function is registered, so the first event is the datagram.
    const Event e = ev.copy().front();
    EXPECT_EQ(e.ip, "127.0.0.1");
    EXPECT_EQ(e.port, sender);
}

TEST_F(Socket, TcpClientGetsItsHandleAtOnceAndTheOutcomeAfterwards)
{
    ASSERT_EQ(s.Create(), 0);
    s.SetCBConnStatus(Events::on_status, &ev);
    // The peer listens, prints its port, then closes the connection after 0.3 seconds.
    ChildProcess srv(peer_command("listen sleep:0.3 close"));
    const std::string listening = srv.line();
    // A TCP client's Open returns the handle at once; connected or refused arrives later as a
    // status event.
    ASSERT_GE(open("127.0.0.1", listening, "CLIENT", "TCP"), 0);
    EXPECT_TRUE(wait_until([&] { return ev.has('s', 0); })) << "connected";
    EXPECT_TRUE(wait_until([&] { return ev.has('s', XS_NOT_CONNECTED); })) << "then closed by the peer";
    s.Close();
    s.Destroy();

    cSocket refused;
    Events ev2;
    ASSERT_EQ(refused.Create(), 0);
    refused.SetCBConnStatus(Events::on_status, &ev2);
    // The port is reserved but nothing listens on it, so the connection is refused.
    ReservedTcpPort closed;
    ASSERT_GE(open_socket(refused, "127.0.0.1", closed.text(), "CLIENT", "TCP"), 0);
    EXPECT_TRUE(wait_until([&] { return ev2.has('s', XS_NOT_CONNECTED); })) << "a refused connection";
    // A refused connection never reports status 0.
    EXPECT_FALSE(ev2.has('s', 0));
    refused.Close();
    refused.Destroy();
}

/* An application's own class: event methods for the kinds it registered no
 * function for. */
class Derived : public cSocket {
public:
    Events ev;
    int OnRecv(int s, char *d, int n) override
    {
        ev.add({'r', s, std::string(d, static_cast<size_t>(n)), "", 0, 0, nullptr});
        return 0;
    }
    int OnConnStatus(int s, char *ip, short port, int status) override
    {
        ev.add({'s', s, "", ip, static_cast<unsigned short>(port), status, nullptr});
        return 0;
    }
};

TEST(SocketEvents, ARegisteredFunctionTakesTheKindFromTheEventMethods)
{
    Derived d;
    Events functions;
    ASSERT_EQ(d.Create(), 0);
    // Only the receive function is registered, so status events still go to Derived's
    // OnConnStatus.
    d.SetCBRecv(Events::on_recv, &functions);
    ReservedTcpPort port;
    ASSERT_GE(open_socket(d, "127.0.0.1", port.text(), "SERVER", "TCP"), 0);
    ChildProcess peer(peer_command("tcp " + port.text() + " port data sleep:5"));
    const int client_port = atoi(peer.line().c_str());
    ASSERT_TRUE(wait_until([&] { return functions.has('r', 0, "data") && d.ev.has('s', 0); }));
    // The registered receive function took every piece of data, so OnRecv saw none.
    EXPECT_FALSE(d.ev.has('r')) << "the registered function took the data";
    for (const Event &e : d.ev.copy())
        if (e.kind == 's' && e.status == XSP_CONNECTED) {
            EXPECT_EQ(e.port, client_port) << "the short port carries the same 16 bits";
        }
    d.Close();
    d.Destroy();
}

} // namespace
