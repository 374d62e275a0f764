/* What the socket channel's source files share privately. */
#ifndef SOCKET_INTERNAL_H
#define SOCKET_INTERNAL_H

#include "xsocketpack.h"

/* True when every one of bits (role, protocol, cast: XS_*) is set. */
inline bool has(const xsocket *s, unsigned char bits) { return (s->flags & bits) == bits; }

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
