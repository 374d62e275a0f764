/* libpcap's interface: the system's header on Linux, wpcap.dll's functions
 * on Windows; and the two calls each platform does its own way. */
#ifndef SNIFFKIT_PCAP_API_H
#define SNIFFKIT_PCAP_API_H

#include "device.h"

#ifdef _WIN32
#include "wpcap.h"
#else
#include <pcap/pcap.h>
#endif

/* The time now, as a capture header carries it. */
void dev_now(struct timeval *now);

#endif
