/* monitor_bench: trafview's own code (as the monitor's tests drive it, on a
 * headless window of this thread) under traffic, against baselines measured
 * in the same run:
 *   rows/s       rows appended to the log per second while a peer floods a
 *                TCP server with echo on (100,000 messages of 100 bytes);
 *                baseline: the same count of rows appended to a minimal Qt
 *                list fed from a worker thread
 *   echoed B/s   bytes echoed back to that peer per second; baseline: the
 *                same peer against a plain echo server
 *   round trips  one message, then its echo, 2,000 times; same baseline
 *   click        the longest a click on Clear waited for the window while
 *                the flood ran (no baseline: the goal is under 0.1 s)
 *   rows lost    rows asked for minus rows appended and rows dropped, and
 *                datagrams sent (50,000 at 10,000 a second to a UDP server)
 *                minus "OnRecvFrom" rows: both must be 0
 *   frames lost  as root, the monitor runs in a network namespace of a veth
 *                pair and a peer in the other sends 20,000 frames at 10,000
 *                a second to the packet panel: frames sent minus frame rows
 *   peak memory  the process's peak resident size
 * Run from the output folder (cd build/out && ../bench/monitor_bench). A
 * measurement, not a test. */
#include "bench_net.h"
#include "bench_support.h"
#include "monitor_host.h"
#include "netns_pair.h"

#include <QApplication>
#include <QListWidget>
#include <QMetaObject>

#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kMessages = 100000;
const int kMessageBytes = 100;
const int kPings = 2000;
const int kDatagrams = 50000;
const int kDatagramsPerSecond = 10000;
const char *const kFrames = "20000";
const char *const kFramesPerSecond = "10000";
const char *const kMacA = "02:00:00:00:0a:01";
/* a broadcast frame of a type nothing else on the pair uses */
const std::string kFrameHex = "ffffffffffff020000000b0288b5" + std::string(100, 'a');

