/* The adapter's address and the wait for frames, on Linux. */
#include "pcap_api.h"

#include <errno.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* Asked of the kernel with a socket made now, so the answer comes from the
 * calling thread's network namespace, where the adapter was opened. */
int dev_mac(pcap_t *handle, const char *name, char *text)
{
    if (handle == nullptr || name == nullptr)
        return 255;
    // Only Ethernet framing has a MAC to report, so any other link type gives -1 before the kernel
    // is asked.
    if (pcap_datalink(handle) != DLT_EN10MB)
        return -1;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    // ifr_name must hold the name and its terminating NUL, so a longer name gets 255.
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
    // 18 bytes fit six two-digit hex pairs, five colons and the NUL.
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
    // The deadline is set once, so a wake-up without a frame waits only for what is left: with ms
    // 1000, a wake-up at 300 ms polls about 700 more.
    const long long deadline = now_ms() + ms;
    for (;;) {
        const int r = pcap_next_ex(handle, header, data);
        // Every negative answer of pcap_next_ex becomes -1.
        if (r != 0)
            return r == 1 ? 1 : -1;
        const long long left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {pcap_get_selectable_fd(handle), POLLIN, 0};
        if (p.fd < 0)
            return -1;
        // An interrupted poll just loops, to read again and recheck the deadline.
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return -1;
    }
}

void dev_now(struct timeval *now) { gettimeofday(now, nullptr); }

bool dev_dump_healthy(pcap_dumper_t *dump) { return ferror(pcap_dump_file(dump)) == 0; }

long dev_dump_position(pcap_dumper_t *dump) { return pcap_dump_ftell(dump); }

void dev_dump_give_up(pcap_dumper_t *dump, long whole)
{
    const int fd = fileno(pcap_dump_file(dump));
    // A whole of 0 leaves the length alone; a failed truncate returns early and keeps the
    // descriptor as it is.
    if (whole > 0 && ftruncate(fd, whole) != 0)
        return; /* the file keeps what it has: nothing more can be done */
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        // The stream's descriptor now points at /dev/null, so later flushes and the close write
        // nowhere.
        dup2(nowhere, fd);
        close(nowhere);
    }
}
