/* serial_bench: the serial channel (xserialmanager's callback, its reader
 * polling the device) against a plain loop that blocks in poll and reads,
 * each on its own pseudo-terminal pair in the same run. Prints each figure
 * and its ratio to the baseline:
 *   throughput  bytes per second received
 *   latency     from the other end's write to the data arriving (median of 200)
 *   idle CPU    CPU seconds per second that an idle open channel costs
 * A measurement, not a test: nothing here passes or fails. */
#include "bench_support.h"
#include "xserial.h" /* before the system's terminal headers, whose ioctl names win */

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const int kBytes = 2 * 1024 * 1024;
const int kPings = 200;
const double kIdleSeconds = 2.0;

struct Counters {
    std::atomic<long> bytes{0};
    std::atomic<double> last_arrival{0};
};

void arrived(Counters &c, long n)
{
    c.last_arrival = now_s(); /* before the count, which the measuring thread watches */
    c.bytes += n;
}

int on_read(x_recv_record *r, void *u)
{
    arrived(*static_cast<Counters *>(u), r->length);
    return 0;
}

struct Pty {
    int other = -1, device = -1;
    char path[128] = "";
    bool open()
    {
        if (openpty(&other, &device, path, nullptr, nullptr) != 0)
            return false;
        termios raw;
        tcgetattr(other, &raw);
        cfmakeraw(&raw);
        tcsetattr(other, TCSANOW, &raw);
        return true;
    }
    ~Pty()
    {
        if (other >= 0)
            close(other);
        if (device >= 0)
            close(device);
    }
};

void write_all(int fd, const char *data, long len)
{
    for (long off = 0; off < len;) {
        ssize_t n = write(fd, data + off, static_cast<size_t>(std::min(65536L, len - off)));
        if (n <= 0)
            return;
        off += n;
    }
}

struct Figures {
    double throughput, latency, idle_cpu;
};

/* The three measurements, shared by the channel and the baseline: c counts
 * what the receiving side got from the other end and when. */
Figures measure(int other, Counters &c)
{
    Figures f;
    const double c0 = cpu_s();
    Sleep(static_cast<DWORD>(kIdleSeconds * 1000));
    f.idle_cpu = (cpu_s() - c0) / kIdleSeconds;

    std::vector<char> data(kBytes, 'x');
    const long start = c.bytes;
    const double t0 = now_s();
    std::thread sender([&] { write_all(other, data.data(), kBytes); });
    while (c.bytes - start < kBytes)
        Sleep(1);
    sender.join();
    f.throughput = kBytes / (c.last_arrival.load() - t0);

    std::vector<double> lat;
    for (int i = 0; i < kPings; i++) {
        const long before = c.bytes;
        const double s0 = now_s();
        write_all(other, "p", 1);
        while (c.bytes == before)
            std::this_thread::yield();
        lat.push_back(c.last_arrival.load() - s0);
    }
    std::sort(lat.begin(), lat.end());
    f.latency = lat[lat.size() / 2];
    return f;
}

Figures measure_channel()
{
    Figures f = {0, 0, 0};
    Pty line;
    xserialmanager *m = nullptr;
    Counters c;
    if (!line.open() || new_xserialmanager(&m) != 0 || m->ops->create(m) != 0)
        return f;
    if (m->ops->open(m, line.path, 115200, 8, 1, 0, 0) != 0) {
        fprintf(stderr, "serial_bench: the channel did not open (is utilbox beside the program?)\n");
        return f;
    }
    m->ops->set_callback(m, on_read, &c);
    m->ops->start(m);
    if (m->pack->port->handle == nullptr) {
        fprintf(stderr, "serial_bench: the device %s did not open\n", line.path);
        return f;
    }
    f = measure(line.other, c);
    m->ops->stop(m);
    m->ops->release(m);
    m->ops->destroy(m);
    delete_xserialmanager(&m);
    return f;
}

/* A reader that blocks in poll and reads at most the channel's chunk. */
Figures measure_baseline()
{
    Figures f = {0, 0, 0};
    Pty line;
    if (!line.open())
        return f;
    termios raw;
    tcgetattr(line.device, &raw);
    cfmakeraw(&raw);
    tcsetattr(line.device, TCSANOW, &raw);
    Counters c;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buf[XSERIAL_CHUNK];
        struct pollfd p = {line.device, POLLIN, 0};
        while (!done) {
            if (poll(&p, 1, 100) != 1)
                continue;
            ssize_t n = read(line.device, buf, sizeof buf);
            if (n > 0)
                arrived(c, n);
        }
    });
    f = measure(line.other, c);
    done = true;
    reader.join();
    return f;
}

} // namespace

int main()
{
    Figures base = measure_baseline();
    Figures chan = measure_channel();
    row("throughput", "B/s", chan.throughput, base.throughput);
    row("latency", "s", chan.latency, base.latency);
    row("idle CPU", "s/s", chan.idle_cpu, base.idle_cpu);
    return 0;
}
