/* Soak: the channels under many cycles and much data, every byte accounted
 * for and descriptors (and, without a sanitizer, memory) flat: 1000 TCP
 * connect-send-reset cycles against a server channel, 100,000 UDP datagrams
 * each with its checksum, 10 MB through a serial line, two processes writing
 * and reading one shared-memory block, and 40 open-close
 * cycles of every channel (each socket start pauses 200 ms and each serial
 * start 100 ms and each stop waits for its workers, as their callers expect:
 * a cycle takes most of a second). Bounded in count; no time is asserted. */
#include "xserial.h" /* before the system's terminal headers, whose ioctl names win */

#include "child_process.h"
#include "net_support.h"
#include "process_stats.h"
#include "pty_pair.h"
#include "wait_until.h"
#include "xshm.h"
#include "xsocketmanager.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kMemoryIsMeasurable = false; /* the sanitizers hold freed memory back */
#else
const bool kMemoryIsMeasurable = true;
#endif

/* Descriptors and memory at a cycle after the warm-up, to compare with the end. */
struct Level {
    int descriptors = open_descriptors();
    long memory_kb = resident_kb();
    void expect_flat(const char *what) const
    {
        EXPECT_LE(open_descriptors(), descriptors) << what << ": descriptors";
        if (kMemoryIsMeasurable) {
            EXPECT_LE(resident_kb(), memory_kb + 4096) << what << ": resident memory grew by more than 4 MB";
        }
    }
};

/* What a socket channel reported: bytes and the status codes counted. */
struct Tally {
    std::atomic<long> bytes{0};
    std::atomic<long> sum{0}; /* of the byte values */
    std::atomic<int> connected{0}, ended{0}, datagrams{0}, bad{0};
    static int on_recv(xsocket_event *e, void *u)
    {
        Tally *t = static_cast<Tally *>(u);
        long s = 0;
        for (int i = 0; i < e->length; i++)
            s += static_cast<unsigned char>(static_cast<char *>(e->data)[i]);
        t->sum += s;
        t->bytes += e->length;
        return 0;
    }
    /* a datagram: its first byte is the sum of the others, modulo 256 */
    static int on_recv_from(xsocket_event *e, void *u)
    {
        Tally *t = static_cast<Tally *>(u);
        const unsigned char *d = static_cast<unsigned char *>(e->data);
        unsigned char s = 0;
        for (int i = 1; i < e->length; i++)
            s = static_cast<unsigned char>(s + d[i]);
        if (e->length < 2 || d[0] != s)
            t->bad++;
        t->datagrams++;
        return 0;
    }
    static int on_status(xsocket_event *e, void *u)
    {
        Tally *t = static_cast<Tally *>(u);
        if (e->length == XSP_CONNECTED)
            t->connected++;
        else if (e->length == XS_NOT_CONNECTED || e->length == XS_RESET)
            t->ended++;
        return 0;
    }
};

/* A socket channel configured, opened and started; stopped and freed at the end. */
struct Channel {
    xsocketmanager *m = nullptr;
    int handle = -1;
    Channel(const char *port, const char *role, const char *proto, Tally *t)
    {
        if (new_xsocketmanager(&m) != 0 || m->ops->create(m) != 0)
            return;
        m->ops->configure(m, "127.0.0.1", port, role, proto, "UNICAST");
        m->ops->open(m);
        m->ops->set_callback(m, Tally::on_recv, XS_ON_RECV, t);
        m->ops->set_callback(m, Tally::on_recv_from, XS_ON_RECV_FROM, t);
        m->ops->set_callback(m, Tally::on_status, XS_ON_STATUS, t);
        handle = m->ops->start(m, 0);
    }
    ~Channel()
    {
        if (m == nullptr)
            return;
        m->ops->stop(m);
        m->ops->close(m);
        m->ops->release(m);
        delete_xsocketmanager(&m);
    }
};

