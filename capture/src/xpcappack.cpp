/* xpcappack: the adapter chosen by its MAC, its capture and send threads
 * (what each slot returns and refuses is noted in xpcap.h). The capture
 * thread pays the stop poll's 1 ms only when a message waits and waits for
 * frames on the adapter itself, 10 ms at a time, so frames are taken as fast
 * as they come; the send frame is shared with the send thread under a lock,
 * so no frame goes out half updated. */
#include "device.h"
#include "xobject.h"
#include "xpcap.h"
#include "xworker.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

/* utilbox's names in the order the pack resolves them */
// clang-format off
#define XPCAPPACK_UTILBOX(S)                                                                                   \
    S(signal_post) S(signal_peek) S(get_thread_id) S(get_thread_status) S(thread_create) S(thread_destroy)    \
    S(thread_exit) S(fprint_buffer) S(get_semaphore) S(set_semaphore)
// clang-format on

/* how long the capture thread waits on the adapter before it looks for its
 * stop message again */
const int kCaptureSliceMs = 10;

bool workers_alive(xpcappack *p) { return x_workers_alive(&p->alive) > 0; }

int p_init(xpcappack *p)
{
    if (p->pcap != nullptr)
        return -1;
    const int made = new_xpcap(&p->pcap);
    if (made != 0)
        return made;
    p->pcap->ops->init(p->pcap);
    p->flags = 0;
    if (!p->frame_lock_ready) {
        InitializeCriticalSection(&p->frame_lock);
        p->frame_lock_ready = 1;
    }
    if (!p->dump_lock_ready) {
        InitializeCriticalSection(&p->dump_lock);
        p->dump_lock_ready = 1;
    }
    xpcappack_ops *ops = p->ops;
    const x_slot utilbox[] = {XPCAPPACK_UTILBOX(X_OPS_SLOT)};
    if (x_bind_utilbox(&p->utilbox, utilbox, X_COUNT(utilbox)) != 0)
        return -1;
    p->owner_tid = ops->get_thread_id();
    return 0;
}

/* After the handshake the owner waits for the workers' end; workers that
 * outlive the grace leave the pack abandoned. True when none is left. */
bool wait_workers_gone(xpcappack *p)
{
    p->abandoned = !x_workers_gone(&p->alive, p->abandoned ? 0 : X_WORKER_GRACE_MS);
    if (!p->abandoned)
        p->capture_tid = p->send_tid = 0;
    return !p->abandoned;
}

/* Asks the workers to stop and waits for their end: every worker left
 * with all, else those whose flag came with XPCAP_STOPPABLE. True when none
 * that was asked is left. */
bool stop_workers(xpcappack *p, bool all)
{
    if (all && !workers_alive(p))
        return true;
    const bool stoppable = all || (p->flags & XPCAP_STOPPABLE) != 0;
    bool asked = false;
    if (stoppable && !p->abandoned) {
        if ((all || (p->flags & XPCAP_CAPTURE) != 0) && p->capture_tid != 0) {
            x_worker_stop(X_HANDSHAKE(p->ops), XPCAP_STOP_CAPTURE, p->capture_tid, &p->ack);
            asked = true;
        }
        if ((all || (p->flags & XPCAP_SEND) != 0) && p->send_tid != 0) {
            x_worker_stop(X_HANDSHAKE(p->ops), XPCAP_STOP_SEND, p->send_tid, &p->ack);
            asked = true;
        }
    }
    return asked || p->abandoned ? wait_workers_gone(p) : true;
}

int p_stop(xpcappack *p)
{
    if (p->utilbox == nullptr)
        return -1;
    const bool gone = stop_workers(p, false);
    p->flags = 0;
    return gone ? 0 : -1;
}

int p_destroy(xpcappack *p)
{
    if (p == nullptr)
        return -1;
    if (!stop_workers(p, true))
        return -1;
    p->flags = 0;
    if (p->pcap != nullptr) {
        p->pcap->ops->close(p->pcap);
        p->pcap->ops->free_devices(p->pcap);
        p->pcap->ops->final(p->pcap);
        delete_xpcap(&p->pcap);
    }
    if (p->frame_lock_ready) {
        DeleteCriticalSection(&p->frame_lock);
        p->frame_lock_ready = 0;
    }
    if (p->dump_lock_ready) {
        if (p->dump != nullptr && !dev_dump_flush(p->dump, &p->dump_whole))
            dev_dump_give_up(p->dump, p->dump_whole); /* the close then cuts no frame */
        dev_dump_close(p->dump);
        p->dump = nullptr;
        DeleteCriticalSection(&p->dump_lock);
        p->dump_lock_ready = 0;
    }
    free(p->filter);
    p->filter = nullptr;
    xpcappack_ops *ops = p->ops;
    const x_slot utilbox[] = {XPCAPPACK_UTILBOX(X_OPS_SLOT)};
    x_unbind_utilbox(&p->utilbox, utilbox, X_COUNT(utilbox));
    return 0;
}

