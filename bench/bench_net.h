/* What the socket benchmarks share: a loopback TCP connection and a send of
 * every byte. */
#ifndef BENCH_NET_H
#define BENCH_NET_H

#include "win32.h"

#include <stdint.h>

#include <algorithm>

/* A connected TCP socket to 127.0.0.1:port, or INVALID_SOCKET. */
inline SOCKET connect_to(uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

/* Sends all len bytes, at most 64 KiB a call; false when the socket failed. */
inline bool send_all(SOCKET s, const char *data, int len)
{
    for (int off = 0; off < len;) {
        int n = send(s, data + off, std::min(65536, len - off), 0);
        if (n <= 0)
            return false;
        off += n;
    }
    return true;
}

#endif
