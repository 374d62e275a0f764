/* The socket pack's worker threads: the receiver (every socket in callback
 * mode) and the acceptor (TCP servers). Each looks for its stop request,
 * makes its non-blocking socket calls, and when they find nothing waits for
 * its sockets or a posted message, whichever comes first (xworker.h), so an
 * idle channel sleeps and data are taken as they arrive. */
#include "socket_internal.h"
#include "xworker.h"

#include <string.h>

namespace {

/* The longest a worker sleeps without a socket or a message waking it: the
 * sockets and the stop request both wake it, so this only bounds a wake-up
 * that was missed. */
const DWORD kIdleMs = 1000;

bool stop_requested(xsocketpack *p, x_pace *pace, unsigned msg)
{
    return x_pace_stop(pace, p->ops->get_thread_status, msg);
}

void start_one(xsocketpack *p, unsigned(__stdcall *routine)(void *), int i, int wait)
{
    x_worker_start(X_HANDSHAKE(p->ops), routine, p, &p->thread_ids[i], &p->flags[i], wait, &p->alive);
}

bool closing_code(int n) { return n == XS_RESET || n == XS_NOT_CONNECTED || n == XSP_CLOSED_BY_RECEIVER; }

/* One round over the accepted connections: one receive on each, in list
 * order, so a flooding peer cannot starve the others. The lock is taken for
 * each connection's step. True when a receive brought data or an end. */
bool server_round(xsocketpack *p)
{
    xsocket *s = p->sock;
    bool took = false;
    for (bool first = true;; first = false) {
        EnterCriticalSection(&p->lock);
        void *block = nullptr;
        int len = 0;
        const int rc = first ? p->clients->ops->get_top(p->clients, &block, &len)
                             : p->clients->ops->get_next(p->clients, &block, &len);
        if (rc != 0) {
            LeaveCriticalSection(&p->lock);
            return took;
        }
        if (block == nullptr || len < static_cast<int>(sizeof(xsp_client))) {
            LeaveCriticalSection(&p->lock);
            continue;
        }
        xsp_client client;
        memcpy(&client, block, sizeof client);
        const int c = client.handle;
        int n = p->ops->recv(p, c, p->buffer, p->bucket_size);
        p->event.length = n;
        p->event.peer = client.peer; /* the events name the connection they are about */
        if (n > 0) {
            p->event.sock = c;
            p->event.data = p->buffer;
            xsp_deliver(p, XS_ON_RECV);
            took = true;
        } else if (closing_code(n)) {
            p->event.sock = c;
            p->event.data = p->buffer;
            p->event.owner = p;
            s->ops->close_socket(s, c);
            p->clients->ops->drop(p->clients, &c, sizeof c);
            xsp_deliver(p, XS_ON_STATUS);
            took = true;
        }
        LeaveCriticalSection(&p->lock);
    }
}

void server_phase(xsocketpack *p)
{
    x_pace pace = {false, false};
    while (!stop_requested(p, &pace, XSP_STOP_RECEIVER)) {
        if (server_round(p))
            x_pace_took(&pace);
        else
            x_pace_wait(&pace, p->events[0], kIdleMs);
    }
}

void client_phase(xsocketpack *p)
{
    xsocket *s = p->sock;
    int r = s->ops->wait_connected(s, s->connection_timeout);
    EnterCriticalSection(&p->lock);
    p->event.sock = s->sock;
    p->event.data = p->buffer;
    p->event.peer = p->own_address;
    p->event.length = r < 0 ? XS_NOT_CONNECTED : XSP_CONNECTED;
    xsp_deliver(p, XS_ON_STATUS);
    if (r < 0) {
        s->ops->close(s);
        __atomic_store_n(&s->sock, -1, __ATOMIC_RELAXED); /* a send on handle 0 may read it meanwhile */
    }
    LeaveCriticalSection(&p->lock);
    if (r < 0)
        return;
    x_pace pace = {false, false};
    while (!stop_requested(p, &pace, XSP_STOP_RECEIVER)) {
        EnterCriticalSection(&p->lock);
        int n = p->ops->recv(p, s->sock, p->buffer, p->bucket_size);
        p->event.length = n;
        bool ended = false;
        if (n > 0) {
            p->event.sock = s->sock;
            p->event.data = p->buffer;
            xsp_deliver(p, XS_ON_RECV);
        } else if (closing_code(n)) {
            p->event.sock = s->sock;
            p->event.data = nullptr;
            p->event.peer = p->own_address;
            s->ops->close_socket(s, s->sock);
            __atomic_store_n(&s->sock, -1, __ATOMIC_RELAXED);
            xsp_deliver(p, XS_ON_STATUS);
            ended = true;
        }
        LeaveCriticalSection(&p->lock);
        if (ended)
            return;
        if (n > 0)
            x_pace_took(&pace);
        else
            x_pace_wait(&pace, p->events[0], kIdleMs);
    }
}

void datagram_phase(xsocketpack *p)
{
    xsocket *s = p->sock;
    x_pace pace = {false, false};
    while (!stop_requested(p, &pace, XSP_STOP_RECEIVER)) {
        EnterCriticalSection(&p->lock);
        int n = p->ops->recv_from(p, s->sock, p->buffer, xsp_receive_room(p), &p->event.peer);
        p->event.length = n;
        if (n > 0) {
            p->event.sock = s->sock;
            p->event.data = p->buffer;
            xsp_deliver(p, XS_ON_RECV_FROM);
        }
        LeaveCriticalSection(&p->lock);
        if (n > 0)
            x_pace_took(&pace);
        else
            x_pace_wait(&pace, p->events[0], kIdleMs);
    }
}

/* The wake events and the own socket selected into its worker's: a TCP
 * server's listening socket wakes the acceptor, any other the receiver. */
void make_events(xsocketpack *p)
{
    xsocket *s = p->sock;
    for (HANDLE &e : p->events)
        e = WSACreateEvent(); /* none made: the workers wait on their queue alone, at most kIdleMs */
    const SOCKET own = static_cast<SOCKET>(s->sock);
    if (has(s, XS_SERVER | XS_TCP)) {
        if (p->events[1] != nullptr)
            WSAEventSelect(own, p->events[1], FD_ACCEPT);
    } else if (p->mode == 0 && p->events[0] != nullptr) {
        WSAEventSelect(own, p->events[0], FD_READ | FD_CLOSE);
    }
}

void close_events(xsocketpack *p)
{
    for (HANDLE &e : p->events) {
        if (e != nullptr)
            WSACloseEvent(e);
        e = nullptr;
    }
}

} // namespace