bool mac_at(const char *text, size_t length)
{
    if (length < 15)
        return false;
    for (size_t i = 2; i <= 14; i += 3)
        if (text[i] != ':')
            return false;
    return true;
}

/* The wanted MAC from the text itself, or from the first line of the file it
 * names (dashes become colons). False when the file cannot be read. */
bool wanted_mac(xpcappack *p, const char *text)
{
    memset(p->wanted_mac, 0, sizeof p->wanted_mac);
    const size_t length = strnlen(text, sizeof p->wanted_mac);
    if (mac_at(text, length)) {
        memcpy(p->wanted_mac, text, length < 17 ? length : 17);
        return true;
    }
    FILE *f = fopen(text, "r");
    if (f == nullptr)
        return false;
    char line[64] = "";
    const bool read = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (!read)
        return false;
    for (size_t i = 0; i < 17 && line[i] != '\0' && line[i] != '\n' && line[i] != '\r'; i++)
        p->wanted_mac[i] = line[i];
    for (size_t i = 2; i <= 14; i += 3)
        p->wanted_mac[i] = ':';
    return true;
}

int p_open(xpcappack *p, const char *text)
{
    if (p->pcap == nullptr || text == nullptr || workers_alive(p))
        return -1;
    xpcap *x = p->pcap;
    x->ops->close(x);
    if (!wanted_mac(p, text))
        return -1;
    x->ops->check(x);
    if (x->ops->find_devices(x) != 0)
        return -1;
    p->wanted_mac[17] = '\0';
    bool chosen = false;
    for (const struct pcap_if *a = x->devices; a != nullptr && !chosen; a = dev_following(a)) {
        if (!dev_has_address(a) || x->ops->open(x, dev_name(a)) != 0)
            continue;
        if (x->ops->get_mac(x, p->adapter_mac) == 1 && strcmp(p->adapter_mac, p->wanted_mac) == 0) {
            snprintf(p->destination_mac, sizeof p->destination_mac, "%02x:%02x:%02x:%02x:%02x:%02x", 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0xFF);
            chosen = true;
        } else {
            x->ops->close(x);
        }
    }
    x->ops->release_devices(x);
    memset(p->scratch, 0, sizeof p->scratch);
    if (chosen && p->filter != nullptr && dev_filter(x->handle, p->filter, x->error) != 0) {
        x->ops->close(x);
        return -1;
    }
    return chosen ? 0 : -1;
}

int p_close(xpcappack *p)
{
    if (p->pcap == nullptr)
        return -1;
    p->pcap->ops->release_devices(p->pcap);
    if (workers_alive(p))
        return -1; /* the adapter stays open under the worker that reads it */
    return p->pcap->ops->close(p->pcap);
}

int p_start(xpcappack *p, unsigned char flags)
{
    if (p->flags != 0 || p->utilbox == nullptr || workers_alive(p))
        return -1;
    p->flags = flags;
    if (flags & XPCAP_CAPTURE)
        x_worker_start(X_HANDSHAKE(p->ops), p->ops->capture_thread, p, &p->capture_tid, &p->ack, 1000, &p->alive);
    if (flags & XPCAP_SEND)
        x_worker_start(X_HANDSHAKE(p->ops), p->ops->send_thread, p, &p->send_tid, &p->ack, 1000, &p->alive);
    return 0;
}

int p_set_recv_callback(xpcappack *p, xpcap_callback callback, int, void *user)
{
    p->callback = callback;
    p->user = user;
    return 0;
}

int p_set_send_frame(xpcappack *p, const void *data, int length)
{
    if (p->pcap == nullptr || !p->frame_lock_ready || length < 0 || (data == nullptr && length > 0))
        return -1;
    if (length == 0)
        return 0;
    EnterCriticalSection(&p->frame_lock);
    memcpy(p->pcap->send_frame, data, static_cast<size_t>(length < XPCAP_FRAME_MAX ? length : XPCAP_FRAME_MAX));
    LeaveCriticalSection(&p->frame_lock);
    return 0;
}

int p_get_header(xpcappack *p, void *destination)
{
    return p->pcap != nullptr ? p->pcap->ops->get_header(p->pcap, destination) : -1;
}

