/* xsocketmanager: configuration defaults, event forwarding, handle 0. */
#include "xsocketmanager.h"
#include "xobject.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

xsocketpack *pack(xsocketmanager *m) { return m->pack; }

/* Handle 0 stands for the pack's own socket (-1 once the receiver closed it). */
int handle(xsocketmanager *m, int s)
{
    // A nonzero handle passes through unchanged. Handle 0 also passes through as 0 when the pack
    // has no socket object. The load is atomic because the receiver may write -1 into the field
    // while a send or receive reads it.
    return s == 0 && m->pack->sock != nullptr ? __atomic_load_n(&m->pack->sock->sock, __ATOMIC_RELAXED) : s;
}

int m_create(xsocketmanager *m)
{
    if (new_xsocketpack(&m->pack) != 0) {
        // new_xsocketpack can fail after allocating, so the pack is deleted here to leave m->pack
        // in its released state.
        delete_xsocketpack(&m->pack);
        return -1;
    }
    return 0;
}

int m_release(xsocketmanager *m) { return delete_xsocketpack(&m->pack); }

/* Every slot that reaches the pack refuses (-1) a manager whose pack is
 * gone (never created, or released). */
int m_open(xsocketmanager *m)
{
    xsocketpack *p = pack(m);
    if (p == nullptr)
        return -1;
    // The dispatchers are installed and registered even when the pack's open fails; its result is
    // only passed on to the caller.
    int r = p->ops->open(p);
    m->dispatchers[XS_ON_RECV] = m->ops->dispatch_recv;
    m->dispatchers[XS_ON_RECV_FROM] = m->ops->dispatch_recv_from;
    m->dispatchers[XS_ON_STATUS] = m->ops->dispatch_status;
    // This assumes the event indexes run contiguously from XS_ON_RECV to XS_ON_STATUS. The manager
    // itself is the user pointer, which forward casts back.
    for (int i = XS_ON_RECV; i <= XS_ON_STATUS; i++)
        p->ops->set_callback(p, m->dispatchers[i], i, m);
    return r;
}

int m_close(xsocketmanager *m) { return pack(m) != nullptr ? pack(m)->ops->destroy(pack(m)) : -1; }

int m_start(xsocketmanager *m, unsigned char mode)
{
    xsocketpack *p = pack(m);
    if (p == nullptr || p->ops->msleep == nullptr)
        return -1;       /* not opened */
    p->ops->msleep(200); /* every start begins with this pause; callers count on it */
    return p->ops->start(p, mode);
}

int m_stop(xsocketmanager *m) { return pack(m) != nullptr ? pack(m)->ops->stop(pack(m)) : -1; }

/* A port text the pack refuses (outside 0..65535) makes configure fail (-1). */
int m_configure(xsocketmanager *m, const char *a, const char *port, const char *r, const char *t, const char *c)
{
    xsocketpack *p = pack(m);
    if (p == nullptr || a == nullptr || port == nullptr || r == nullptr || t == nullptr || c == nullptr)
        return -1;
    p->ops->set_config(p, "PROTO_TYPE", t);
    p->ops->set_config(p, "SYSTEM_TYPE", r);
    p->ops->set_config(p, "CAST_TYPE", c);
    // Only the first character of each text is tested, so "CLIENT" and "C" both take the client
    // branch.
    if (r[0] == 'C') {
        p->ops->set_config(p, "REMOTE_IP", a);
        if (p->ops->set_config(p, "REMOTE_PORT", port) != 0)
            return -1;
        if (t[0] == 'U') {
            char next[16]; /* the port after the remote one, 16 bits wide: 65535 is followed by 0 */
            // remote_port is read back after set_config has parsed it. For example, "5000" becomes
            // local "5001", and "80x" parses as 80 and gives "81".
            snprintf(next, sizeof next, "%d", (p->remote_port + 1) & 0xFFFF);
            p->ops->set_config(p, "IP", a);
            p->ops->set_config(p, "PORT", next);
        }
    } else if (c[0] == 'U') {
        p->ops->set_config(p, "IP", a);
        if (p->ops->set_config(p, "PORT", port) != 0)
            return -1;
    } else if (c[0] == 'B' || c[0] == 'M') {
        p->ops->set_config(p, "REMOTE_IP", a);
        if (p->ops->set_config(p, "REMOTE_PORT", port) != 0)
            return -1;
    }
    // These defaults are set after the address keys on every successful call, and their results
    // are not checked.
    p->ops->set_config(p, "CONNECTION_TIMEOUT", "4000");
    /* Handshakes beyond the queue would wait a second each for the peer's
     * retry: the queue is as long as the system allows. */
    p->ops->set_config(p, "LISTEN", std::to_string(SOMAXCONN).c_str());
    p->ops->set_config(p, "BUCKET_SIZE", "1500");
    p->ops->set_config(p, "BUCKET_COUNT", "64");
    p->ops->set_config(p, "CONSOLE_PRINT", "NO");
    return 0;
}

