/* xsocketpack: configuration, open, start, stop, events. */
#include "socket_internal.h"
#include "xobject.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

/* Copies a text value into a field, cut to the field's room. */
void store(char *field, size_t room, const char *value) { snprintf(field, room, "%s", value); }

void lock(xsocketpack *p) { EnterCriticalSection(&p->lock); }
void unlock(xsocketpack *p) { LeaveCriticalSection(&p->lock); }

void status_event(xsocketpack *p, int s, int code)
{
    lock(p);
    p->event.sock = s;
    p->event.length = code;
    p->event.peer = p->own_address;
    xsp_deliver(p, XS_ON_STATUS);
    unlock(p);
}

/* A port's leading decimal digits (none gives 0: the kernel picks); a number
 * that is negative or above 65535 is refused (-1) rather than wrapped. */
int store_port(uint16_t *field, const char *value)
{
    errno = 0;
    const long v = strtol(value, nullptr, 10);
    if (errno == ERANGE || v < 0 || v > 65535)
        return -1;
    *field = static_cast<uint16_t>(v);
    return 0;
}

int p_set_config(xsocketpack *p, const char *key, const char *value)
{
    if (key == nullptr || value == nullptr)
        return 0;
    if (strcmp(key, "SYSTEM_DESC") == 0)
        store(p->desc, sizeof p->desc, value);
    else if (strcmp(key, "IP") == 0)
        store(p->ip, sizeof p->ip, value);
    else if (strcmp(key, "PORT") == 0)
        return store_port(&p->port, value);
    else if (strcmp(key, "LISTEN") == 0)
        p->listen = atoi(value);
    else if (strcmp(key, "PROTO_TYPE") == 0)
        store(p->proto, sizeof p->proto, value);
    else if (strcmp(key, "SYSTEM_TYPE") == 0)
        store(p->role, sizeof p->role, value);
    else if (strcmp(key, "CAST_TYPE") == 0)
        store(p->cast, sizeof p->cast, value);
    else if (strcmp(key, "REMOTE") == 0)
        store(p->remote, sizeof p->remote, value);
    else if (strcmp(key, "REMOTE_IP") == 0)
        store(p->remote_ip, sizeof p->remote_ip, value);
    else if (strcmp(key, "REMOTE_PORT") == 0)
        return store_port(&p->remote_port, value);
    else if (strcmp(key, "BUCKET_SIZE") == 0)
        p->bucket_size = atoi(value);
    else if (strcmp(key, "BUCKET_COUNT") == 0)
        p->bucket_count = atoi(value);
    else if (strcmp(key, "CONNECTION_TIMEOUT") == 0)
        p->connection_timeout = atoi(value);
    else if (strcmp(key, "CONSOLE_PRINT") == 0)
        p->console_print = strcmp(value, "YES") == 0;
    return 0;
}

/* utilbox's names in the order the pack resolves them */
// clang-format off
#define XSP_UTILBOX(S)                                                                                         \
    S(msleep) S(signal_post) S(signal_peek) S(get_thread_id) S(get_thread_status) S(thread_detach)            \
    S(thread_create) S(thread_destroy) S(thread_exit) S(get_hostip) S(get_semaphore) S(set_semaphore)         \
    S(fprint_buffer) S(timer_start) S(timer_stop) S(timer_elapsed)
// clang-format on

int p_create(xsocketpack *p)
{
    if (new_xdlistpack(&p->clients) != 0 || new_xsocket(&p->sock) != 0)
        return -1;
    p->sock->sock = -1;
    p->own_number = -1;
    return p->clients->ops->init(p->clients);
}

int p_destroy(xsocketpack *p);

/* Refuses (-1) a pack opened already (destroy comes first), a missing
 * utilbox, a BUCKET_SIZE that is not positive or above XSP_MAX_BUCKET, and a
 * failed allocation; destroy cleans up after it. */
