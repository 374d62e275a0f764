/* The part of wpcap.dll's interface sniffkit uses on Windows, declared from
 * libpcap's documented interface (the capture driver's SDK is not needed to
 * build). Records and constants are libpcap's; the calls are cdecl. */
#ifndef SNIFFKIT_WPCAP_H
#define SNIFFKIT_WPCAP_H

#include "win32.h"

extern "C" {

#define PCAP_ERRBUF_SIZE 256
#define DLT_EN10MB 1
#define PCAP_NETMASK_UNKNOWN 0xffffffffu

typedef unsigned int bpf_u_int32;
typedef struct pcap pcap_t;
typedef struct pcap_dumper pcap_dumper_t;

struct pcap_pkthdr {
    struct timeval ts; /* Winsock's: 32-bit seconds and microseconds */
    bpf_u_int32 caplen;
    bpf_u_int32 len;
};

struct pcap_addr;
struct pcap_if {
    struct pcap_if *next;
    char *name;
    char *description;
    struct pcap_addr *addresses;
    bpf_u_int32 flags;
};
typedef struct pcap_if pcap_if_t;

struct bpf_insn;
struct bpf_program {
    unsigned int bf_len;
    struct bpf_insn *bf_insns;
};

/* Imported (windows/wpcap.def). */
pcap_t *pcap_create(const char *source, char *errbuf);
int pcap_set_snaplen(pcap_t *p, int snaplen);
int pcap_set_promisc(pcap_t *p, int promisc);
int pcap_set_timeout(pcap_t *p, int ms);
int pcap_set_buffer_size(pcap_t *p, int bytes);
int pcap_activate(pcap_t *p);
int pcap_setnonblock(pcap_t *p, int nonblock, char *errbuf);
char *pcap_geterr(pcap_t *p);
void pcap_close(pcap_t *p);
int pcap_datalink(pcap_t *p);
int pcap_next_ex(pcap_t *p, struct pcap_pkthdr **header, const unsigned char **data);
int pcap_sendpacket(pcap_t *p, const unsigned char *data, int size);
int pcap_findalldevs(pcap_if_t **list, char *errbuf);
void pcap_freealldevs(pcap_if_t *list);
int pcap_compile(pcap_t *p, struct bpf_program *program, const char *expression, int optimize, bpf_u_int32 netmask);
int pcap_setfilter(pcap_t *p, struct bpf_program *program);
void pcap_freecode(struct bpf_program *program);
void pcap_dump(unsigned char *user, const struct pcap_pkthdr *header, const unsigned char *data);

/* Looked up in wpcap.dll when called (device_windows.cpp), as some builds
 * lack them (Wine's exports some of them only as stubs that end the process
 * when called, which no lookup can tell): the immediate mode is then left at its default, the wait for
 * frames polls, and without pcap_open_dead filters are checked only on an
 * open adapter and no pcap file can be written (pcap_dump_open also needs
 * pcap_dump_flush and pcap_dump_close to be there). */
int pcap_set_immediate_mode(pcap_t *p, int immediate);
HANDLE pcap_getevent(pcap_t *p); /* signalled while frames wait; null when absent */
pcap_t *pcap_open_dead(int linktype, int snaplen);
pcap_dumper_t *pcap_dump_open(pcap_t *p, const char *file);
int pcap_dump_flush(pcap_dumper_t *dump);
void pcap_dump_close(pcap_dumper_t *dump);
}

#endif
