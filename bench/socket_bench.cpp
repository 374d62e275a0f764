/* socket_bench: the socket channel (a TCP server through xsocketmanager in
 * callback mode, on loopback) against a plain blocking socket pair measured
 * in the same run. Prints each figure and its ratio to the baseline:
 *   throughput  bytes per second received
 *   latency     from a peer's send to the data arriving (median and 99th
 *               percentile of 200)
 *   idle CPU    CPU seconds per second that an idle open channel costs
 *   fairness    100 connections, one of them flooding: the longest any of
 *               the other 99 waits for its message to arrive (the baseline:
 *               a plain poll loop, one receive per ready socket per round)
 * A measurement, not a test: nothing here passes or fails. */
#include "bench_net.h"
#include "bench_support.h"
#include "xsocketmanager.h"

#include <string.h>

#include <poll.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const int kBytes = 2 * 1024 * 1024;
const int kPings = 200;
const double kIdleSeconds = 2.0;
const int kFairPeers = 100;
const int kMaxFd = 65536;

struct Counters {
    std::atomic<long> bytes{0};
    std::atomic<double> last_arrival{0};
    std::atomic<int> connected{0};
    std::atomic<int> last_accepted{-1};
    std::atomic<long> per_socket[kMaxFd] = {}; /* bytes, by the receiving side's socket */
};

/* What the receiving side got on socket s. */
void count(Counters *c, int s, int n)
{
    c->last_arrival = now_s(); /* before the counts, which the measuring thread watches */
    if (s >= 0 && s < kMaxFd)
        c->per_socket[s] += n;
    c->bytes += n;
}

int on_recv(xsocket_event *e, void *u)
{
    count(static_cast<Counters *>(u), e->sock, e->length);
    return 0;
}

int on_status(xsocket_event *e, void *u)
{
    if (e->length == 0) {
        static_cast<Counters *>(u)->last_accepted = e->sock;
        static_cast<Counters *>(u)->connected++;
    }
    return 0;
}

/* The three measurements, shared by the channel and the baseline: c counts
 * what the receiving side got and when. */
double idle_cpu()
{
    double c0 = cpu_s();
    Sleep(static_cast<DWORD>(kIdleSeconds * 1000));
    return (cpu_s() - c0) / kIdleSeconds;
}

double throughput(SOCKET peer, Counters &c)
{
    std::vector<char> data(kBytes, 'x');
    long start = c.bytes;
    double t0 = now_s();
    std::thread sender([&] { send_all(peer, data.data(), kBytes); });
    while (c.bytes - start < kBytes)
        Sleep(1);
    sender.join();
    return kBytes / (c.last_arrival.load() - t0);
}

struct Latency {
    double median, p99;
};

Latency latency(SOCKET peer, Counters &c)
{
    std::vector<double> lat;
    for (int i = 0; i < kPings; i++) {
        long before = c.bytes;
        double s0 = now_s();
        send(peer, "p", 1, 0);
        while (c.bytes == before)
            std::this_thread::yield();
        lat.push_back(c.last_arrival.load() - s0);
    }
    std::sort(lat.begin(), lat.end());
    return {lat[lat.size() / 2], lat[lat.size() * 99 / 100]};
}

/* kFairPeers connections to port; `accepted` tells the receiving side's
 * socket of the last one connected, and is waited for after each. The first
 * floods while every other sends one byte in turn; the longest wait for such
 * a byte to arrive. */
double fairness(uint16_t port, Counters &c, const std::function<int(void)> &accepted)
{
    std::vector<SOCKET> peers;
    std::vector<int> theirs;
    for (int i = 0; i < kFairPeers; i++) {
        const int before = c.connected;
        peers.push_back(connect_to(port));
        while (c.connected == before)
            Sleep(1);
        theirs.push_back(accepted());
    }
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        std::vector<char> chunk(65536, 'f');
        while (flooding)
            send_all(peers[0], chunk.data(), static_cast<int>(chunk.size()));
    });
    Sleep(100); /* the flood is under way */
    double worst = 0;
    for (int i = 1; i < kFairPeers; i++) {
        const int s = theirs[static_cast<size_t>(i)];
        const long before = c.per_socket[s];
        const double t0 = now_s();
        send(peers[static_cast<size_t>(i)], "q", 1, 0);
        while (c.per_socket[s] == before)
            std::this_thread::yield();
        worst = std::max(worst, now_s() - t0);
    }
    flooding = false;
    shutdown(peers[0], SD_SEND);
    flood.join();
    for (SOCKET p : peers)
        closesocket(p);
    return worst;
}