int xsp_start_threads(xsocketpack *p)
{
    p->owner_tid = p->ops->get_thread_id();
    if (has(p->sock, XS_SERVER | XS_TCP))
        p->thread_count = 2;
    else if (has(p->sock, XS_CLIENT | XS_TCP) || has(p->sock, XS_UDP) || has(p->sock, XS_RAW))
        p->thread_count = 1;
    make_events(p);
    if (has(p->sock, XS_TCP)) {
        if (p->mode == 0)
            start_one(p, p->ops->receiver, 0, 500);
        if (has(p->sock, XS_SERVER))
            start_one(p, p->ops->acceptor, 1, 500);
        return 0;
    }
    if (p->mode == 0)
        start_one(p, p->ops->receiver, 0, 1000);
    return 0;
}

/* After the handshake the owner goes on waiting for the workers' end; only
 * when none is left are the thread ids and count forgotten, so that a second
 * stop posts nothing to a thread id the system may have given to another
 * thread. Workers that outlive the grace leave the pack abandoned and
 * allocated (xsp_reachable tells); a later stop only looks again whether
 * they have gone. 0 either way. */
int xsp_stop_threads(xsocketpack *p)
{
    if (!p->abandoned)
        for (int i = 0; i < p->thread_count && i < 2; i++)
            x_worker_stop(X_HANDSHAKE(p->ops), XSP_STOP_RECEIVER + static_cast<unsigned>(i), p->thread_ids[i],
                          &p->flags[i]);
    p->abandoned = !x_workers_gone(&p->alive, p->abandoned ? 0 : X_WORKER_GRACE_MS);
    if (!p->abandoned) {
        p->thread_count = 0;
        p->thread_ids[0] = p->thread_ids[1] = 0;
        close_events(p);
    }
    return 0;
}

bool xsp_reachable(xsocketpack *p) { return x_workers_alive(&p->alive) > 0; }

unsigned __stdcall xsp_receiver(void *arg)
{
    xsocketpack *p = static_cast<xsocketpack *>(arg);
    p->ops->set_semaphore(&p->flags[0]);
    if (has(p->sock, XS_SERVER | XS_TCP))
        server_phase(p);
    else if (has(p->sock, XS_CLIENT | XS_TCP))
        client_phase(p);
    else if (has(p->sock, XS_UDP) || has(p->sock, XS_RAW))
        datagram_phase(p);
    p->ops->thread_exit(XSP_END_RECEIVER, p->owner_tid);
    OutputDebugStringA("THREAD EXIT xsocketpack_receiver");
    p->ops->set_semaphore(&p->flags[0]);
    x_worker_leave(&p->alive); /* the last touch of the pack */
    return 0;
}

unsigned __stdcall xsp_acceptor(void *arg)
{
    xsocketpack *p = static_cast<xsocketpack *>(arg);
    xsocket *s = p->sock;
    if (!has(p->sock, XS_SERVER)) {
        x_worker_leave(&p->alive);
        return 0;
    }
    p->ops->set_semaphore(&p->flags[1]);
    x_pace pace = {false, false};
    while (!stop_requested(p, &pace, XSP_STOP_ACCEPTOR)) {
        int c = s->ops->accept(s);
        if (c == -1) {
            x_pace_wait(&pace, p->events[1], kIdleMs);
            continue;
        }
        x_pace_took(&pace);
        EnterCriticalSection(&p->lock);
        p->last_accepted = c;
        const xsp_client client = {c, s->peer};
        p->clients->ops->append(p->clients, &client, sizeof client);
        p->event.sock = c;
        p->event.data = p->buffer;
        p->event.peer = s->peer;
        p->event.owner = p;
        p->event.length = XSP_CONNECTED;
        s->ops->set_socket_options(s, c, p->mode);
        if (p->events[0] != nullptr)
            WSAEventSelect(static_cast<SOCKET>(c), p->events[0], FD_READ | FD_CLOSE);
        xsp_deliver(p, XS_ON_STATUS);
        LeaveCriticalSection(&p->lock);
    }
    p->ops->thread_exit(XSP_END_ACCEPTOR, p->owner_tid);
    p->ops->set_semaphore(&p->flags[1]);
    x_worker_leave(&p->alive); /* the last touch of the pack */
    return 0;
}
