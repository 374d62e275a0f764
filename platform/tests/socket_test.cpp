/*
 * Tests the Winsock-style sockets of win32.h over the loopback address. The Sock fixture calls
 * WSAStartup before and WSACleanup after each test, so every test begins with the library started.
 * bound_socket gives a socket that accepts connections on the port it writes back.
 * wait_ready(socket, true) waits for writability and wait_ready(socket, false) for readability,
 * and returns 1 when the socket is ready. The tests cover non-blocking connect and accept, reset
 * and refused connections, select and fd_set edges, UDP options and sender addresses, one event
 * shared by several sockets and woken alongside thread messages, address text conversion, and a
 * Python client as an outside peer.
 */
#include "child_process.h"
#include "net_support.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

class Sock : public testing::Test {
protected:
    void SetUp() override
    {
        WSADATA d;
        // Asks for version 2.2; a non-zero result fails the test before its body runs.
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &d), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(Sock, NothingWorksBeforeStartup)
{
    // Undoes the fixture's start, so the library is not started for the next call.
    WSACleanup();
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA d;
    // Starts again so the fixture's WSACleanup has a start to match.
    WSAStartup(MAKEWORD(2, 2), &d);
}

TEST_F(Sock, NonBlockingConnectAcceptSendRecv)
{
    u_short port = 0;
    SOCKET l = bound_socket(SOCK_STREAM, &port);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(l, FIONBIO, &on), 0);
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(ioctlsocket(c, FIONBIO, &on), 0);
    sockaddr_in a = loopback(port);
    int rc = connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // On loopback a non-blocking connect may finish at once, so both 0 and WSAEWOULDBLOCK are
    // accepted.
    if (rc != 0) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "a connect in progress";
    }
    // Writability means the connect ended; SO_ERROR of 0 tells success from failure.
    ASSERT_EQ(wait_ready(c, true), 1);
    int err = -1, len = sizeof err;
    ASSERT_EQ(getsockopt(c, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err), &len), 0);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(wait_ready(l, false), 1) << "a waiting connection makes the listener readable";
    sockaddr_in peer = {};
    int plen = sizeof peer;
    SOCKET s = accept(l, reinterpret_cast<sockaddr *>(&peer), &plen);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(peer.sin_family, AF_INET);
    EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");
    char buf[16];
    // The listener was non-blocking, and the accepted socket takes that over.
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), SOCKET_ERROR) << "the accepted socket is non-blocking too";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(send(c, "hello", 5, 0), 5);
    EXPECT_EQ(WSAGetLastError(), 0) << "success clears the last error";
    ASSERT_EQ(wait_ready(s, false), 1);
    u_long waiting = 0;
    // FIONREAD reports the bytes waiting: the 5 just sent.
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 5u);
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    closesocket(c);
    ASSERT_EQ(wait_ready(s, false), 1) << "a closed peer is readable";
    // Setting 77 first shows that recv's 0 for an orderly end clears the error.
    WSASetLastError(77);
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);
    EXPECT_EQ(WSAGetLastError(), 0);
    closesocket(s);
    closesocket(l);
}

TEST_F(Sock, ResetAndSendToAClosedPeer)
{
    u_short port = 0;
    SOCKET l = bound_socket(SOCK_STREAM, &port);
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(port);
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    SOCKET s = accept(l, nullptr, nullptr);
    ASSERT_NE(s, INVALID_SOCKET);
    // Linger on with 0 seconds makes the close reset the connection instead of ending it in order.
    linger lg = {1, 0};
    ASSERT_EQ(setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<char *>(&lg), sizeof lg), 0);
    linger back = {};
    int len = sizeof back;
    ASSERT_EQ(getsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<char *>(&back), &len), 0);
    EXPECT_EQ(back.l_onoff, 1);
    EXPECT_EQ(back.l_linger, 0);
    closesocket(c); /* linger 0: the connection is reset */
    ASSERT_EQ(wait_ready(s, false), 1);
    char buf[8];
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    /* a send on the dead connection is an error code, not SIGPIPE */
    int rc = 0;
    // Up to three sends are tried, stopping at the first that returns SOCKET_ERROR; reaching the
    // check at all shows no signal ended the process.
    for (int i = 0; i < 3 && rc >= 0; i++)
        rc = send(s, "x", 1, 0);
    EXPECT_EQ(rc, SOCKET_ERROR);
    closesocket(s);
    closesocket(l);
}