/* A loopback port nobody uses now (bound, read back, let go). */
uint16_t free_port(int type)
{
    SOCKET s = socket(AF_INET, type, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

bool recv_all(SOCKET s, char *data, int len)
{
    for (int off = 0; off < len;) {
        int n = recv(s, data + off, len - off, 0);
        if (n <= 0)
            return false;
        off += n;
    }
    return true;
}

struct PeerFigures {
    double echoed_per_s, round_trips_per_s;
};

/* The peer: a flood of kMessages messages while a second thread reads the
 * echoes, then kPings round trips. `wait` runs on this thread while the
 * flood goes on (the monitor's pump, or nothing for the plain server). */
template <typename Wait> PeerFigures run_peer(uint16_t port, Wait wait)
{
    PeerFigures f = {0, 0};
    SOCKET s = connect_to(port);
    if (s == INVALID_SOCKET) {
        fprintf(stderr, "monitor_bench: no connection to port %u\n", port);
        return f;
    }
    const long total = static_cast<long>(kMessages) * kMessageBytes;
    std::atomic<long> echoed{0};
    std::atomic<double> done_at{0};
    const double t0 = now_s();
    std::thread reader([&] {
        std::vector<char> buf(65536);
        while (echoed < total) {
            int n = recv(s, buf.data(), static_cast<int>(buf.size()), 0);
            if (n <= 0)
                break;
            echoed += n;
        }
        done_at = now_s();
    });
    std::thread writer([&] {
        std::string message(kMessageBytes, 'm');
        for (int i = 0; i < kMessages; i++)
            if (!send_all(s, message.data(), kMessageBytes))
                break;
    });
    wait([&] { return done_at.load() > 0; });
    writer.join();
    reader.join();
    f.echoed_per_s = static_cast<double>(echoed) / (done_at - t0);

    std::atomic<bool> pinged{false};
    double p0 = 0, p1 = 0;
    std::thread pinger([&] {
        char buf[kMessageBytes];
        memset(buf, 'p', sizeof buf);
        p0 = now_s();
        for (int i = 0; i < kPings; i++)
            if (!send_all(s, buf, sizeof buf) || !recv_all(s, buf, sizeof buf))
                break;
        p1 = now_s();
        pinged = true;
    });
    wait([&] { return pinged.load(); });
    pinger.join();
    f.round_trips_per_s = kPings / (p1 - p0);
    closesocket(s);
    return f;
}

/* A plain echo server: one connection, received bytes sent straight back. */
PeerFigures plain_echo()
{
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(l, 1);
    int len = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    std::thread server([l] {
        SOCKET c = accept(l, nullptr, nullptr);
        char buf[1500];
        int n;
        while ((n = recv(c, buf, sizeof buf, 0)) > 0)
            if (!send_all(c, buf, n))
                break;
        closesocket(c);
    });
    PeerFigures f = run_peer(ntohs(a.sin_port), [](auto done) {
        while (!done())
            Sleep(1);
    });
    server.join();
    closesocket(l);
    return f;
}

/* Rows per second of a minimal Qt list fed from a worker: each row a queued
 * invocation on this thread, which runs Qt's loop until all are in. */
double plain_rows(int rows)
{
    QListWidget list;
    std::atomic<int> added{0};
    const double t0 = now_s();
    std::thread worker([&] {
        for (int i = 0; i < rows; i++) {
            const QString text = QString("%1 row").arg(i);
            QMetaObject::invokeMethod(
                &list, [&, text] { list.addItem(text), added++; }, Qt::QueuedConnection);
        }
    });
    while (added < rows)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return rows / (now_s() - t0);
}

struct MonitorFigures {
    PeerFigures peer;
    double rows_per_s, worst_click;
    uint64_t rows_appended, rows_dropped;
    long long rows_lost, datagrams_lost;
};

uint64_t rows_requested(MonitorHost &h) { return h.state.log.requested.load(); }

/* The flood and the pings against the monitor as a TCP server with echo, a
 * thread clicking Clear every 20 ms meanwhile; then datagrams to it as a
 * UDP server. */
MonitorFigures measure_monitor(MonitorHost &h)
{
    MonitorFigures f = {{0, 0}, 0, 0, 0, 0, 0, 0};
    const uint16_t port = free_port(SOCK_STREAM);
    h.type(ROW_PORT, std::to_string(port).c_str());
    SendMessageA(h.hwnd(ROW_ECHO), BM_SETCHECK, BST_CHECKED, 0);
    h.press(ROW_SOCKET_OPEN);
    if (!h.state.socket.channel) {
        fprintf(stderr, "monitor_bench: the socket panel did not open\n");
        return f;
    }
    std::atomic<bool> clicking{true};
    std::atomic<double> worst{0};
    std::thread clicker([&] {
        while (clicking) {
            const double c0 = now_s();
            SendMessageA(h.hwnd(ROW_CLEAR), WM_LBUTTONDOWN, MK_LBUTTON, 0);
            worst = std::max(worst.load(), now_s() - c0);
            Sleep(20);
        }
    });
    const uint64_t applied0 = h.state.log.applied;
    const double t0 = now_s();
    auto pump = [&](auto done) { pump_until(done, 600000); };
    f.peer = run_peer(port, pump);
    pump_until([&] { return h.state.log.applied + h.state.log.dropped_total >= rows_requested(h); }, 1000);
    f.rows_per_s = static_cast<double>(h.state.log.applied - applied0) / (now_s() - t0);
    clicking = false;
    clicker.join();
    f.worst_click = worst;
    h.press(ROW_SOCKET_OPEN); /* close */

    const uint16_t udp = free_port(SOCK_DGRAM);
    h.type(ROW_PORT, std::to_string(udp).c_str());
    h.select(ROW_PROTOCOL, "UDP");
    h.press(ROW_SOCKET_OPEN);
    const uint64_t before = h.state.log.requested.load();
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(udp);
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        const double start = now_s();
        for (int i = 0; i < kDatagrams; i++) {
            while (now_s() - start < static_cast<double>(i) / kDatagramsPerSecond)
                std::this_thread::yield();
            sendto(s, "datagram", 8, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        }
        closesocket(s);
        sent = true;
    });
    pump_until([&] { return sent && h.state.log.requested.load() - before >= static_cast<uint64_t>(kDatagrams); },
               60000);
    sender.join();
    pump_until([&] { return h.state.log.applied + h.state.log.dropped_total >= rows_requested(h); }, 5000);
    f.datagrams_lost = static_cast<long long>(kDatagrams) - static_cast<long long>(h.state.log.requested - before);
    h.press(ROW_SOCKET_OPEN);
    pump_for(200);
    f.rows_appended = h.state.log.applied;
    f.rows_dropped = h.state.log.dropped_total;
    f.rows_lost = static_cast<long long>(rows_requested(h)) - static_cast<long long>(h.state.log.applied) -
                  static_cast<long long>(h.state.log.dropped_total);
    return f;
}

/* Frames from B to the packet panel on A's adapter; -1 when not measured. */
long long capture_lost(MonitorHost &h, const NetnsPair &pair, long *sent)
{
    *sent = 0;
    h.press(ROW_PACKET_OPEN);
    if (!h.state.adapters.open) {
        fprintf(stderr, "monitor_bench: the packet panel did not open\n");
        return -1;
    }
    const uint64_t before = h.state.log.requested.load();
    std::atomic<bool> done{false};
    std::thread peer([&] {
        const std::string cmd = pair.in_b("python3 " TV_SOURCE "/tools/frame_peer.py pace " + pair.vb() + " " +
                                          kFrameHex + " " + kFrames + " " + kFramesPerSecond);
        FILE *f = popen(cmd.c_str(), "r");
        if (f != nullptr) {
            if (fscanf(f, "%ld", sent) != 1)
                *sent = 0;
            pclose(f);
        }
        done = true;
    });
    pump_until([&] { return done && h.state.log.requested.load() - before >= static_cast<uint64_t>(*sent); }, 60000);
    peer.join();
    pump_for(200);
    h.press(ROW_PACKET_OPEN);
    return static_cast<long long>(*sent) - static_cast<long long>(h.state.log.requested.load() - before);
}

} // namespace

