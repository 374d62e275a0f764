/* The adapter's address and the wait for frames, on Windows over wpcap.dll. */
#include "pcap_api.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The functions some wpcap.dll builds lack (older capture drivers, Wine's),
 * looked up when called; wpcap.h says what their absence means. The library
 * is loaded already: sniffkit imports it. */
namespace {
template <typename Fn> Fn optional(const char *name)
{
    HMODULE wpcap = GetModuleHandleA("wpcap.dll");
    return wpcap != nullptr ? reinterpret_cast<Fn>(GetProcAddress(wpcap, name)) : nullptr;
}
} // namespace

extern "C" int pcap_set_immediate_mode(pcap_t *p, int immediate)
{
    static const auto fn = optional<int (*)(pcap_t *, int)>("pcap_set_immediate_mode");
    return fn != nullptr ? fn(p, immediate) : 0;
}

extern "C" HANDLE pcap_getevent(pcap_t *p)
{
    static const auto fn = optional<HANDLE (*)(pcap_t *)>("pcap_getevent");
    return fn != nullptr ? fn(p) : nullptr;
}

extern "C" pcap_t *pcap_open_dead(int linktype, int snaplen)
{
    static const auto fn = optional<pcap_t *(*)(int, int)>("pcap_open_dead");
    return fn != nullptr ? fn(linktype, snaplen) : nullptr;
}

namespace {
struct Dumping {
    pcap_dumper_t *(*open)(pcap_t *, const char *);
    int (*flush)(pcap_dumper_t *);
    void (*close)(pcap_dumper_t *);
};
const Dumping &dumping()
{
    static const Dumping d = {optional<pcap_dumper_t *(*)(pcap_t *, const char *)>("pcap_dump_open"),
                              optional<int (*)(pcap_dumper_t *)>("pcap_dump_flush"),
                              optional<void (*)(pcap_dumper_t *)>("pcap_dump_close")};
    return d;
}
} // namespace

extern "C" pcap_dumper_t *pcap_dump_open(pcap_t *p, const char *file)
{
    const Dumping &d = dumping();
    return d.open != nullptr && d.flush != nullptr && d.close != nullptr ? d.open(p, file) : nullptr;
}

extern "C" int pcap_dump_flush(pcap_dumper_t *dump) { return dumping().flush(dump); }

extern "C" void pcap_dump_close(pcap_dumper_t *dump) { dumping().close(dump); }

/* The capture driver names an adapter "\Device\NPF_{GUID}"; the adapter
 * list names it "{GUID}". */
int dev_mac(pcap_t *handle, const char *name, char *text)
{
    if (handle == nullptr || name == nullptr)
        return 255;
    if (pcap_datalink(handle) != DLT_EN10MB)
        return -1;
    const char *guid = strchr(name, '{');
    if (guid == nullptr)
        return 255;
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return 255;
    IP_ADAPTER_INFO *list = static_cast<IP_ADAPTER_INFO *>(malloc(size));
    if (list == nullptr)
        return 255;
    int r = 255;
    if (GetAdaptersInfo(list, &size) == ERROR_SUCCESS) {
        for (const IP_ADAPTER_INFO *a = list; a != nullptr; a = a->Next) {
            if (_stricmp(a->AdapterName, guid) != 0)
                continue;
            if (a->AddressLength != 6) {
                r = -1;
                break;
            }
            const unsigned char *m = a->Address;
            snprintf(text, 18, "%.02X:%.02X:%.02X:%.02X:%.02X:%.02X", m[0], m[1], m[2], m[3], m[4], m[5]);
            r = 1;
            break;
        }
    }
    free(list);
    return r;
}

int dev_next(pcap_t *handle, int ms, struct pcap_pkthdr **header, const unsigned char **data)
{
    if (handle == nullptr)
        return -1;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        const int r = pcap_next_ex(handle, header, data);
        if (r != 0)
            return r == 1 ? 1 : -1;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return 0;
        HANDLE ready = pcap_getevent(handle);
        if (ready == nullptr) /* a library without the event: look again in a millisecond */
            Sleep(1);
        else if (WaitForSingleObject(ready, static_cast<DWORD>(deadline - now)) == WAIT_FAILED)
            return -1;
    }
}

/* FILETIME counts 100 ns from 1601; the capture header, microseconds from 1970. */
void dev_now(struct timeval *now)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG t =
        ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10 - 11644473600ULL * 1000000ULL;
    now->tv_sec = static_cast<long>(t / 1000000);
    now->tv_usec = static_cast<long>(t % 1000000);
}

/* wpcap.dll's file is its own C library's: only the flush's result tells. */
bool dev_dump_healthy(pcap_dumper_t *) { return true; }

long dev_dump_position(pcap_dumper_t *) { return 0; }

void dev_dump_give_up(pcap_dumper_t *, long) {}
