/* xserial, xserialpack and xserialmanager: the port on the platform's COM
 * calls, the pack's reader thread and the manager the component calls (what
 * each slot returns and refuses is noted in xserial.h). The reader waits for
 * bytes or its stop request together (xworker.h's pace) instead of polling
 * every millisecond; its buffer has a spare zero byte after its 1024, so a
 * consumer may terminate the data in place. */
#include "xobject.h"
#include "xserial.h"
#include "xworker.h"

#include <string.h>

namespace {

/* ---- xserial ---- */

int s_final(xserial *s) { return s != nullptr ? 0 : -1; }

int s_set_params(xserial *s, int baud, int data_bits, int stop_bits, int parity)
{
    s->baud = baud;
    s->data_bits = data_bits;
    s->stop_bits = stop_bits;
    s->parity = parity;
    return 0;
}

int s_init(xserial *s, const char *device, int baud, int data_bits, int stop_bits, int parity)
{
    if (s == nullptr || device == nullptr || strlen(device) >= sizeof s->device)
        return -1;
    strcpy(s->device, device);
    return s->ops->set_params(s, baud, data_bits, stop_bits, parity);
}

int s_set_reserved(xserial *s, int option)
{
    s->reserved = option;
    return 0;
}

int s_stop_bits_code(xserial *s) { return s->stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT; }

/* Steps 1 to 4 prepare the device as well as it allows; only its line
 * settings decide. A device that could not be opened fails at GetCommState. */
int s_configure(xserial *s)
{
    SetCommMask(s->handle, EV_RXCHAR);
    SetupComm(s->handle, 1024, 1024);
    PurgeComm(s->handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    COMMTIMEOUTS t = {MAXDWORD, 0, 0, 0, 0}; /* reads return at once with what has arrived */
    SetCommTimeouts(s->handle, &t);
    DCB dcb;
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(s->handle, &dcb))
        return -1;
    dcb.BaudRate = static_cast<DWORD>(s->baud);
    dcb.ByteSize = static_cast<BYTE>(s->data_bits);
    dcb.Parity = static_cast<BYTE>(s->parity);
    dcb.StopBits = static_cast<BYTE>(s->ops->stop_bits_code(s));
    return SetCommState(s->handle, &dcb) ? 0 : -1;
}

int s_close(xserial *s)
{
    if (s->handle != nullptr && s->handle != INVALID_HANDLE_VALUE)
        CloseHandle(s->handle);
    s->handle = nullptr;
    return 0;
}

HANDLE s_open(xserial *s)
{
    if (s->handle != nullptr)
        return nullptr; /* open already: close comes first */
    s->handle = CreateFileA(s->device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (s->handle == INVALID_HANDLE_VALUE) {
        s->handle = nullptr; /* the last error stays CreateFileA's: why the device did not open */
        return nullptr;
    }
    if (s->ops->configure(s) != 0) {
        s_close(s);
        return nullptr;
    }
    return s->handle;
}

int s_read(xserial *s, void *buffer, int capacity)
{
    DWORD n = 0;
    if (s->handle == nullptr || capacity <= 0 ||
        !ReadFile(s->handle, buffer, static_cast<DWORD>(capacity), &n, nullptr))
        return 0;
    return static_cast<int>(n);
}

int s_write(xserial *s, const void *data, int length)
{
    DWORD n = 0;
    if (s->handle == nullptr || length < 0)
        return -1;
    if (!WriteFile(s->handle, data, static_cast<DWORD>(length), &n, nullptr) && GetLastError() != ERROR_IO_PENDING)
        return -1;
    return static_cast<int>(n);
}

void fill_xserial(xserial_ops *o)
{
    o->init = s_init;
    o->final = s_final;
    o->set_reserved = s_set_reserved;
    o->open = s_open;
    o->configure = s_configure;
    o->set_params = s_set_params;
    o->close = s_close;
    o->read = s_read;
    o->write = s_write;
    o->check = s_final;
    o->stop_bits_code = s_stop_bits_code;
}

/* ---- xserialpack ---- */

/* utilbox's names in the order the pack resolves them */
// clang-format off
#define XSERIALPACK_UTILBOX(S)                                                                                 \
    S(msleep) S(signal_post) S(signal_peek) S(get_thread_id) S(get_thread_status) S(thread_detach)            \
    S(thread_create) S(thread_destroy) S(thread_exit) S(get_semaphore) S(set_semaphore)
// clang-format on

bool reader_alive(xserialpack *p) { return x_workers_alive(&p->alive) > 0; }

int p_check_baud(xserialpack *p, int baud)
{
    static const int accepted[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (p == nullptr)
        return -1;
    for (int b : accepted)
        if (b == baud)
            return baud;
    return -1;
}

int p_destroy(xserialpack *p);

int set_up(xserialpack *p, const char *device, int baud, int data_bits, int stop_bits, int parity, int reserved)
{
    if (new_xserial(&p->port) != 0)
        return -1;
    xserialpack_ops *ops = p->ops;
    const x_slot utilbox[] = {XSERIALPACK_UTILBOX(X_OPS_SLOT)};
    if (x_bind_utilbox(&p->utilbox, utilbox, X_COUNT(utilbox)) != 0)
        return -1;
    p->owner_tid = ops->get_thread_id();
    const int accepted = ops->check_baud(p, baud);
    if (accepted == -1)
        return -1;
    xserial *s = p->port;
    const int r = s->ops->init(s, device, accepted, data_bits, stop_bits, parity);
    if (r < 0)
        return r;
    return s->ops->set_reserved(s, reserved) < 0 ? -1 : 0;
}

/* Refuses (-1) a pack set up already (destroy comes first), a missing
 * utilbox, an unaccepted baud rate and a device name that does not fit. A
 * refused pack is left as new, so the next init may try other settings. */
int p_init(xserialpack *p, const char *device, int baud, int data_bits, int stop_bits, int parity, int reserved)
{
    if (p->port != nullptr || p->utilbox != nullptr)
        return -1;
    const int r = set_up(p, device, baud, data_bits, stop_bits, parity, reserved);
    if (r < 0)
        p->ops->destroy(p);
    return r;
}

int p_stop(xserialpack *p);

/* A pack destroyed while its reader runs is stopped first; when the reader
 * outlives the stop, nothing it reaches is released (-1). */
int p_destroy(xserialpack *p)
{
    if (p == nullptr)
        return -1;
    if (reader_alive(p) && !p->abandoned)
        p_stop(p);
    if (reader_alive(p))
        return -1;
    if (p->port != nullptr) {
        p->port->ops->close(p->port); /* a device left open */
        p->port->ops->final(p->port);
        delete_xserial(&p->port);
    }
    xserialpack_ops *ops = p->ops;
    const x_slot utilbox[] = {XSERIALPACK_UTILBOX(X_OPS_SLOT)};
    x_unbind_utilbox(&p->utilbox, utilbox, X_COUNT(utilbox));
    return 0;
}

HANDLE p_open(xserialpack *p) { return p->port != nullptr ? p->port->ops->open(p->port) : nullptr; }

int p_close(xserialpack *p)
{
    if (p->port == nullptr)
        return -1;
    return p->port->ops->close(p->port);
}

int p_set_recv_callback(xserialpack *p, xserial_callback callback, int, void *user)
{
    p->callback = callback;
    p->user = user;
    p->dispatcher = p->ops->dispatch;
    return 0;
}

/* The reader is started even when the device did not open: it then reads
 * nothing. Refused (-1) before init, and while a reader still runs. The
 * 100 ms pause after the handshake belongs to the start's contract. */
int p_start(xserialpack *p)
{
    if (p->port == nullptr || p->utilbox == nullptr || reader_alive(p))
        return -1;
    x_worker_start(X_HANDSHAKE(p->ops), p->ops->reader, p, &p->reader_tid, &p->flag, 1000, &p->alive);
    p->ops->msleep(100);
    return 0;
}

/* After the handshake the owner waits for the reader's end before the device
 * may be closed; a reader that outlives the grace leaves the pack abandoned
 * (-1). A pack without a reader returns 0 at once. */
int p_stop(xserialpack *p)
{
    if (p->utilbox == nullptr)
        return -1;
    if (p->reader_tid == 0 && !reader_alive(p))
        return 0;
    if (!p->abandoned)
        x_worker_stop(X_HANDSHAKE(p->ops), XSERIAL_STOP_READER, p->reader_tid, &p->flag);
    p->abandoned = !x_workers_gone(&p->alive, p->abandoned ? 0 : X_WORKER_GRACE_MS);
    if (p->abandoned)
        return -1;
    p->reader_tid = 0;
    return 0;
}

int p_read(xserialpack *p, void *buffer, int capacity)
{
    return p->port != nullptr ? p->port->ops->read(p->port, buffer, capacity) : -1;
}

int p_write(xserialpack *p, const void *data, int length)
{
    return p->port != nullptr ? p->port->ops->write(p->port, data, length) : -1;
}

int p_dispatch(x_recv_record *record, xserialpack *p)
{
    if (p->callback != nullptr)
        p->callback(record, p->user);
    return 0;
}

/* How long an idle reader sleeps at most between two looks for its stop
 * request; bytes and the request itself wake it at once. */
const DWORD kReaderIdleMs = 50;

/* One pass: look for the stop request, then take what has arrived, at most
 * one chunk. Between passes the reader waits on the device and its message
 * queue together, so bytes are taken as they come and an idle reader sleeps.
 * When that wait cannot block (a device that hung up stays "ready", a
 * message other than the stop request waits), the next pass takes the stop
 * poll with its 1 ms pause instead: the loop never spins. */
unsigned __stdcall p_reader(void *arg)
{
    xserialpack *p = static_cast<xserialpack *>(arg);
    char buffer[XSERIAL_CHUNK + 1] = {}; /* the spare byte stays 0 */
    p->ops->set_semaphore(&p->flag);
    x_pace pace = {false, false};
    while (!x_pace_stop(&pace, p->ops->get_thread_status, XSERIAL_STOP_READER)) {
        const int n = p->port->ops->read(p->port, buffer, XSERIAL_CHUNK);
        if (n < 1) {
            x_pace_wait(&pace, p->port->handle, kReaderIdleMs); /* a device that hung up is always ready */
            __atomic_store_n(&p->paced, pace.paced ? 1 : 0, __ATOMIC_RELAXED);
            continue;
        }
        if (p->dispatcher != nullptr) {
            x_recv_record record = {0, buffer, n};
            p->dispatcher(&record, p);
        }
        memset(buffer, 0, XSERIAL_CHUNK);
        x_pace_took(&pace);
        __atomic_store_n(&p->paced, 0, __ATOMIC_RELAXED);
    }
    p->ops->set_semaphore(&p->flag);
    p->ops->thread_exit(XSERIAL_END_READER, p->owner_tid);
    x_worker_leave(&p->alive); /* the last touch of the pack */
    return 0;
}

void fill_xserialpack(xserialpack_ops *o)
{
    o->init = p_init;
    o->destroy = p_destroy;
    o->open = p_open;
    o->close = p_close;
    o->set_recv_callback = p_set_recv_callback;
    o->start = p_start;
    o->stop = p_stop;
    o->read = p_read;
    o->write = p_write;
    o->check_baud = p_check_baud;
    o->dispatch = p_dispatch;
    o->reader = p_reader;
}

/* ---- xserialmanager ---- */

int m_create(xserialmanager *m)
{
    if (m->pack != nullptr)
        return -1;
    return new_xserialpack(&m->pack);
}

int m_destroy(xserialmanager *m) { return delete_xserialpack(&m->pack); }

/* Every slot that reaches the pack refuses (-1) a pack that is gone or, past
 * the open, not set up (released). */
xserialpack *ready_pack(xserialmanager *m)
{
    return m->pack != nullptr && m->pack->port != nullptr ? m->pack : nullptr;
}

int m_open(xserialmanager *m, const char *device, int baud, int data_bits, int stop_bits, int parity, int reserved)
{
    xserialpack *p = m->pack;
    if (p == nullptr)
        return -1;
    const int r = p->ops->init(p, device, baud, data_bits, stop_bits, parity, reserved);
    p->ops->set_recv_callback(p, m->ops->dispatch, 0, m);
    return r;
}

int m_release(xserialmanager *m)
{
    xserialpack *p = ready_pack(m);
    return p != nullptr ? p->ops->destroy(p) : -1;
}

/* A device that cannot be opened or configured fails the start (-1, no
 * reader); the platform's last error says why. */
int m_start(xserialmanager *m)
{
    xserialpack *p = ready_pack(m);
    if (p == nullptr)
        return -1;
    if (p->ops->open(p) == nullptr)
        return -1;
    return p->ops->start(p);
}

int m_stop(xserialmanager *m)
{
    xserialpack *p = ready_pack(m);
    if (p == nullptr)
        return -1;
    if (p->ops->stop(p) != 0)
        return -1; /* the reader still runs: the device stays open under it */
    return p->ops->close(p);
}

int m_write(xserialmanager *m, const void *data, int length)
{
    xserialpack *p = ready_pack(m);
    return p != nullptr ? p->ops->write(p, data, length) : -1;
}

int m_read(xserialmanager *m, void *buffer, int capacity)
{
    xserialpack *p = ready_pack(m);
    return p != nullptr ? p->ops->read(p, buffer, capacity) : -1;
}

int m_set_callback(xserialmanager *m, xserial_callback callback, void *user)
{
    m->callback = callback;
    m->user = user;
    return 0;
}

/* Its pack slot is never filled, so it has nothing to forward to. */
int m_reserved(xserialmanager *, int, int, int, int) { return -1; }

int m_dispatch(x_recv_record *record, void *user)
{
    xserialmanager *m = static_cast<xserialmanager *>(user);
    if (m->callback != nullptr)
        m->callback(record, m->user);
    return 0;
}

void fill_xserialmanager(xserialmanager_ops *o)
{
    o->create = m_create;
    o->destroy = m_destroy;
    o->open = m_open;
    o->release = m_release;
    o->start = m_start;
    o->stop = m_stop;
    o->write = m_write;
    o->read = m_read;
    o->set_callback = m_set_callback;
    o->reserved = m_reserved;
    o->dispatch = m_dispatch;
}

} // namespace

extern "C" int new_xserial(xserial **out) { return x_new(out, &xserial::ops, fill_xserial); }
extern "C" int delete_xserial(xserial **p) { return x_delete(p, &xserial::ops); }
extern "C" int new_xserialpack(xserialpack **out) { return x_new(out, &xserialpack::ops, fill_xserialpack); }
/* A pack still set up (or with a reader) is destroyed first; one whose
 * reader outlives that is left allocated and forgotten (-1). */
extern "C" int delete_xserialpack(xserialpack **p)
{
    if (*p != nullptr && (*p)->ops != nullptr &&
        ((*p)->port != nullptr || (*p)->utilbox != nullptr || reader_alive(*p)) && p_destroy(*p) != 0) {
        *p = nullptr;
        return -1;
    }
    return x_delete(p, &xserialpack::ops);
}
extern "C" int new_xserialmanager(xserialmanager **out)
{
    return x_new(out, &xserialmanager::ops, fill_xserialmanager);
}
extern "C" int delete_xserialmanager(xserialmanager **p) { return x_delete(p, &xserialmanager::ops); }