int main()
{
    if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    NetnsOptions quiet;
    quiet.mac_a = kMacA;
    quiet.quiet = true;
    NetnsPair *pair = geteuid() == 0 ? new NetnsPair(quiet) : nullptr;
    if (pair != nullptr && (!pair->made() || !pair->enter_a())) {
        delete pair;
        pair = nullptr;
    }
    MonitorHost host; /* in A when there is a pair, so its adapter list is A's */
    if (!host.start())
        return 1;
    const MonitorFigures mon = measure_monitor(host);
    long frames_sent = 0;
    const long long frames_lost = pair != nullptr ? capture_lost(host, *pair, &frames_sent) : -1;
    const PeerFigures plain = plain_echo();
    const double plain_rows_per_s = plain_rows(static_cast<int>(std::min<uint64_t>(mon.rows_appended, 200000)));
    host.stop();
    WSACleanup();
    row("rows/s", "rows/s", mon.rows_per_s, plain_rows_per_s);
    row("echoed", "B/s", mon.peer.echoed_per_s, plain.echoed_per_s);
    row("round trips", "1/s", mon.peer.round_trips_per_s, plain.round_trips_per_s);
    printf("%-12s monitor %14.6g s        (goal under 0.1 s)\n", "click", mon.worst_click);
    printf("%-12s monitor %14lld rows     asked for and neither appended nor counted as dropped (goal 0)\n",
           "rows lost", mon.rows_lost);
    printf("%-12s monitor %14llu rows     dropped, each batch said so in a row\n", "rows dropped",
           static_cast<unsigned long long>(mon.rows_dropped));
    printf("%-12s monitor %14lld datagrams sent and not logged (goal 0)\n", "udp lost", mon.datagrams_lost);
    if (frames_lost >= 0)
        printf("%-12s monitor %14lld frames   of %ld sent and not logged (goal 0)\n", "frames lost", frames_lost,
               frames_sent);
    else
        printf("%-12s not measured: needs root and network namespaces\n", "frames lost");
    delete pair;
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    printf("%-12s process %14.6g MB\n", "peak memory", static_cast<double>(u.ru_maxrss) / 1024.0);
    return 0;
}
