#include "device.h"

#include <errno.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* In immediate mode libpcap gives the kernel's ring a slot of the snapshot
 * length for every frame, so 65536-byte snapshots left room for about 30
 * frames in the default ring and any pause of the capture thread lost
 * frames. Nothing past XPCAP_FRAME_MAX (1500) bytes of a frame is ever
 * used: 2048-byte snapshots in an 8 MiB ring hold about 4000 frames. */
const int kSnapshot = 2048;
const int kRingBytes = 8 << 20;

pcap_t *dev_open(const char *name, char *error)
{
    pcap_t *h = pcap_create(name, error);
    if (h == nullptr)
        return nullptr;
    if (pcap_set_snaplen(h, kSnapshot) != 0 || pcap_set_promisc(h, 1) != 0 || pcap_set_timeout(h, 1000) != 0 ||
        pcap_set_buffer_size(h, kRingBytes) != 0 || pcap_set_immediate_mode(h, 1) != 0 || pcap_activate(h) < 0 ||
        pcap_setnonblock(h, 1, error) != 0) {
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", pcap_geterr(h));
        pcap_close(h);
        return nullptr;
    }
    return h;
}

void dev_close(pcap_t *handle)
{
    if (handle != nullptr)
        pcap_close(handle);
}

/* Asked of the kernel with a socket made now, so the answer comes from the
 * calling thread's network namespace, where the adapter was opened. */
int dev_mac(pcap_t *handle, const char *name, char *text)
{
    if (handle == nullptr || name == nullptr)
        return 255;
    if (pcap_datalink(handle) != DLT_EN10MB)
        return -1;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    if (strlen(name) >= sizeof req.ifr_name)
        return 255;
    strcpy(req.ifr_name, name);
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 255;
    const int r = ioctl(s, SIOCGIFHWADDR, &req);
    close(s);
    if (r != 0)
        return 255;
    if (req.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return -1;
    const unsigned char *m = reinterpret_cast<const unsigned char *>(req.ifr_hwaddr.sa_data);
    snprintf(text, 18, "%.02X:%.02X:%.02X:%.02X:%.02X:%.02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return 1;
}

namespace {
long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
} // namespace

int dev_next(pcap_t *handle, int ms, struct pcap_pkthdr **header, const unsigned char **data)
{
    if (handle == nullptr)
        return -1;
    const long long deadline = now_ms() + ms;
    for (;;) {
        const int r = pcap_next_ex(handle, header, data);
        if (r != 0)
            return r == 1 ? 1 : -1;
        const long long left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {pcap_get_selectable_fd(handle), POLLIN, 0};
        if (p.fd < 0)
            return -1;
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return -1;
    }
}

int dev_frame_length(const struct pcap_pkthdr *header, int limit)
{
    unsigned n = header->len;
    if (n > header->caplen)
        n = header->caplen;
    return n > static_cast<unsigned>(limit) ? limit : static_cast<int>(n);
}

int dev_send(pcap_t *handle, const void *data, int length)
{
    if (handle == nullptr || data == nullptr || length <= 0)
        return -1;
    return pcap_sendpacket(handle, static_cast<const unsigned char *>(data), length) == 0 ? 0 : -1;
}

int dev_find(pcap_if_t **list, char *error)
{
    *list = nullptr;
    return pcap_findalldevs(list, error) == -1 ? -1 : 0;
}

void dev_free(pcap_if_t *list)
{
    if (list != nullptr)
        pcap_freealldevs(list);
}

const pcap_if_t *dev_following(const pcap_if_t *adapter) { return adapter->next; }
const char *dev_name(const pcap_if_t *adapter) { return adapter->name; }
int dev_has_address(const pcap_if_t *adapter) { return adapter->addresses != nullptr; }

namespace {
/* The compile and its release, on a handle open or dead. */
int compile_into(pcap_t *handle, const char *expression, bool apply, char *error)
{
    struct bpf_program program;
    if (pcap_compile(handle, &program, expression, 1, PCAP_NETMASK_UNKNOWN) != 0) {
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", pcap_geterr(handle));
        return -1;
    }
    int r = 0;
    if (apply && pcap_setfilter(handle, &program) != 0) {
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", pcap_geterr(handle));
        r = -1;
    }
    pcap_freecode(&program);
    return r;
}
} // namespace

int dev_filter_check(const char *expression, char *error)
{
    pcap_t *dead = pcap_open_dead(DLT_EN10MB, kSnapshot);
    if (dead == nullptr) {
        snprintf(error, PCAP_ERRBUF_SIZE, "out of memory");
        return -1;
    }
    const int r = compile_into(dead, expression, false, error);
    pcap_close(dead);
    return r;
}

int dev_filter(pcap_t *handle, const char *expression, char *error)
{
    if (handle == nullptr)
        return -1;
    return compile_into(handle, expression, true, error);
}

/* The file's header takes the dead handle's link type and snapshot length;
 * the dumper needs nothing of the handle afterwards. */
pcap_dumper_t *dev_dump_open(const char *file, char *error)
{
    pcap_t *dead = pcap_open_dead(DLT_EN10MB, kSnapshot);
    if (dead == nullptr) {
        snprintf(error, PCAP_ERRBUF_SIZE, "out of memory");
        return nullptr;
    }
    pcap_dumper_t *dump = pcap_dump_open(dead, file);
    if (dump == nullptr)
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", pcap_geterr(dead));
    pcap_close(dead);
    return dump;
}

void dev_dump(pcap_dumper_t *dump, const struct pcap_pkthdr *header, const unsigned char *data)
{
    pcap_dump(reinterpret_cast<unsigned char *>(dump), header, data);
}

void dev_dump_sent(pcap_dumper_t *dump, const void *data, int length)
{
    struct pcap_pkthdr header;
    memset(&header, 0, sizeof header);
    gettimeofday(&header.ts, nullptr);
    header.len = static_cast<unsigned>(length);
    header.caplen = static_cast<unsigned>(length < kSnapshot ? length : kSnapshot);
    pcap_dump(reinterpret_cast<unsigned char *>(dump), &header, static_cast<const unsigned char *>(data));
}

void dev_dump_flush(pcap_dumper_t *dump) { pcap_dump_flush(dump); }

void dev_dump_close(pcap_dumper_t *dump)
{
    if (dump != nullptr)
        pcap_dump_close(dump);
}
