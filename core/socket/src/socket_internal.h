/* What the socket channel's source files share privately. */
#ifndef SOCKET_INTERNAL_H
#define SOCKET_INTERNAL_H

#include "xsocketpack.h"

/* True when every one of bits (role, protocol, cast: XS_*) is set. */
inline bool has(const xsocket *s, unsigned char bits) { return (s->flags & bits) == bits; }

/* What a receive may fill of the pack's buffer: a datagram socket takes
 * any datagram whole (up to 65,535 bytes) whatever the bucket size, which
 * still sizes a stream's receives. */
inline int xsp_receive_room(const xsocketpack *p)
{
    const bool datagrams = p->sock != nullptr && (p->sock->flags & (XS_UDP | XS_RAW)) != 0;
    return datagrams && p->bucket_size < 65535 ? 65535 : p->bucket_size;
}

/* One accepted connection in the pack's client list: the block starts with
 * the handle (the list's search key), then the peer it came from. */
struct xsp_client {
    int handle;
    struct sockaddr_in peer;
};

/* The pack's worker threads (xsocketpack_threads.cpp). */
int xsp_start_threads(xsocketpack *p);
int xsp_stop_threads(xsocketpack *p);
unsigned __stdcall xsp_receiver(void *pack);
unsigned __stdcall xsp_acceptor(void *pack);
/* True while a worker may still touch the pack (one outlived its stop). */
bool xsp_reachable(xsocketpack *p);

#endif