TEST(Soak, AThousandConnectSendResetCyclesAccountForEveryByte)
{
    Winsock winsock;
    ReservedTcpPort port;
    Tally t;
    Channel server(port.text().c_str(), "SERVER", "TCP", &t);
    ASSERT_GE(server.handle, 0);
    std::string message(1000, '\0');
    for (size_t i = 0; i < message.size(); i++)
        message[i] = static_cast<char>(i * 7);
    long message_sum = 0;
    for (char c : message)
        message_sum += static_cast<unsigned char>(c);
    Level level;
    for (int cycle = 0; cycle < 1000; cycle++) {
        if (cycle == 100)
            level = Level(); /* after the warm-up: buffers and caches in place */
        SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(port.port());
        ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0) << cycle;
        ASSERT_EQ(send(c, message.data(), static_cast<int>(message.size()), 0), static_cast<int>(message.size()));
        /* every byte arrives before the reset, which would drop what waits */
        ASSERT_TRUE(wait_until([&] { return t.bytes == (cycle + 1) * 1000L; })) << cycle;
        linger hard = {1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard);
        closesocket(c);
        ASSERT_TRUE(wait_until([&] { return t.ended == cycle + 1; })) << cycle << ": the reset is reported";
    }
    EXPECT_EQ(t.connected, 1000);
    EXPECT_EQ(t.sum, 1000 * message_sum) << "every byte intact";
    level.expect_flat("1000 cycles");
}