int p_get_mac_list(xpcappack *p, char **list)
{
    if (p->pcap == nullptr || list == nullptr)
        return 0;
    xpcap *x = p->pcap;
    if (x->ops->find_devices(x) != 0)
        return 0;
    int count = 0;
    for (const struct pcap_if *a = x->devices; a != nullptr && list[count] != nullptr; a = dev_following(a)) {
        if (!dev_has_address(a))
            continue;
        char error[256];
        struct pcap *probe = dev_open(dev_name(a), error);
        if (probe == nullptr)
            continue;
        char text[18];
        if (dev_mac(probe, dev_name(a), text) == 1)
            memcpy(list[count++], text, sizeof text);
        dev_close(probe);
    }
    x->ops->release_devices(x);
    return count;
}

/* Under dump_lock: writing failed; the file keeps its whole frames and is
 * closed, and the reason waits for dump_error. */
void dump_failed(xpcappack *p)
{
    snprintf(p->dump_failure, sizeof p->dump_failure, "cannot write the pcap file: %s", strerror(errno));
    dev_dump_give_up(p->dump, p->dump_whole);
    dev_dump_close(p->dump);
    __atomic_store_n(&p->dump, static_cast<struct pcap_dumper *>(nullptr), __ATOMIC_RELEASE);
}

/* Under dump_lock: the buffered frames are written once a second, and
 * whenever 2 KB wait: the file's buffer (4 KB or more) then never fills and
 * writes part of a frame on its own, so a failed write can be taken back to
 * the last whole frame. */
void dump_flush_due(xpcappack *p)
{
    const DWORD now = GetTickCount();
    if (p->dump_dirty && (now - p->dump_flushed >= 1000 || dev_dump_position(p->dump) - p->dump_whole >= 2048)) {
        if (!dev_dump_flush(p->dump, &p->dump_whole)) {
            dump_failed(p);
            return;
        }
        p->dump_flushed = now;
        p->dump_dirty = 0;
    }
}

/* One frame to the pcap file, if one is set: a captured frame with its
 * header, a sent one (header null) with the time now. */
void dump_frame(xpcappack *p, const struct pcap_pkthdr *header, const void *data, int length)
{
    if (!p->dump_lock_ready || __atomic_load_n(&p->dump, __ATOMIC_ACQUIRE) == nullptr)
        return; /* no file: no lock taken for the frame */
    EnterCriticalSection(&p->dump_lock);
    if (p->dump != nullptr) {
        if (header != nullptr)
            dev_dump(p->dump, header, static_cast<const unsigned char *>(data));
        else
            dev_dump_sent(p->dump, data, length);
        p->dump_dirty = 1;
        if (!dev_dump_healthy(p->dump))
            dump_failed(p);
        else
            dump_flush_due(p);
    }
    LeaveCriticalSection(&p->dump_lock);
}

/* The capture thread, between frames: a quiet adapter still gets its last
 * frames written within a second. */
void dump_idle(xpcappack *p)
{
    if (__atomic_load_n(&p->dump, __ATOMIC_ACQUIRE) == nullptr)
        return;
    EnterCriticalSection(&p->dump_lock);
    if (p->dump != nullptr)
        dump_flush_due(p);
    LeaveCriticalSection(&p->dump_lock);
}

int p_write_to(xpcappack *p, const void *data, int length)
{
    if (p->pcap == nullptr || p->pcap->ops->send(p->pcap, data, length) != 0)
        return -1;
    dump_frame(p, nullptr, data, length);
    return 0;
}

int p_set_filter(xpcappack *p, const char *expression, char *error)
{
    if (p->pcap == nullptr || error == nullptr)
        return -1;
    error[0] = '\0';
    if (expression == nullptr || expression[0] == '\0') {
        free(p->filter);
        p->filter = nullptr;
        return 0;
    }
    if (dev_filter_check(expression, error) != 0)
        return -1;
    char *copy = strdup(expression);
    if (copy == nullptr) {
        snprintf(error, XPCAP_ERROR_SIZE, "out of memory");
        return -1;
    }
    free(p->filter);
    p->filter = copy;
    return 0;
}

int p_set_dump(xpcappack *p, const char *file, char *error)
{
    if (!p->dump_lock_ready || error == nullptr)
        return -1;
    error[0] = '\0';
    struct pcap_dumper *opened = nullptr;
    if (file != nullptr && (opened = dev_dump_open(file, error)) == nullptr)
        return -1;
    EnterCriticalSection(&p->dump_lock);
    struct pcap_dumper *old = p->dump;
    __atomic_store_n(&p->dump, opened, __ATOMIC_RELEASE); /* the threads look without the lock first */
    p->dump_flushed = GetTickCount();
    p->dump_dirty = 0;
    p->dump_whole = opened != nullptr ? dev_dump_position(opened) : 0;
    p->dump_failure[0] = '\0';
    LeaveCriticalSection(&p->dump_lock);
    dev_dump_close(old); /* no thread reaches it any more */
    return 0;
}

