/* The start and stop handshake of a pack's worker threads.
 *
 * utilbox's worker pattern gives the handshake: the owner starts a worker
 * with thread_create and waits for its acknowledgement flag; it stops it
 * with a stop message and waits for the flag again; a wait that lapses is
 * written to the debugger output and the owner goes on. Going on must never
 * mean freeing what a late worker still reaches, and a late flag must never
 * pass for the next start's acknowledgement. So besides the flag a pack
 * keeps a count of the workers that may still touch it: the owner counts a
 * worker before it is created (it may start however late), the worker
 * leaves the count as its very last touch of the pack, and the owner frees
 * nothing while the count is above 0. Every pack (socket, serial, capture)
 * starts and stops its workers through these functions. */
#ifndef XWORKER_H
#define XWORKER_H

#include "utilbox.h"
#include "x_pause.h"

/* The utilbox functions of the handshake, taken from the pack's table. */
struct x_handshake {
    thread_create_fn thread_create;
    get_semaphore_fn get_semaphore;
};

#define X_HANDSHAKE(ops) (x_handshake{(ops)->thread_create, (ops)->get_semaphore})

/* How long, after the handshake's own wait, an owner goes on waiting for a
 * worker's end before it gives the pack up to a leak. */
#define X_WORKER_GRACE_MS 10000

inline int x_workers_alive(int *alive) { return __atomic_load_n(alive, __ATOMIC_ACQUIRE); }

/* Starts routine(arg) as a worker and waits `polls` for its start
 * acknowledgement, writing "Thread Create Fail\n" when it does not come. The
 * caller has made sure that no earlier worker is left (the count is 0), so
 * the flag is cleared first: nothing but this worker can set it. A thread
 * that could not be made (its id stays 0) is not counted. */
inline void x_worker_start(const x_handshake &h, unsigned(__stdcall *routine)(void *), void *arg, unsigned *tid,
                           unsigned char *flag, int polls, int *alive)
{
    __atomic_store_n(flag, 0, __ATOMIC_RELEASE);
    __atomic_add_fetch(alive, 1, __ATOMIC_ACQ_REL);
    *tid = 0;
    h.thread_create(routine, arg, tid);
    if (*tid == 0) {
        __atomic_sub_fetch(alive, 1, __ATOMIC_ACQ_REL);
        OutputDebugStringA("Thread Create Fail\n");
        return;
    }
    if (h.get_semaphore(polls, flag) == -1) {
        OutputDebugStringA("Thread Create Fail\n");
        __atomic_store_n(flag, 0, __ATOMIC_RELEASE);
    }
}

/* Asks worker tid to stop with message msg and waits about a second for its
 * end acknowledgement, writing "Thread Destroy Fail\n" when it does not come.
 * The request is posted again, 1 ms apart for up to 200 ms, while the worker
 * has no message queue yet (Windows gives it one at its first message call);
 * no fixed pause follows the post (utilbox's thread_destroy has one of 200
 * ms): the acknowledgement is what the owner waits for, so an idle worker
 * stops as soon as it has seen the request. */
inline void x_worker_stop(const x_handshake &h, unsigned msg, unsigned tid, unsigned char *flag)
{
    BOOL posted = PostThreadMessageA(tid, msg, 0, -1);
    for (int waited = 0; !posted && waited < 200; waited++) {
        x_pause(1);
        posted = PostThreadMessageA(tid, msg, 0, -1);
    }
    if (h.get_semaphore(1000, flag) == -1) {
        OutputDebugStringA("Thread Destroy Fail\n");
        __atomic_store_n(flag, 0, __ATOMIC_RELEASE);
    }
}

/* Waits up to ms for every counted worker to have left the pack. True when
 * none can reach it any more; false when one still runs, and the owner must
 * then leave everything that worker reaches allocated. The pause lets a
 * window thread serve what the worker sends it meanwhile. */
inline bool x_workers_gone(int *alive, int ms)
{
    for (int waited = 0; x_workers_alive(alive) > 0; waited++) {
        if (waited >= ms)
            return false;
        x_pause(1);
    }
    return true;
}

/* A worker's look for its stop request: message msg with lParam -1, taken
 * with the pack's get_thread_status and one try (a 1 ms pause when the
 * request is not there). */
inline bool x_stop_polled(get_thread_status_fn status, unsigned msg)
{
    int request = 0;
    return status(1, msg, &request) == 0 && request == -1;
}

/* The same look, its 1 ms pause spared while no such message waits: for
 * workers that wait for their data and the message together instead. */
inline bool x_stop_waiting(get_thread_status_fn status, unsigned msg)
{
    MSG m;
    const HWND thread_only = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    return PeekMessageA(&m, thread_only, msg, msg, PM_NOREMOVE) && x_stop_polled(status, msg);
}

/* The pace of a worker that waits for its data (a device, sockets) and its
 * message queue together instead of polling: it looks for its stop request
 * without the poll's 1 ms pause, takes what is there, and when there is
 * nothing waits until the handle is signalled or a message is posted. A
 * wait that ends for a message other than the stop request, or that said
 * the data were ready when a pass then found none (a device that hung up,
 * a socket in an error state), makes the next look take the poll's 1 ms
 * pause, so such a worker never spins. */
struct x_pace {
    bool paced;
    bool data_woke;
};

inline bool x_pace_stop(x_pace *w, get_thread_status_fn status, unsigned msg)
{
    return (w->paced ? x_stop_polled : x_stop_waiting)(status, msg);
}

/* The pass took something: the next look is quick again. */
inline void x_pace_took(x_pace *w) { w->paced = w->data_woke = false; }

/* The pass found nothing: waits up to ms for handle (none: only for a post). */
inline void x_pace_wait(x_pace *w, HANDLE handle, DWORD ms)
{
    w->paced = w->data_woke; /* ready but empty */
    const DWORD count = handle != nullptr ? 1 : 0;
    const DWORD woke = MsgWaitForMultipleObjects(count, &handle, FALSE, ms, QS_POSTMESSAGE);
    w->data_woke = count == 1 && woke == WAIT_OBJECT_0;
    w->paced = w->paced || woke == WAIT_OBJECT_0 + count || woke == WAIT_FAILED;
}

/* The worker's last touch of its pack, after its end acknowledgement. */
inline void x_worker_leave(int *alive) { __atomic_sub_fetch(alive, 1, __ATOMIC_ACQ_REL); }

#endif
