/* capture_bench: frames per second reaching the capture pack's callback
 * while a Python peer floods a veth pair, against a plain libpcap loop on the
 * same adapter in the same run. Makes its own pair of network namespaces, so
 * it needs root. Prints each figure and the ratio to the baseline. A
 * measurement, not a test: nothing here passes or fails. */
#include "bench_support.h"
#include "netns_pair.h"
#include "plain_capture.h"
#include "xpcap.h"

#include <atomic>
#include <string>

namespace {

const char *const kMac = "02:00:00:00:0a:01";
const char *const kMacUpper = "02:00:00:00:0A:01";
const char *const kSeconds = "2";
/* a 64-byte broadcast frame of a type nothing else on the pair uses */
const std::string kFrameHex = "ffffffffffff020000000b0288b5" + std::string(100, 'a');

/* Runs the flood in B for kSeconds; the frames it sent, or 0. */
long flood(const NetnsPair &pair)
{
    const std::string cmd =
        pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py flood " + pair.vb() + " " + kFrameHex + " " + kSeconds);
    FILE *f = popen(cmd.c_str(), "r");
    long sent = 0;
    if (f == nullptr)
        return 0;
    if (fscanf(f, "%ld", &sent) != 1)
        sent = 0;
    pclose(f);
    return sent;
}

struct Figures {
    double fps;
    long sent;
};

int on_frame(x_recv_record *r, void *user)
{
    if (bench_frame(static_cast<unsigned char *>(r->data), static_cast<unsigned>(r->length)))
        ++*static_cast<std::atomic<long> *>(user);
    return 0;
}

Figures measure_channel(const NetnsPair &pair)
{
    Figures f = {0, 0};
    xpcappack *p = nullptr;
    std::atomic<long> got{0};
    if (new_xpcappack(&p) != 0 || p->ops->init(p) != 0) {
        fprintf(stderr, "capture_bench: the pack did not start (is utilbox beside the program?)\n");
        return f;
    }
    p->ops->set_recv_callback(p, on_frame, 0, &got);
    if (p->ops->open(p, kMacUpper) != 0) {
        fprintf(stderr, "capture_bench: no adapter with %s\n", kMacUpper);
        return f;
    }
    p->ops->start(p, XPCAP_STOPPABLE | XPCAP_CAPTURE);
    const double t0 = now_s();
    f.sent = flood(pair);
    Sleep(200); /* what is still in the ring */
    f.fps = static_cast<double>(got.load()) / (now_s() - t0);
    p->ops->stop(p);
    p->ops->close(p);
    p->ops->destroy(p);
    delete_xpcappack(&p);
    return f;
}

Figures measure_baseline(const NetnsPair &pair)
{
    Figures f = {0, 0};
    PlainCapture *c = plain_capture_start(pair.va().c_str());
    if (c == nullptr) {
        fprintf(stderr, "capture_bench: libpcap could not open %s\n", pair.va().c_str());
        return f;
    }
    const double t0 = now_s();
    f.sent = flood(pair);
    Sleep(200); /* what is still in the ring */
    const long got = plain_capture_stop(c);
    f.fps = static_cast<double>(got) / (now_s() - t0);
    return f;
}

} // namespace

int main()
{
    NetnsOptions o;
    o.mac_a = kMac;
    o.quiet = true;
    NetnsPair pair(o);
    if (!pair.made() || !pair.enter_a()) {
        printf("capture_bench: skipped: %s\n", NetnsPair::why_not());
        return 0;
    }
    Figures base = measure_baseline(pair);
    Figures chan = measure_channel(pair);
    printf("flood sent   channel run %ld frames, baseline run %ld frames, in %s s each\n", chan.sent, base.sent,
           kSeconds);
    row("captured", "frames/s", chan.fps, base.fps);
    return 0;
}
