/* xsocketpack: one xsocket turned into a working endpoint. Settings arrive as
 * text keys; in callback mode a receiver thread (and for a TCP server an
 * acceptor thread) reports everything through three callbacks that share one
 * event record. Sends run on the caller's thread. */
#ifndef XSOCKETPACK_H
#define XSOCKETPACK_H

#include "conduit.h"
#include "utilbox.h" /* the _fn types of the utilbox slots */
#include "xdlist.h"
#include "xsocket.h"

/* thread messages of the workers (thread 0 receiver, 1 acceptor) */
#define XSP_STOP_RECEIVER 2654
#define XSP_STOP_ACCEPTOR 2655
#define XSP_END_RECEIVER 2670
#define XSP_END_ACCEPTOR 2671

/* BUCKET_SIZE above this is refused by open */
#define XSP_MAX_BUCKET (16 * 1024 * 1024)

struct xsocketpack;

/* The one event record of a pack; valid only while a callback runs. */
struct xsocket_event {
    int sock;
    void *data;
    int length; /* bytes received (> 0) or a status code (<= 0) */
    struct sockaddr_in peer;
    xsocketpack *owner;
};

typedef int (*xsocket_callback)(xsocket_event *event, void *user);
typedef int (*xsocket_dispatch)(xsocket_event *event, xsocketpack *pack);

struct xsocketpack_ops {
    /* 0; -1 for a PORT or REMOTE_PORT whose leading digits make a number
     * outside 0..65535 (the field keeps its value) */
    int (*set_config)(xsocketpack *self, const char *key, const char *value);
    int (*open)(xsocketpack *self);
    int (*create)(xsocketpack *self);
    int (*destroy)(xsocketpack *self);
    int (*start)(xsocketpack *self, unsigned char mode);
    int (*stop)(xsocketpack *self);
    int (*connect)(xsocketpack *self);
    int (*disconnect)(xsocketpack *self);
    int (*reserved)(xsocketpack *self);
    int (*send_to)(xsocketpack *self, int s, const void *data, int length, struct sockaddr_in addr);
    int (*recv_from)(xsocketpack *self, int s, void *buffer, int capacity, struct sockaddr_in *from);
    int (*send)(xsocketpack *self, int s, const void *data, int length);
    int (*recv)(xsocketpack *self, int s, void *buffer, int capacity);
    int (*spare1)(xsocketpack *self);
    int (*spare2)(xsocketpack *self);
    int (*set_callback)(xsocketpack *self, xsocket_callback callback, int index, void *user);
    int (*start_threads)(xsocketpack *self);
    int (*stop_threads)(xsocketpack *self);
    unsigned(__stdcall *receiver)(void *pack);
    unsigned(__stdcall *acceptor)(void *pack);
    xsocket_dispatch dispatch_recv;
    xsocket_dispatch dispatch_recv_from;
    xsocket_dispatch dispatch_status;
    char *(*address_to_text)(xsocketpack *self, struct sockaddr_in addr);
    unsigned (*text_to_address)(xsocketpack *self, const char *text);
    /* utilbox, bound by open */
    get_semaphore_fn get_semaphore;
    set_semaphore_fn set_semaphore;
    signal_post_fn signal_post;
    signal_peek_fn signal_peek;
    get_thread_id_fn get_thread_id;
    get_thread_status_fn get_thread_status;
    thread_detach_fn thread_detach;
    thread_create_fn thread_create;
    thread_destroy_fn thread_destroy;
    thread_exit_fn thread_exit;
    timer_start_fn timer_start;
    timer_stop_fn timer_stop;
    timer_elapsed_fn timer_elapsed;
    msleep_fn msleep;
    void (*empty39)(void);
    void (*empty40)(void);
    fprint_buffer_fn fprint_buffer;
    get_hostip_fn get_hostip;
};
static_assert(sizeof(xsocketpack_ops) == 43 * sizeof(void *), "xsocketpack has 43 slots");

struct xsocketpack {
    xsocket_dispatch dispatchers[3];
    xsocket_callback callbacks[3];
    void *users[3];
    xsocket *sock;
    xdlistpack *clients; /* one 4-byte socket handle per accepted connection */
    int thread_count;
    unsigned owner_tid;
    unsigned thread_ids[2]; /* receiver, acceptor */
    unsigned char flags[2]; /* acknowledgement flags */
    int last_accepted;
    HMODULE utilbox;
    unsigned char mode; /* 0 callback mode, 1 blocking, other: non-blocking without threads */
    /* configuration */
    char ip[20];
    uint16_t port;
    int listen;
    char desc[20];
    char proto[4];
    char role[8];
    char cast[16];
    char remote[16];
    char remote_ip[20];
    uint16_t remote_port;
    int bucket_size;
    int bucket_count;
    int connection_timeout;
    unsigned char console_print;
    xsocketpack_ops *ops;
    xsocket_event event;
    char *buffer; /* bucket_size bytes and one spare, so a consumer may terminate the data in place */
    /* Serialises every access to the client list and every delivery, from
     * filling the event record until the callback returns. Initialised by
     * open, deleted by destroy; never held while waiting for a thread. */
    CRITICAL_SECTION lock;
    unsigned char lock_ready;
    /* The own socket's handle as start made it, for the closing status
     * events. When the receiver closes the own socket (a TCP client whose
     * connection failed or ended) it sets sock->sock to -1 under the lock at
     * once, so that neither disconnect nor a send on handle 0 ever uses the
     * number again, which by then may belong to another file. */
    int own_number;
    /* The address the own socket's status events name: for a client the
     * server it reaches, else the own bound address (set by start). */
    struct sockaddr_in own_address;
    /* Workers that may still touch the pack (xworker.h): counted by the
     * owner before each is created, left by the worker as its last touch.
     * Atomic accesses only. Nothing the workers reach is freed while it is
     * above 0; a pack whose workers outlived the stop's grace is left
     * allocated (a leak, never a use after free). */
    int alive;
    /* Set by a stop whose workers outlived the grace; destroy then refuses
     * at once instead of waiting again, and the next stop, once they are
     * gone, only forgets them. Owner thread only. */
    unsigned char abandoned;
    /* The workers' wake events (receiver, acceptor): the sockets each serves
     * are selected into its event, and it waits for them and its message
     * queue together. Made by start_threads, closed by stop once the
     * workers are gone. */
    HANDLE events[2];
    /* Set by a start that succeeded, cleared by disconnect: a pack whose
     * start failed closes what it made without closing status events.
     * Owner thread only. */
    unsigned char running;
};

/* Calls dispatcher i with the pack's record (the caller holds the lock); a
 * dispatcher that was never set is skipped instead of called through null. */
static inline void xsp_deliver(xsocketpack *p, int i)
{
    if (p->dispatchers[i] != nullptr)
        p->dispatchers[i](&p->event, p);
}

#endif