int p_dump_error(xpcappack *p, char *error)
{
    if (!p->dump_lock_ready || error == nullptr)
        return -1;
    EnterCriticalSection(&p->dump_lock);
    snprintf(error, XPCAP_ERROR_SIZE, "%s", p->dump_failure);
    LeaveCriticalSection(&p->dump_lock);
    return error[0] != '\0' ? -1 : 0;
}

int p_read_from(xpcappack *p, void *buffer)
{
    if (p->pcap == nullptr || buffer == nullptr || p->capture_tid != 0)
        return -1;
    xpcap *x = p->pcap;
    const int r = x->ops->next(x);
    if (r <= 0)
        return r < 0 ? -1 : 0;
    const int n = dev_frame_length(x->last_header, XPCAP_FRAME_MAX);
    memcpy(buffer, x->last_data, static_cast<size_t>(n));
    return n;
}

void worker_end(xpcappack *p, unsigned end_msg)
{
    p->ops->set_semaphore(&p->ack);
    p->ops->thread_exit(end_msg, p->owner_tid);
    x_worker_leave(&p->alive); /* the last touch of the pack */
}

unsigned __stdcall p_capture_thread(void *arg)
{
    xpcappack *p = static_cast<xpcappack *>(arg);
    xpcap *x = p->pcap;
    p->ops->set_semaphore(&p->ack);
    bool failing = false; /* an adapter that went down answers every read at once with an error */
    while (!(failing ? x_stop_polled : x_stop_waiting)(p->ops->get_thread_status, XPCAP_STOP_CAPTURE)) {
        const int r = dev_next(x->handle, kCaptureSliceMs, &x->last_header, &x->last_data);
        failing = r < 0;
        __atomic_store_n(&p->failing, failing ? 1 : 0, __ATOMIC_RELAXED);
        if (r != 1) {
            dump_idle(p);
            continue;
        }
        dump_frame(p, x->last_header, x->last_data, 0);
        const int n = dev_frame_length(x->last_header, XPCAP_FRAME_MAX);
        if (n == 0 || p->callback == nullptr)
            continue;
        x_recv_record record = {0, const_cast<unsigned char *>(x->last_data), n};
        p->callback(&record, p->user);
    }
    worker_end(p, XPCAP_END_CAPTURE);
    return 0;
}

/* Sends the first 86 bytes of the send frame once a pass; the stop poll's
 * 1 ms is the only pause between two. */
unsigned __stdcall p_send_thread(void *arg)
{
    xpcappack *p = static_cast<xpcappack *>(arg);
    p->ops->set_semaphore(&p->ack);
    unsigned char frame[XPCAP_SEND_LENGTH];
    while (!x_stop_polled(p->ops->get_thread_status, XPCAP_STOP_SEND)) {
        EnterCriticalSection(&p->frame_lock);
        memcpy(frame, p->pcap->send_frame, sizeof frame);
        LeaveCriticalSection(&p->frame_lock);
        if (p->pcap->ops->send(p->pcap, frame, XPCAP_SEND_LENGTH) == 0)
            dump_frame(p, nullptr, frame, XPCAP_SEND_LENGTH);
    }
    worker_end(p, XPCAP_END_SEND);
    return 0;
}

void fill_xpcappack(xpcappack_ops *o)
{
    o->init = p_init;
    o->destroy = p_destroy;
    o->open = p_open;
    o->close = p_close;
    o->start = p_start;
    o->stop = p_stop;
    o->set_recv_callback = p_set_recv_callback;
    o->set_send_frame = p_set_send_frame;
    o->get_header = p_get_header;
    o->get_mac_list = p_get_mac_list;
    o->write_to = p_write_to;
    o->read_from = p_read_from;
    o->capture_thread = p_capture_thread;
    o->send_thread = p_send_thread;
    o->set_filter = p_set_filter;
    o->set_dump = p_set_dump;
    o->dump_error = p_dump_error;
}

} // namespace

extern "C" int new_xpcappack(xpcappack **out) { return x_new(out, &xpcappack::ops, fill_xpcappack); }
/* A pack still set up (or with a worker left) is destroyed first; one whose
 * workers outlive that is left allocated and forgotten (-1). */
extern "C" int delete_xpcappack(xpcappack **p)
{
    if (*p != nullptr && (*p)->ops != nullptr && ((*p)->pcap != nullptr || (*p)->utilbox != nullptr) &&
        p_destroy(*p) != 0) {
        *p = nullptr;
        return -1;
    }
    return x_delete(p, &xpcappack::ops);
}