TEST(Soak, AHundredThousandDatagramsArriveIntact)
{
    Winsock winsock;
    HeldUdpPort own;
    Tally t;
    own.release();
    Channel server(own.text().c_str(), "SERVER", "UDP", &t);
    ASSERT_GE(server.handle, 0);
    SOCKET tx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = loopback(own.port());
    unsigned char d[64];
    for (int i = 0; i < 100000; i++) {
        unsigned char s = 0;
        for (size_t k = 1; k < sizeof d; k++) {
            d[k] = static_cast<unsigned char>(i * 31 + k);
            s = static_cast<unsigned char>(s + d[k]);
        }
        d[0] = s;
        ASSERT_EQ(sendto(tx, reinterpret_cast<char *>(d), sizeof d, 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
                  static_cast<int>(sizeof d));
        if (i % 200 == 199) { /* never more in flight than the socket's buffer holds */
            ASSERT_TRUE(wait_until([&] { return t.datagrams == i + 1; })) << i;
        }
    }
    ASSERT_TRUE(wait_until([&] { return t.datagrams == 100000; }));
    EXPECT_EQ(t.bad, 0) << "every datagram intact";
    closesocket(tx);
}

TEST(Soak, TenMegabytesCrossASerialLineIntact)
{
    PtyPair line;
    ASSERT_TRUE(line.ok());
    xserialmanager *m = nullptr;
    ASSERT_EQ(new_xserialmanager(&m), 0);
    ASSERT_EQ(m->ops->create(m), 0);
    ASSERT_EQ(m->ops->open(m, line.path().c_str(), 115200, 8, 1, NOPARITY, 0), 0);
    struct Got {
        std::atomic<long> bytes{0}, sum{0};
        static int on(x_recv_record *r, void *u)
        {
            Got *g = static_cast<Got *>(u);
            long s = 0;
            for (int i = 0; i < r->length; i++)
                s += static_cast<unsigned char>(static_cast<char *>(r->data)[i]);
            g->sum += s;
            g->bytes += r->length;
            return 0;
        }
    } got;
    m->ops->set_callback(m, Got::on, &got);
    ASSERT_EQ(m->ops->start(m), 0);
    const long total = 10L * 1024 * 1024;
    std::string chunk(65536, '\0');
    long sum = 0;
    for (size_t i = 0; i < chunk.size(); i++) {
        chunk[i] = static_cast<char>(i * 13 + 1);
        sum += static_cast<unsigned char>(chunk[i]);
    }
    for (long sent = 0; sent < total; sent += static_cast<long>(chunk.size()))
        ASSERT_TRUE(line.send(chunk));
    EXPECT_TRUE(wait_until([&] { return got.bytes >= total; }, 60000));
    EXPECT_EQ(got.bytes, total);
    EXPECT_EQ(got.sum, sum * (total / static_cast<long>(chunk.size()))) << "every byte intact";
    m->ops->stop(m);
    m->ops->release(m);
    m->ops->destroy(m);
    delete_xserialmanager(&m);
}

TEST(Soak, FortyOpenCloseCyclesOfEveryChannelLeaveNothingBehind)
{
    Winsock winsock;
    ReservedTcpPort port;
    PtyPair line;
    ASSERT_TRUE(line.ok());
    Level level;
    for (int cycle = 0; cycle < 40; cycle++) {
        if (cycle == 10)
            level = Level();
        {
            Tally t;
            Channel server(port.text().c_str(), "SERVER", "TCP", &t);
            ASSERT_GE(server.handle, 0) << cycle;
        }
        xserialmanager *m = nullptr;
        ASSERT_EQ(new_xserialmanager(&m), 0);
        m->ops->create(m);
        ASSERT_EQ(m->ops->open(m, line.path().c_str(), 9600, 8, 1, NOPARITY, 0), 0);
        ASSERT_EQ(m->ops->start(m), 0) << cycle;
        m->ops->stop(m);
        m->ops->release(m);
        m->ops->destroy(m);
        delete_xserialmanager(&m);
        xshmpack *p = nullptr;
        ASSERT_EQ(new_xshmpack(&p), 0);
        ASSERT_EQ(p->ops->open(p, 830000 + getpid() % 100000, 64, 'B'), 0) << cycle;
        p->ops->close(p);
        delete_xshmpack(&p);
    }
    level.expect_flat("40 open-close cycles");
}

/* One half of the block each: 10,000 integers written by value, then the
 * other half read back once its last element is there. */
const int kHalf = 10000;
int peer_value(int i) { return i * 7 + 2; }
int own_value(int i) { return i * 3 + 1; }

bool write_half(xshmpack *p, int from, int (*value)(int))
{
    for (int i = 0; i < kHalf; i++) {
        char text[16];
        snprintf(text, sizeof text, "%d", value(i));
        if (p->ops->write(p, text, 1, from + i, 'N') != 0)
            return false;
    }
    return true;
}

int read_int(xshmpack *p, int index)
{
    unsigned char b[4] = {};
    p->ops->read(p, reinterpret_cast<char *>(b), 1, index, 'N');
    return static_cast<int>(static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
}

/* the half at from holds value(i) at from + i */
bool half_holds(xshmpack *p, int from, int (*value)(int))
{
    if (!wait_until([&] { return read_int(p, from + kHalf - 1) == value(kHalf - 1); }, 60000))
        return false;
    for (int i = 0; i < kHalf; i++)
        if (read_int(p, from + i) != value(i))
            return false;
    return true;
}

TEST(SoakPeer, DISABLED_WritesItsHalfAndReadsTheOther)
{
    const char *key = getenv("TV_KEY");
    ASSERT_NE(key, nullptr);
    xshmpack *p = nullptr;
    ASSERT_EQ(new_xshmpack(&p), 0);
    ASSERT_EQ(p->ops->open(p, atoi(key), 2 * kHalf, 'N'), 0);
    EXPECT_TRUE(write_half(p, kHalf, peer_value));
    EXPECT_TRUE(half_holds(p, 0, own_value)) << "the first process's half";
    p->ops->close(p);
    delete_xshmpack(&p);
}

TEST(Soak, TwoProcessesWriteAndReadOneBlock)
{
    const int key = 840000 + getpid() % 100000;
    xshmpack *p = nullptr;
    ASSERT_EQ(new_xshmpack(&p), 0);
    ASSERT_EQ(p->ops->open(p, key, 2 * kHalf, 'N'), 0);
    ChildProcess other(
        this_binary_for("SoakPeer.DISABLED_WritesItsHalfAndReadsTheOther", "TV_KEY=" + std::to_string(key)));
    EXPECT_TRUE(write_half(p, 0, own_value));
    EXPECT_TRUE(half_holds(p, kHalf, peer_value)) << "the other process's half";
    const std::string said = other.rest();
    EXPECT_EQ(other.finish(), 0) << said;
    p->ops->close(p);
    delete_xshmpack(&p);
}

} // namespace
