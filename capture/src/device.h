/* sniffkit's reach into libpcap and the kernel, kept apart from the platform
 * layer's headers (libpcap brings the system's socket headers, which the
 * platform's Winsock names must not meet). */
#ifndef SNIFFKIT_DEVICE_H
#define SNIFFKIT_DEVICE_H

struct pcap;
struct pcap_if;
struct pcap_pkthdr;
struct pcap_dumper;

/* Opens an adapter live: 2048-byte snapshots in an 8 MiB ring, promiscuous, 1000 ms read
 * time-out, in immediate mode and non-blocking (a blocking read on an idle
 * adapter would never return, and without immediate mode frames arrive up to
 * the time-out late). Null, with error filled, on failure. */
struct pcap *dev_open(const char *name, char *error);
void dev_close(struct pcap *handle);

/* The adapter's MAC as "%.02X:%.02X:%.02X:%.02X:%.02X:%.02X": 1; 255 when
 * the kernel does not answer; -1 for an adapter whose kind has no hardware
 * address (not Ethernet framing, or not an Ethernet device). */
int dev_mac(struct pcap *handle, const char *name, char *text);

/* The next frame, waiting up to ms for one: 1 with the frame, 0 when none
 * came, -1 on error. */
int dev_next(struct pcap *handle, int ms, struct pcap_pkthdr **header, const unsigned char **data);
/* A frame's length to hand on: its wire length cut to limit, and never more
 * than was captured. */
int dev_frame_length(const struct pcap_pkthdr *header, int limit);

int dev_send(struct pcap *handle, const void *data, int length);

/* The adapter list: 0, or -1 with error filled. */
int dev_find(struct pcap_if **list, char *error);
void dev_free(struct pcap_if *list);
const struct pcap_if *dev_following(const struct pcap_if *adapter);
const char *dev_name(const struct pcap_if *adapter);
int dev_has_address(const struct pcap_if *adapter);

/* Capture filters in libpcap's language: the check compiles the expression
 * for Ethernet framing without an adapter; dev_filter applies it to an open
 * one. 0, or -1 with error filled with libpcap's message. */
int dev_filter_check(const char *expression, char *error);
int dev_filter(struct pcap *handle, const char *expression, char *error);

/* A pcap file for Ethernet frames, 2048-byte snapshots (created or emptied):
 * null, with error filled, on failure. */
struct pcap_dumper *dev_dump_open(const char *file, char *error);
/* One frame with its capture header; a frame sent has none and gets the time
 * now. Buffered: dev_dump_flush writes what is held. */
void dev_dump(struct pcap_dumper *dump, const struct pcap_pkthdr *header, const unsigned char *data);
void dev_dump_sent(struct pcap_dumper *dump, const void *data, int length);
/* True when what was held went out; *whole is then the file's length. */
bool dev_dump_flush(struct pcap_dumper *dump, long *whole);
/* False once a write of the file's failed (device_linux.cpp, device_windows.cpp). */
bool dev_dump_healthy(struct pcap_dumper *dump);
/* After a failure: the file taken back to whole bytes (its last whole
 * frame) where the platform can, and what its buffer still holds sent
 * nowhere, so that closing it cuts nothing. */
void dev_dump_give_up(struct pcap_dumper *dump, long whole);
/* The file's length with what its buffer holds, 0 where the platform cannot tell. */
long dev_dump_position(struct pcap_dumper *dump);
void dev_dump_close(struct pcap_dumper *dump);

#endif