TEST_F(Sock, RefusedConnectIsNotWritable)
{
    u_short port = 0;
    SOCKET l = bound_socket(SOCK_STREAM, &port);
    // The port is now free with no listener, so the connect is refused.
    closesocket(l); /* nobody listens on the port now */
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long on = 1;
    ioctlsocket(c, FIONBIO, &on);
    sockaddr_in a = loopback(port);
    connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    fd_set r, w;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_SET(c, &r);
    FD_SET(c, &w);
    timeval tv = {2, 0};
    // A refused connect shows as readable only, and the result counts one descriptor.
    EXPECT_EQ(select(64, &r, &w, nullptr, &tv), 1);
    EXPECT_TRUE(FD_ISSET(c, &r));
    EXPECT_FALSE(FD_ISSET(c, &w));
    int err = 0, len = sizeof err;
    getsockopt(c, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err), &len);
    EXPECT_EQ(err, WSAECONNREFUSED);
    closesocket(c);
}

TEST_F(Sock, SelectEdgesAndDescriptorSets)
{
    timeval zero = {0, 0};
    fd_set empty;
    FD_ZERO(&empty);
    // Sets with no socket at all are an error (WSAEINVAL), not a time-out.
    EXPECT_EQ(select(64, &empty, nullptr, nullptr, &zero), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    SOCKET u = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(u, &set);
    // select rewrites each set to its ready sockets, so an idle socket leaves the set empty.
    EXPECT_EQ(select(64, &set, nullptr, nullptr, &zero), 0) << "a zero time-out polls";
    EXPECT_EQ(set.fd_count, 0u);
    closesocket(u);
    FD_SET(u, &set);
    // A closed socket in a set makes select fail with WSAENOTSOCK.
    EXPECT_EQ(select(64, &set, nullptr, nullptr, &zero), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    FD_ZERO(&set);
    // fd_set holds a count and an array of at most 64 sockets: 100 to 163 go in, 164 to 169 are
    // dropped, and the second 100 is ignored.
    for (SOCKET s = 100; s < 170; s++)
        FD_SET(s, &set);
    FD_SET(100, &set);
    EXPECT_EQ(set.fd_count, 64u) << "no duplicate, no 65th";
    // Clearing shifts the later entries down in order, so 102 moves to index 1.
    FD_CLR(101, &set);
    EXPECT_EQ(set.fd_count, 63u);
    EXPECT_EQ(set.fd_array[1], 102u);
    // Clearing a socket that is not in the set changes nothing.
    FD_CLR(999, &set);
    EXPECT_EQ(set.fd_count, 63u);
}

TEST_F(Sock, UdpDatagramsCarryTheSender)
{
    SOCKET r = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a = loopback(0);
    ASSERT_EQ(bind(r, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    int len = sizeof a;
    getsockname(r, reinterpret_cast<sockaddr *>(&a), &len);
    // A send buffer of 512 KiB is accepted.
    int big = 524288;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char *>(&big), sizeof big), 0);
    BOOL yes = TRUE;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char *>(&yes), sizeof yes), 0);
    char ttl = 1;
    // IP_MULTICAST_TTL accepts a one-byte value with length 1.
    EXPECT_EQ(setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, 1), 0) << "a one-byte TTL";
    // An unknown option name fails with WSAENOPROTOOPT.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<char *>(&yes), sizeof yes), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    ASSERT_EQ(sendto(s, "dgram", 5, 0, reinterpret_cast<sockaddr *>(&a), sizeof a), 5);
    char buf[16];
    sockaddr_in from = {};
    int flen = sizeof from;
    ASSERT_EQ(recvfrom(r, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen), 5);
    // The address length comes back as the size of sockaddr_in.
    EXPECT_EQ(flen, static_cast<int>(sizeof from));
    EXPECT_STREQ(inet_ntoa(from.sin_addr), "127.0.0.1");
    // s was never bound, so sendto gave it a port, which recvfrom reports.
    EXPECT_NE(from.sin_port, 0);
    closesocket(r);
    closesocket(s);
}

/* Two sockets selected into one event: the event is signalled while either
 * has data, stays so until all is read, wakes a message wait, and a closed
 * socket leaves it. */
