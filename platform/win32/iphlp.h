/* The adapter list: GetAdaptersInfo with the records it fills. */
#ifndef PLATFORM_WIN32_IPHLP_H
#define PLATFORM_WIN32_IPHLP_H

#include "types.h"

#include <time.h>

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_TOKENRING 9
#define MIB_IF_TYPE_FDDI 15
#define MIB_IF_TYPE_PPP 23
#define MIB_IF_TYPE_LOOPBACK 24
#define MIB_IF_TYPE_SLIP 28
#define IF_TYPE_IEEE80211 71

#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_NO_DATA 232L

typedef struct IP_ADDRESS_STRING {
    char String[16];
} IP_ADDRESS_STRING, IP_MASK_STRING;

typedef struct IP_ADDR_STRING {
    struct IP_ADDR_STRING *Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
} IP_ADDR_STRING, *PIP_ADDR_STRING;

typedef struct IP_ADAPTER_INFO {
    struct IP_ADAPTER_INFO *Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    time_t LeaseObtained;
    time_t LeaseExpires;
} IP_ADAPTER_INFO, *PIP_ADAPTER_INFO;

#ifdef __cplusplus
extern "C" {
#endif

/* The calling thread's network interfaces in index order, one record each,
 * chained by Next in the caller's buffer: the name (also the description),
 * the hardware address, the first IPv4 address and mask ("0.0.0.0" when it
 * has none), the default gateway through it when there is one, the index
 * and the type (Ethernet 6, loopback 24, PPP 23, wireless 71, other 1); DHCP
 * and WINS data stay zero. ERROR_BUFFER_OVERFLOW with *size set to what is
 * needed when the buffer is null or too small; ERROR_NO_DATA without
 * interfaces; ERROR_INVALID_PARAMETER for a null size. */
PLATFORM_API DWORD GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size);

#ifdef __cplusplus
}
#endif

#endif
