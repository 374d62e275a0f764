#include "device.h"

#include "pcap_api.h"

#include <stdio.h>
#include <string.h>

/* In immediate mode libpcap gives the kernel's ring a slot of the snapshot
 * length for every frame, so 65536-byte snapshots left room for about 30
 * frames in the default ring and any pause of the capture thread lost
 * frames. Nothing past XPCAP_FRAME_MAX (1500) bytes of a frame is ever
 * used: 2048-byte snapshots in an 8 MiB ring hold about 4000 frames. */
static const int kSnapshot = 2048;
static const int kRingBytes = 8 << 20;
static const char kNoDeadHandle[] = "no capture handle without an adapter (out of memory, or a capture library "
                                    "without pcap_open_dead)";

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
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", kNoDeadHandle);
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
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", kNoDeadHandle);
        return nullptr;
    }
    pcap_dumper_t *dump = pcap_dump_open(dead, file);
    if (dump == nullptr) {
        const char *why = pcap_geterr(dead);
        const size_t named = strlen(file); /* libpcap names the file first; the caller names it already */
        if (strncmp(why, file, named) == 0 && strncmp(why + named, ": ", 2) == 0)
            why += named + 2;
        snprintf(error, PCAP_ERRBUF_SIZE, "%s", why[0] != '\0' ? why : "this capture library writes no pcap files");
    }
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
    dev_now(&header.ts);
    header.len = static_cast<unsigned>(length);
    header.caplen = static_cast<unsigned>(length < kSnapshot ? length : kSnapshot);
    pcap_dump(reinterpret_cast<unsigned char *>(dump), &header, static_cast<const unsigned char *>(data));
}

bool dev_dump_flush(pcap_dumper_t *dump, long *whole)
{
    if (pcap_dump_flush(dump) != 0 || !dev_dump_healthy(dump))
        return false;
    *whole = dev_dump_position(dump);
    return true;
}

void dev_dump_close(pcap_dumper_t *dump)
{
    if (dump != nullptr)
        pcap_dump_close(dump);
}