int p_open(xsocketpack *p)
{
    if (p->utilbox != nullptr || p->sock != nullptr || p->clients != nullptr)
        return -1;
    xsocketpack_ops *ops = p->ops;
    const x_slot slots[] = {XSP_UTILBOX(X_OPS_SLOT)};
    if (x_bind_utilbox(&p->utilbox, slots, X_COUNT(slots)) != 0)
        return -1;
    if (!p->lock_ready) {
        InitializeCriticalSection(&p->lock);
        p->lock_ready = 1;
    }
    if (p->bucket_size <= 0 || p->bucket_size > XSP_MAX_BUCKET || p_create(p) != 0)
        return -1;
    p->owner_tid = p->ops->get_thread_id();
    xsocket *s = p->sock;
    const unsigned char proto = p->proto[0] == 'T'   ? XS_TCP
                                : p->proto[0] == 'U' ? XS_UDP
                                : p->proto[0] == 'R' ? XS_RAW
                                                     : 0;
    const unsigned char role = p->role[0] == 'S' ? XS_SERVER : p->role[0] == 'C' ? XS_CLIENT : 0;
    const unsigned char cast = p->cast[0] == 'U'   ? XS_UNICAST
                               : p->cast[0] == 'B' ? XS_BROADCAST
                               : p->cast[0] == 'M' ? XS_MULTICAST
                                                   : 0;
    s->flags = static_cast<unsigned char>(proto | role | cast);
    if (has(p->sock, XS_SERVER | XS_TCP)) {
        s->backlog = static_cast<unsigned char>(p->listen); /* the record's byte */
        s->listen_backlog = p->listen;
    }
    if (has(p->sock, XS_SERVER | XS_TCP) || has(p->sock, XS_UDP) || has(p->sock, XS_RAW)) {
        s->local_address = s->ops->text_to_address(s, p->ip);
        s->local_port = p->port;
    }
    if (has(p->sock, XS_UDP | XS_BROADCAST) || has(p->sock, XS_UDP | XS_MULTICAST) || has(p->sock, XS_CLIENT)) {
        s->remote_address = s->ops->text_to_address(s, p->remote_ip);
        s->remote_port = p->remote_port;
    }
    s->bucket_size = p->bucket_size;
    s->bucket_count = p->bucket_count;
    s->connection_timeout = p->connection_timeout;
    free(p->buffer);
    p->buffer = static_cast<char *>(calloc(1, static_cast<size_t>(xsp_receive_room(p)) + 1));
    if (p->buffer == nullptr)
        return -1;
    p->event.data = p->buffer;
    p->event.owner = p;
    s->ops->init(s);
    return 0;
}

int p_stop(xsocketpack *p);

/* A pack destroyed while its workers run is stopped first; when a worker
 * outlives the stop, nothing it reaches is released (-1). */
int p_destroy(xsocketpack *p)
{
    if (p == nullptr)
        return -1;
    if (xsp_reachable(p) && !p->abandoned)
        p_stop(p);
    if (xsp_reachable(p))
        return -1;
    free(p->buffer);
    p->buffer = nullptr;
    p->event.data = nullptr;
    if (p->sock != nullptr) {
        if (p->sock->type != 0)
            p->sock->ops->cleanup(p->sock);
        delete_xsocket(&p->sock);
    }
    if (p->clients != nullptr) {
        p->clients->ops->final(p->clients);
        delete_xdlistpack(&p->clients);
    }
    if (p->lock_ready) {
        DeleteCriticalSection(&p->lock);
        p->lock_ready = 0;
    }
    xsocketpack_ops *ops = p->ops;
    const x_slot slots[] = {XSP_UTILBOX(X_OPS_SLOT)};
    x_unbind_utilbox(&p->utilbox, slots, X_COUNT(slots));
    return 0;
}

int p_connect(xsocketpack *p)
{
    if (!has(p->sock, XS_CLIENT | XS_TCP | XS_UNICAST))
        return 0;
    xsocket *s = p->sock;
    status_event(p, s->sock, XSP_CONNECTING);
    int rc = s->ops->connect(s);
    if (p->mode != 1)
        return rc;
    if (rc != 0) {
        status_event(p, s->sock, XS_NOT_CONNECTED);
        return -1;
    }
    status_event(p, s->sock, XSP_CONNECTED);
    return rc;
}

/* A UDP client sends from the remote port's next on the remote's address,
 * when it can: where that address is not this machine's, from any address;
 * where the port cannot be had (below 1024 without the right, or in use),
 * from a port the system picks, which a status event names (the local
 * address and port, XSP_OTHER_LOCAL_PORT). False when nothing can be bound. */
