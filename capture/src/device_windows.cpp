/* The adapter's address and the wait for frames, on Windows over wpcap.dll. */
#include "pcap_api.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
        if (ready == nullptr)
            return -1;
        if (WaitForSingleObject(ready, static_cast<DWORD>(deadline - now)) == WAIT_FAILED)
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
