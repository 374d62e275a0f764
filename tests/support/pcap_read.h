/* A pcap file read back with libpcap, for tests (kept apart from the
 * platform layer's headers, which libpcap's socket headers must not meet). */
#ifndef PCAP_READ_H
#define PCAP_READ_H

#include <stdint.h>

#include <string>
#include <vector>

struct PcapFrame {
    std::string bytes;    /* as captured */
    int64_t micros;       /* the capture time, since the epoch */
    unsigned wire_length; /* the frame's length on the wire */
};

/* The file's frames in order; false with libpcap's message in why when it
 * does not open as a pcap file or is not Ethernet. */
bool pcap_read(const char *file, std::vector<PcapFrame> *frames, std::string *why);

#endif