bool bind_udp_client(xsocketpack *p)
{
    xsocket *s = p->sock;
    if (s->ops->bind(s) == 0)
        return true;
    s->primary.sin_addr.s_addr = INADDR_ANY;
    if (s->ops->bind(s) == 0)
        return true;
    s->primary.sin_port = 0;
    if (s->ops->bind(s) != 0)
        return false;
    sockaddr_in local;
    int length = sizeof local;
    if (getsockname(static_cast<SOCKET>(s->sock), reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return true;
    lock(p);
    p->event.sock = s->sock;
    p->event.length = XSP_OTHER_LOCAL_PORT;
    p->event.peer = local;
    xsp_deliver(p, XS_ON_STATUS);
    unlock(p);
    return true;
}

/* An address text that open could not convert (it became all ones) and that
 * does not say all ones. */
bool unconvertible(const char *text, uint32_t converted)
{
    return converted == INADDR_NONE && strcmp(text, "255.255.255.255") != 0;
}

/* Refuses (-1) a pack not opened, and one started and not stopped since
 * (its socket open or a worker still running). An address the socket uses
 * that did not convert gives XSP_NO_ADDRESSES before any socket is made. */
int p_start(xsocketpack *p, unsigned char mode)
{
    if (p->sock == nullptr || p->buffer == nullptr || p->utilbox == nullptr)
        return -1;
    if (p->sock->sock >= 0 || xsp_reachable(p))
        return -1;
    xsocket *s = p->sock;
    const bool local = has(s, XS_SERVER | XS_TCP) || has(s, XS_UDP) || has(s, XS_RAW);
    const bool remote = has(s, XS_UDP | XS_BROADCAST) || has(s, XS_UDP | XS_MULTICAST) || has(s, XS_CLIENT);
    if ((local && p->ip[0] != '\0' && unconvertible(p->ip, s->local_address)) ||
        (remote && unconvertible(p->remote_ip, s->remote_address)))
        return XSP_NO_ADDRESSES;
    __atomic_store_n(&s->stop_sends, 0, __ATOMIC_RELEASE);
    int h = s->type != 0 ? s->ops->create(s) : -1;
    if (h < 0)
        return XSP_NO_SOCKET;
    p->own_number = h;
    memset(&p->own_address, 0, sizeof p->own_address);
    p->own_address.sin_family = AF_INET;
    if (has(p->sock, XS_CLIENT)) {
        p->own_address.sin_addr.s_addr = s->remote_address;
        p->own_address.sin_port = htons(s->remote_port);
    }
    p->mode = has(p->sock, XS_SERVER) ? 0 : mode;
    if (s->ops->set_options(s, p->mode) < 0)
        return XSP_NO_OPTIONS;
    p_connect(p);
    if (has(p->sock, XS_UDP) && s->ops->set_addresses(s) < 0)
        return XSP_NO_ADDRESSES;
    /* The 1 ms pauses after the address set-up, bind, join and listen are
     * the start sequence's own pacing, which callers see as its duration. */
    p->ops->msleep(1);
    /* A TCP server listens on its configured address (any for an empty IP),
     * not on every interface. */
    if (has(p->sock, XS_SERVER | XS_TCP) && p->ip[0] != '\0')
        s->primary.sin_addr.s_addr = s->local_address;
    if (has(p->sock, XS_CLIENT | XS_UDP | XS_UNICAST)) {
        if (!bind_udp_client(p))
            return XSP_NO_BIND;
    } else if ((has(p->sock, XS_SERVER | XS_TCP) || has(p->sock, XS_UDP) || has(p->sock, XS_RAW)) &&
               s->ops->bind(s) < 0) {
        return XSP_NO_BIND;
    }
    if (!has(p->sock, XS_CLIENT)) {
        int length = sizeof p->own_address;
        getsockname(static_cast<SOCKET>(h), reinterpret_cast<sockaddr *>(&p->own_address), &length);
    }
    p->ops->msleep(1);
    if (has(p->sock, XS_CLIENT | XS_UDP | XS_MULTICAST)) {
        s->ops->set_group(s);
        if (s->ops->join_group(s) < 0)
            return XSP_NO_JOIN;
        p->ops->msleep(1);
    }
    if (has(p->sock, XS_SERVER | XS_TCP)) {
        if (s->ops->listen(s) < 0)
            return XSP_NO_LISTEN;
        p->ops->msleep(1);
    }
    p->ops->start_threads(p);
    p->running = 1;
    return h;
}

int p_disconnect(xsocketpack *p)
{
    xsocket *s = p->sock;
    const bool report = p->running != 0;
    p->running = 0;
    if (report)
        status_event(p, p->own_number, XSP_CLOSING);
    if (has(p->sock, XS_SERVER | XS_TCP)) {
        lock(p);
        void *b;
        int n;
        for (int rc = p->clients->ops->get_top(p->clients, &b, &n); rc == 0;
             rc = p->clients->ops->get_next(p->clients, &b, &n))
            s->ops->close_socket(s, static_cast<xsp_client *>(b)->handle);
        p->clients->ops->clear(p->clients);
        unlock(p);
    }
    lock(p);
    if (s->sock >= 0)
        s->ops->close(s);
    s->sock = -1;
    unlock(p);
    if (report)
        status_event(p, p->own_number, XSP_CLOSED);
    return 0;
}

/* -1 when a worker outlived the stop: it may hold the lock inside a
 * callback and still use the sockets, so nothing is closed or taken. */
int p_stop(xsocketpack *p)
{
    if (p->sock == nullptr || p->utilbox == nullptr)
        return -1;
    __atomic_store_n(&p->sock->stop_sends, 1, __ATOMIC_RELEASE); /* a send waiting for room gives up */
    p->ops->stop_threads(p);
    if (xsp_reachable(p))
        return -1;
    p_disconnect(p);
    return 0;
}

int p_reserved(xsocketpack *) { return 0; }
int p_spare(xsocketpack *p) { return p != nullptr ? 0 : -1; }

/* Sends and receives refuse (-1) a pack that is not opened, and run under
 * the pack's lock: the receiver closes a connection (and forgets it) under
 * the same lock, so a send never reaches a descriptor number that is being
 * closed or that the system has given to another file meanwhile. (The lock
 * is recursive: a callback may send; a window thread serves what is sent to
 * it while it waits for the lock.) */
template <typename Call> int locked(xsocketpack *p, Call call)
{
    if (p->sock == nullptr || !p->lock_ready)
        return -1;
    lock(p);
    int rc = call(p->sock);
    unlock(p);
    return rc;
}
int p_send_to(xsocketpack *p, int h, const void *d, int n, sockaddr_in a)
{
    return locked(p, [&](xsocket *s) { return s->ops->send_to(s, h, d, n, a); });
}
int p_recv_from(xsocketpack *p, int h, void *b, int n, sockaddr_in *a)
{
    return locked(p, [&](xsocket *s) { return s->ops->recv_from(s, h, b, n, a); });
}
int p_send(xsocketpack *p, int h, const void *d, int n)
{
    return locked(p, [&](xsocket *s) { return s->ops->send(s, h, d, n); });
}
int p_recv(xsocketpack *p, int h, void *b, int n)
{
    return locked(p, [&](xsocket *s) { return s->ops->recv(s, h, b, n); });
}

int p_set_callback(xsocketpack *p, xsocket_callback cb, int index, void *user)
{
    if (index < XS_ON_RECV || index > XS_ON_STATUS)
        return -1;
    p->callbacks[index] = cb;
    p->users[index] = user;
    p->dispatchers[XS_ON_RECV] = p->ops->dispatch_recv;
    p->dispatchers[XS_ON_RECV_FROM] = p->ops->dispatch_recv_from;
    p->dispatchers[XS_ON_STATUS] = p->ops->dispatch_status;
    return 0;
}

int dispatch(xsocket_event *e, xsocketpack *p, int i)
{
    if (p->callbacks[i] != nullptr)
        p->callbacks[i](e, p->users[i]);
    return 0;
}
int p_dispatch_recv(xsocket_event *e, xsocketpack *p) { return dispatch(e, p, XS_ON_RECV); }
int p_dispatch_recv_from(xsocket_event *e, xsocketpack *p) { return dispatch(e, p, XS_ON_RECV_FROM); }
int p_dispatch_status(xsocket_event *e, xsocketpack *p) { return dispatch(e, p, XS_ON_STATUS); }

char *p_address_to_text(xsocketpack *p, sockaddr_in a) { return p->sock->ops->address_to_text(p->sock, a); }
unsigned p_text_to_address(xsocketpack *p, const char *t) { return p->sock->ops->text_to_address(p->sock, t); }

void fill_xsocketpack(xsocketpack_ops *o)
{
    o->set_config = p_set_config;
    o->open = p_open;
    o->create = p_create;
    o->destroy = p_destroy;
    o->start = p_start;
    o->stop = p_stop;
    o->connect = p_connect;
    o->disconnect = p_disconnect;
    o->reserved = p_reserved;
    o->send_to = p_send_to;
    o->recv_from = p_recv_from;
    o->send = p_send;
    o->recv = p_recv;
    o->spare1 = p_spare;
    o->spare2 = p_spare;
    o->set_callback = p_set_callback;
    o->start_threads = xsp_start_threads;
    o->stop_threads = xsp_stop_threads;
    o->receiver = xsp_receiver;
    o->acceptor = xsp_acceptor;
    o->dispatch_recv = p_dispatch_recv;
    o->dispatch_recv_from = p_dispatch_recv_from;
    o->dispatch_status = p_dispatch_status;
    o->address_to_text = p_address_to_text;
    o->text_to_address = p_text_to_address;
}

} // namespace

extern "C" int new_xsocketpack(xsocketpack **out) { return x_new(out, &xsocketpack::ops, fill_xsocketpack); }
/* A pack deleted while its workers run is destroyed (and so stopped) first;
 * one whose workers outlive that is left allocated and forgotten (-1). */
extern "C" int delete_xsocketpack(xsocketpack **p)
{
    if (*p != nullptr && (*p)->ops != nullptr && xsp_reachable(*p) && p_destroy(*p) != 0) {
        *p = nullptr;
        return -1;
    }
    return x_delete(p, &xsocketpack::ops);
}