TEST_F(Sock, AnEventSignalsWhileItsSocketsHaveData)
{
    SOCKET r1 = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), r2 = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    SOCKET tx = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a1 = loopback(0), a2 = loopback(0);
    ASSERT_EQ(bind(r1, reinterpret_cast<sockaddr *>(&a1), sizeof a1), 0);
    ASSERT_EQ(bind(r2, reinterpret_cast<sockaddr *>(&a2), sizeof a2), 0);
    int len = sizeof a1;
    getsockname(r1, reinterpret_cast<sockaddr *>(&a1), &len);
    getsockname(r2, reinterpret_cast<sockaddr *>(&a2), &len);
    WSAEVENT e = WSACreateEvent();
    ASSERT_NE(e, WSA_INVALID_EVENT);
    // Both sockets signal the one event; selecting them also makes them non-blocking, as the recv
    // below checks.
    ASSERT_EQ(WSAEventSelect(r1, e, FD_READ | FD_CLOSE), 0);
    ASSERT_EQ(WSAEventSelect(r2, e, FD_READ | FD_CLOSE), 0);
    // The result is WAIT_OBJECT_0 for the event, WAIT_OBJECT_0 + 1 for a posted message and
    // WAIT_TIMEOUT for neither.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
    char buf[16];
    EXPECT_EQ(recv(r1, buf, sizeof buf, 0), SOCKET_ERROR) << "selected sockets do not block";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Both datagrams go to r2, so r2 holds two unread.
    for (const sockaddr_in *to : {&a2, &a2}) {
        ASSERT_EQ(sendto(tx, "x", 1, 0, reinterpret_cast<const sockaddr *>(to), sizeof *to), 1);
    }
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 10000, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_EQ(recv(r2, buf, sizeof buf, 0), 1);
    // One datagram is still unread, so the event stays signalled.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0))
        << "a second datagram still waits";
    ASSERT_EQ(recv(r2, buf, sizeof buf, 0), 1);
    // With everything read, the event is no longer signalled.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    // A posted thread message wakes the wait with the index after the last event, here 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 10000, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    MSG m;
    // The message is removed so it cannot wake the later waits.
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    ASSERT_EQ(sendto(tx, "y", 1, 0, reinterpret_cast<const sockaddr *>(&a1), sizeof a1), 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 10000, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0));
    closesocket(r1); /* unread, and gone */
    // Closing r1 with its datagram unread takes it off the event, so the event is not signalled.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
    // A mask of 0 detaches r2; a null event with a non-zero mask is refused.
    EXPECT_EQ(WSAEventSelect(r2, e, 0), 0);
    EXPECT_EQ(WSAEventSelect(r2, nullptr, FD_READ), SOCKET_ERROR);
    EXPECT_TRUE(WSACloseEvent(e));
    // A second close of the same event fails.
    EXPECT_FALSE(WSACloseEvent(e));
    closesocket(r2);
    closesocket(tx);
}

TEST(SockText, AddressConversion)
{
    // inet_addr returns network byte order, hence htonl.
    EXPECT_EQ(inet_addr("1.2.3.4"), htonl(0x01020304));
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
    // A null string gives INADDR_NONE without crashing.
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    in_addr a;
    a.s_addr = htonl(0xC0A80001);
    // 0xC0A80001 is the bytes C0 A8 00 01, that is 192, 168, 0 and 1.
    EXPECT_STREQ(inet_ntoa(a), "192.168.0.1");
}

/* A peer this code did not write: Python's socket module as the client. */
TEST_F(Sock, PythonClientReachesOurListener)
{
    u_short port = 0;
    SOCKET l = bound_socket(SOCK_STREAM, &port);
    // The client connects to the port, sends the 11 bytes "from python" and prints at most 16
    // bytes of the reply.
    std::string cmd = "python3 -c \"import socket; s=socket.create_connection(('127.0.0.1'," + std::to_string(port) +
                      ")); s.sendall(b'from python'); print(s.recv(16).decode())\"";
    ChildProcess py(cmd);
    ASSERT_TRUE(py.started());
    SOCKET s = accept(l, nullptr, nullptr);
    ASSERT_NE(s, INVALID_SOCKET);
    char buf[32];
    int got = 0, n;
    // TCP may split the 11 bytes over several recv calls; the loop also stops at an end (0) or an
    // error (negative).
    while (got < 11 && (n = recv(s, buf + got, sizeof buf - got, 0)) > 0)
        got += n;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "from python");
    EXPECT_EQ(send(s, "reply", 5, 0), 5);
    // The line the client printed carries the reply back.
    EXPECT_EQ(py.line(), "reply");
    EXPECT_EQ(py.finish(), 0);
    closesocket(s);
    closesocket(l);
}

} // namespace