int m_send(xsocketmanager *m, int s, const void *d, int n)
{
    return pack(m) != nullptr ? pack(m)->ops->send(pack(m), handle(m, s), d, n) : -1;
}
int m_recv(xsocketmanager *m, int s, void *b, int n)
{
    return pack(m) != nullptr ? pack(m)->ops->recv(pack(m), handle(m, s), b, n) : -1;
}

int m_send_to(xsocketmanager *m, int s, const void *d, int n, const char *address, uint16_t port)
{
    // A null address returns 0 before the pack is checked, so it counts as sending nothing rather
    // than as a refusal.
    if (address == nullptr)
        return 0;
    if (pack(m) == nullptr)
        return -1;
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    // The port is put into network byte order; the address from inet_addr is already in that
    // order.
    a.sin_port = htons(port);
    a.sin_addr.s_addr = static_cast<uint32_t>(inet_addr(address));
    return pack(m)->ops->send_to(pack(m), handle(m, s), d, n, a);
}

int m_recv_from(xsocketmanager *m, int s, void *b, int n, char *address, uint16_t *port)
{
    if (pack(m) == nullptr)
        return -1;
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    int r = pack(m)->ops->recv_from(pack(m), handle(m, s), b, n, &a);
    if (address != nullptr)
        snprintf(address, 16, "%s", inet_ntoa(a.sin_addr));
    if (port != nullptr)
        *port = ntohs(a.sin_port);
    return r;
}

int forward(xsocket_event *e, void *manager, int i)
{
    xsocketmanager *m = static_cast<xsocketmanager *>(manager);
    // An event with no registered callback is dropped. Every event returns 0 whatever the callback
    // does.
    if (m->callbacks[i] != nullptr)
        m->callbacks[i](e, m->users[i]);
    return 0;
}
int m_dispatch_recv(xsocket_event *e, void *m) { return forward(e, m, XS_ON_RECV); }
int m_dispatch_recv_from(xsocket_event *e, void *m) { return forward(e, m, XS_ON_RECV_FROM); }
int m_dispatch_status(xsocket_event *e, void *m) { return forward(e, m, XS_ON_STATUS); }

int m_set_callback(xsocketmanager *m, xsocket_callback cb, int index, void *user)
{
    // Only the three event indexes are accepted, so callbacks and users are never written out of
    // range.
    if (index < XS_ON_RECV || index > XS_ON_STATUS)
        return -1;
    m->callbacks[index] = cb;
    m->users[index] = user;
    return 0;
}

int m_print_buffer(xsocketmanager *m, const char *title, const void *data, int length, char *out)
{
    if (pack(m) == nullptr || pack(m)->ops->fprint_buffer == nullptr)
        return -1; /* not opened */
    // The printer's own result is not returned; 0 means only that it was called.
    pack(m)->ops->fprint_buffer(title, data, length, out);
    return 0;
}

int m_host_address(xsocketmanager *m, const char *host, char *out)
{
    if (pack(m) == nullptr || pack(m)->ops->get_hostip == nullptr)
        return -1; /* not opened */
    return pack(m)->ops->get_hostip(host, out);
}

// x_new passes this filler the manager's ops table so the table holds these functions before any
// manager uses it.
void fill_xsocketmanager(xsocketmanager_ops *o)
{
    o->create = m_create;
    o->release = m_release;
    o->open = m_open;
    o->close = m_close;
    o->start = m_start;
    o->stop = m_stop;
    o->configure = m_configure;
    o->send = m_send;
    o->recv = m_recv;
    o->send_to = m_send_to;
    o->recv_from = m_recv_from;
    o->dispatch_recv = m_dispatch_recv;
    o->dispatch_recv_from = m_dispatch_recv_from;
    o->dispatch_status = m_dispatch_status;
    o->set_callback = m_set_callback;
    o->print_buffer = m_print_buffer;
    o->host_address = m_host_address;
}

} // namespace

extern "C" int new_xsocketmanager(xsocketmanager **out)
{
    // A new manager has no pack until create runs, so every slot that reaches the pack refuses it
    // with -1 until then.
    return x_new(out, &xsocketmanager::ops, fill_xsocketmanager);
}
extern "C" int delete_xsocketmanager(xsocketmanager **p) { return x_delete(p, &xsocketmanager::ops); }
