/* Loopback sockets for the socket tests: addresses, ports the kernel picks,
 * and readiness waits with a deadline. */
#ifndef TESTS_NET_SUPPORT_H
#define TESTS_NET_SUPPORT_H

#include "win32.h"

#include <gtest/gtest.h>

#include <string>

/* Holds a Windows Sockets start-up for as long as it lives (the starts are
 * counted), so the helpers below work before the code under test starts. */
struct Winsock {
    Winsock()
    {
        WSADATA d;
        EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &d), 0);
    }
    ~Winsock() { WSACleanup(); }
};

inline sockaddr_in loopback(u_short port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

/* The port a bound socket has. */
inline u_short port_of(SOCKET s)
{
    sockaddr_in a = {};
    int len = sizeof a;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&a), &len), 0);
    return ntohs(a.sin_port);
}

/* A socket of type (SOCK_STREAM listening, or SOCK_DGRAM) bound to an
 * ephemeral loopback port, which *port receives; closed by its owner. */
inline SOCKET bound_socket(int type, u_short *port)
{
    SOCKET s = socket(AF_INET, type, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    if (type == SOCK_STREAM) {
        EXPECT_EQ(listen(s, 16), 0);
    }
    *port = port_of(s);
    return s;
}

/* A loopback TCP port held for code under test that binds and listens on it
 * itself: bound with address reuse and not listening, so the code's own bind
 * (with reuse) and listen succeed while nothing else can take the port. */
class ReservedTcpPort {
public:
    ReservedTcpPort()
    {
        s_ = socket(AF_INET, SOCK_STREAM, 0);
        BOOL on = TRUE;
        EXPECT_EQ(setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on), 0);
        sockaddr_in a = loopback(0);
        EXPECT_EQ(bind(s_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        port_ = port_of(s_);
    }
    ~ReservedTcpPort() { closesocket(s_); }
    ReservedTcpPort(const ReservedTcpPort &) = delete;
    ReservedTcpPort &operator=(const ReservedTcpPort &) = delete;
    u_short port() const { return port_; }
    std::string text() const { return std::to_string(port_); }

private:
    Winsock winsock_;
    SOCKET s_;
    u_short port_ = 0;
};

/* A loopback UDP port held until release(), which the test calls right
 * before the code under test binds it. */
class HeldUdpPort {
public:
    HeldUdpPort() { s_ = bound_socket(SOCK_DGRAM, &port_); }
    ~HeldUdpPort() { release(); }
    HeldUdpPort(const HeldUdpPort &) = delete;
    HeldUdpPort &operator=(const HeldUdpPort &) = delete;
    u_short port() const { return port_; }
    std::string text() const { return std::to_string(port_); }
    void release()
    {
        if (s_ != INVALID_SOCKET)
            closesocket(s_);
        s_ = INVALID_SOCKET;
    }

private:
    Winsock winsock_;
    SOCKET s_ = INVALID_SOCKET;
    u_short port_ = 0;
};

/* Two neighbouring loopback UDP ports p and p + 1, for code that binds the
 * port next to the one it is given. low() is the test's own socket on p;
 * p + 1 is held until release_high(), which the test calls right before the
 * code under test binds it (two UDP sockets on one port would share the
 * datagrams, so it cannot stay held). */
class UdpPortPair {
public:
    UdpPortPair()
    {
        for (int i = 0; i < 100 && low_ == INVALID_SOCKET; i++) {
            SOCKET a = bound_socket(SOCK_DGRAM, &port_);
            SOCKET b = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in next = loopback(static_cast<u_short>(port_ + 1));
            if (port_ < 65535 && bind(b, reinterpret_cast<sockaddr *>(&next), sizeof next) == 0) {
                low_ = a;
                high_ = b;
            } else {
                closesocket(a);
                closesocket(b);
            }
        }
        EXPECT_NE(low_, INVALID_SOCKET) << "no two neighbouring free ports";
    }
    ~UdpPortPair()
    {
        release_high();
        if (low_ != INVALID_SOCKET)
            closesocket(low_);
    }
    UdpPortPair(const UdpPortPair &) = delete;
    UdpPortPair &operator=(const UdpPortPair &) = delete;
    u_short port() const { return port_; }
    SOCKET low() const { return low_; }
    void release_high()
    {
        if (high_ != INVALID_SOCKET)
            closesocket(high_);
        high_ = INVALID_SOCKET;
    }

private:
    Winsock winsock_;
    u_short port_ = 0;
    SOCKET low_ = INVALID_SOCKET, high_ = INVALID_SOCKET;
};

/* Waits up to ms for s to become readable (or writable); select's result. */
inline int wait_ready(SOCKET s, bool write, int ms = 10000)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(64, write ? nullptr : &set, write ? &set : nullptr, nullptr, &tv);
}

#endif