struct Figures {
    double throughput;
    Latency latency;
    double idle_cpu, fairness;
};

Figures measure_channel(uint16_t port)
{
    Figures f = {0, {0, 0}, 0, 0};
    xsocketmanager *m = nullptr;
    static Counters c;
    new_xsocketmanager(&m);
    m->ops->create(m);
    char port_text[8];
    snprintf(port_text, sizeof port_text, "%u", port);
    m->ops->configure(m, "127.0.0.1", port_text, "SERVER", "TCP", "UNICAST");
    if (m->ops->open(m) != 0) {
        fprintf(stderr, "socket_bench: the channel did not open (is utilbox beside the program?)\n");
        return f;
    }
    m->ops->set_callback(m, on_recv, 0, &c);
    m->ops->set_callback(m, on_status, 2, &c);
    if (m->ops->start(m, 0) < 0) {
        fprintf(stderr, "socket_bench: the channel did not start on port %u\n", port);
        return f;
    }
    SOCKET peer = connect_to(port);
    while (c.connected == 0)
        Sleep(1);

    f.idle_cpu = idle_cpu();

    f.throughput = throughput(peer, c);

    f.latency = latency(peer, c);
    closesocket(peer);

    f.fairness = fairness(port, c, [] { return c.last_accepted.load(); });

    m->ops->stop(m);
    m->ops->close(m);
    m->ops->release(m);
    delete_xsocketmanager(&m);
    return f;
}

/* The same figures for plain sockets: a pair with one thread blocked in recv
 * with a buffer of the channel's bucket size, and for fairness a poll loop
 * over the accepted sockets that takes one receive from each ready one per
 * round. */
Figures measure_baseline()
{
    Figures f = {0, {0, 0}, 0, 0};
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(l, kFairPeers + 1);
    int len = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    const uint16_t port = ntohs(a.sin_port);
    SOCKET peer = connect_to(port);
    SOCKET s = accept(l, nullptr, nullptr);
    static Counters c;
    std::thread reader([&] {
        char buf[1500];
        int n;
        while ((n = recv(s, buf, sizeof buf, 0)) > 0)
            count(&c, static_cast<int>(s), n);
    });
    f.idle_cpu = idle_cpu();

    f.throughput = throughput(peer, c);

    f.latency = latency(peer, c);
    closesocket(peer);
    reader.join();
    closesocket(s);

    std::vector<pollfd> ready;
    std::atomic<bool> serving{true};
    std::thread poller([&] {
        char buf[1500];
        std::vector<pollfd> fds(1, pollfd{static_cast<int>(l), POLLIN, 0});
        while (serving) {
            if (poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (size_t i = 1; i < fds.size(); i++)
                if (fds[i].revents != 0) {
                    const int n = recv(static_cast<SOCKET>(fds[i].fd), buf, sizeof buf, 0);
                    if (n > 0)
                        count(&c, fds[i].fd, n);
                }
            if (fds[0].revents != 0) {
                SOCKET accepted = accept(l, nullptr, nullptr);
                fds.push_back(pollfd{static_cast<int>(accepted), POLLIN, 0});
                c.last_accepted = static_cast<int>(accepted);
                c.connected++;
            }
        }
        for (size_t i = 1; i < fds.size(); i++)
            closesocket(static_cast<SOCKET>(fds[i].fd));
    });
    f.fairness = fairness(port, c, [] { return c.last_accepted.load(); });
    serving = false;
    poller.join();
    closesocket(l);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    uint16_t port = static_cast<uint16_t>(argc > 1 ? atoi(argv[1]) : 47500);
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    Figures base = measure_baseline();
    Figures chan = measure_channel(port);
    WSACleanup();
    row("throughput", "B/s", chan.throughput, base.throughput);
    row("latency", "s", chan.latency.median, base.latency.median);
    row("latency p99", "s", chan.latency.p99, base.latency.p99);
    row("idle CPU", "s/s", chan.idle_cpu, base.idle_cpu);
    row("fairness", "s", chan.fairness, base.fairness);
    return 0;
}
