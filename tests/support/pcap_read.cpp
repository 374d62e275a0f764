/*
 * Opens a capture offline with libpcap, accepts only Ethernet, and appends each record's captured
 * bytes, time in microseconds and wire length to frames; records read before an error stay
 * appended.
 */
#include "pcap_read.h"

#include <pcap/pcap.h>

bool pcap_read(const char *file, std::vector<PcapFrame> *frames, std::string *why)
{
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t *p = pcap_open_offline(file, error);
    if (p == nullptr) {
        *why = error;
        return false;
    }
    if (pcap_datalink(p) != DLT_EN10MB) {
        *why = "not an Ethernet capture";
        pcap_close(p);
        return false;
    }
    struct pcap_pkthdr *header;
    const unsigned char *data;
    int r;
    while ((r = pcap_next_ex(p, &header, &data)) == 1)
        frames->push_back({std::string(reinterpret_cast<const char *>(data), header->caplen),
                           static_cast<int64_t>(header->ts.tv_sec) * 1000000 + header->ts.tv_usec, header->len});
    if (r == PCAP_ERROR)
        *why = pcap_geterr(p);
    pcap_close(p);
    // pcap_next_ex gives PCAP_ERROR_BREAK at the file's end, so true means the whole file was
    // read.
    return r == PCAP_ERROR_BREAK;
}
