/*
 * Counts test frames on one adapter with plain libpcap, for comparison with the capture pack.
 * plain_capture_start opens and activates the handle, then starts a thread that counts each frame
 * bench_frame accepts in the shared PlainCapture. plain_capture_stop ends that thread, closes the
 * handle, frees the object and returns the count, so it must be called exactly once for each
 * started capture.
 */
#include "plain_capture.h"

#include <pcap/pcap.h>
#include <poll.h>

#include <atomic>
#include <thread>

struct PlainCapture {
    pcap_t *handle = nullptr;
    std::atomic<long> got{0};
    std::atomic<bool> done{false};
    std::thread loop;
};

namespace {
void count(u_char *user, const struct pcap_pkthdr *header, const u_char *data)
{
    if (bench_frame(data, header->caplen))
        ++reinterpret_cast<PlainCapture *>(user)->got;
}
} // namespace

/* An immediate-mode handle read with pcap_dispatch after a poll on its
 * descriptor, with the channel's snapshot length and ring size. */
PlainCapture *plain_capture_start(const char *adapter)
{
    char error[PCAP_ERRBUF_SIZE];
    pcap_t *h = pcap_create(adapter, error);
    if (h == nullptr)
        return nullptr;
    // Any failed setting or failed activation closes the handle and yields null, so a caller never
    // receives a half-configured capture.
    if (pcap_set_snaplen(h, 2048) != 0 || pcap_set_promisc(h, 1) != 0 || pcap_set_buffer_size(h, 8 << 20) != 0 ||
        pcap_set_immediate_mode(h, 1) != 0 || pcap_activate(h) < 0 || pcap_setnonblock(h, 1, error) != 0) {
        pcap_close(h);
        return nullptr;
    }
    PlainCapture *c = new PlainCapture;
    c->handle = h;
    // The poll times out after 10 ms and the handle is non-blocking, so the done flag is checked
    // at least that often even when no frames arrive.
    c->loop = std::thread([c] {
        struct pollfd p = {pcap_get_selectable_fd(c->handle), POLLIN, 0};
        while (!c->done) {
            poll(&p, 1, 10);
            pcap_dispatch(c->handle, -1, count, reinterpret_cast<u_char *>(c));
        }
    });
    return c;
}

long plain_capture_stop(PlainCapture *c)
{
    // done is set before the join so the loop can exit. The count is read only after the thread
    // has ended, so no frame is counted late.
    c->done = true;
    c->loop.join();
    pcap_close(c->handle);
    const long n = c->got;
    delete c;
    return n;
}
