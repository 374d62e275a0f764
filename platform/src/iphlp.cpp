/* GetAdaptersInfo from the kernel's interface list (getifaddrs), asked from
 * the calling thread, so it answers for the thread's network namespace. */
#include "../win32/iphlp.h"

#include <errno.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One adapter, merged from every getifaddrs entry that shares its interface index. The address
// strings stay empty until an AF_INET entry fills them.
struct Interface {
    unsigned index = 0;
    std::string name;
    BYTE mac[MAX_ADAPTER_ADDRESS_LENGTH] = {};
    UINT mac_length = 0;
    UINT type = MIB_IF_TYPE_OTHER;
    std::string ip, mask, gateway;
};

// snprintf truncates to size - 1 characters and always terminates, so a too-long interface name is
// cut rather than overflowing the record's field.
void copy_text(char *out, size_t size, const std::string &text) { snprintf(out, size, "%s", text.c_str()); }

std::string dotted(const struct sockaddr *a)
{
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    if (a != nullptr)
        inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in *>(a)->sin_addr, text, sizeof text);
    return text;
}

UINT type_of(unsigned short hardware, const std::string &name)
{
    if (hardware == ARPHRD_LOOPBACK)
        return MIB_IF_TYPE_LOOPBACK;
    if (hardware == ARPHRD_PPP)
        return MIB_IF_TYPE_PPP;
    if (hardware != ARPHRD_ETHER)
        return MIB_IF_TYPE_OTHER;
    /* a wireless device answers the wireless extensions' name query (its
     * request is a name and 16 bytes, which an ifreq holds) */
    const unsigned long kWirelessName = 0x8B01; /* SIOCGIWNAME */
    struct ifreq req;
    memset(&req, 0, sizeof req);
    snprintf(req.ifr_name, sizeof req.ifr_name, "%s", name.c_str());
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A socket that cannot be made and a refused query both count as wired Ethernet.
    const bool wireless = s >= 0 && ioctl(s, kWirelessName, &req) == 0;
    if (s >= 0)
        close(s);
    return wireless ? IF_TYPE_IEEE80211 : MIB_IF_TYPE_ETHERNET;
}

/* Default routes by interface name, from the thread's own namespace. */
std::map<std::string, std::string> default_gateways()
{
    std::map<std::string, std::string> out;
    FILE *f = fopen("/proc/thread-self/net/route", "r");
    if (f == nullptr)
        return out;
    char line[256];
    if (fgets(line, sizeof line, f) == nullptr) { /* the heading */
        fclose(f);
        return out;
    }
    while (fgets(line, sizeof line, f) != nullptr) {
        char name[IFNAMSIZ + 1];
        unsigned destination, gateway, flags;
        // Fields are interface, destination, gateway and flags in hex. Only default routes
        // (destination 0) with the gateway flag are kept, and only the first per interface. %16s
        // fits name's IFNAMSIZ + 1 bytes. The hex value is the address as the kernel stores it, so
        // it goes into s_addr unchanged.
        if (sscanf(line, "%16s %x %x %x", name, &destination, &gateway, &flags) == 4 && destination == 0 &&
            (flags & 0x2 /* RTF_GATEWAY */) && out.count(name) == 0) {
            struct in_addr a;
            a.s_addr = gateway;
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &a, text, sizeof text);
            out[name] = text;
        }
    }
    fclose(f);
    return out;
}

std::vector<Interface> interfaces()
{
    // Keyed by index, so an interface's several address entries merge and the result comes out
    // ordered by index.
    std::map<unsigned, Interface> by_index;
    struct ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0)
        return {};
    for (struct ifaddrs *a = all; a != nullptr; a = a->ifa_next) {
        if (a->ifa_name == nullptr || a->ifa_addr == nullptr)
            continue;
        // An entry whose name has no index is skipped.
        const unsigned index = if_nametoindex(a->ifa_name);
        if (index == 0)
            continue;
        Interface &i = by_index[index];
        i.index = index;
        i.name = a->ifa_name;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const struct sockaddr_ll *l = reinterpret_cast<const struct sockaddr_ll *>(a->ifa_addr);
            // The hardware address length is clamped to the array, so memcpy cannot overrun mac.
            i.mac_length = l->sll_halen <= MAX_ADAPTER_ADDRESS_LENGTH ? l->sll_halen : MAX_ADAPTER_ADDRESS_LENGTH;
            memcpy(i.mac, l->sll_addr, i.mac_length);
            i.type = type_of(l->sll_hatype, i.name);
        } else if (a->ifa_addr->sa_family == AF_INET && i.ip.empty()) {
            i.ip = dotted(a->ifa_addr);
            i.mask = dotted(a->ifa_netmask);
        }
    }
    freeifaddrs(all);
    const std::map<std::string, std::string> gateways = default_gateways();
    std::vector<Interface> out;
    for (auto &entry : by_index) {
        Interface i = entry.second;
        if (i.ip.empty())
            i.ip = i.mask = "0.0.0.0";
        auto g = gateways.find(i.name);
        i.gateway = g != gateways.end() ? g->second : "0.0.0.0";
        out.push_back(i);
    }
    return out;
}

void fill(IP_ADAPTER_INFO *r, const Interface &i)
{
    memset(r, 0, sizeof *r);
    copy_text(r->AdapterName, sizeof r->AdapterName, i.name);
    copy_text(r->Description, sizeof r->Description, i.name);
    r->AddressLength = i.mac_length;
    // The whole array is copied; bytes past mac_length are zero because mac starts zeroed.
    memcpy(r->Address, i.mac, sizeof r->Address);
    r->Index = i.index;
    r->ComboIndex = i.index;
    r->Type = i.type;
    copy_text(r->IpAddressList.IpAddress.String, sizeof r->IpAddressList.IpAddress.String, i.ip);
    copy_text(r->IpAddressList.IpMask.String, sizeof r->IpAddressList.IpMask.String, i.mask);
    copy_text(r->GatewayList.IpAddress.String, sizeof r->GatewayList.IpAddress.String, i.gateway);
    copy_text(r->GatewayList.IpMask.String, sizeof r->GatewayList.IpMask.String, "255.255.255.255");
    copy_text(r->DhcpServer.IpAddress.String, sizeof r->DhcpServer.IpAddress.String, "");
}

} // namespace

extern "C" DWORD GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size)
{
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::vector<Interface> list = interfaces();
    // A getifaddrs failure and a list with no interfaces both end here with ERROR_NO_DATA.
    if (list.empty())
        return ERROR_NO_DATA;
    // The caller's buffer must hold one record per interface, e.g. 3 interfaces need 3 *
    // sizeof(IP_ADAPTER_INFO). The list is re-read on each call, so a retry with the returned size
    // can overflow again if interfaces appear in between.
    const ULONG need = static_cast<ULONG>(list.size() * sizeof(IP_ADAPTER_INFO));
    if (info == nullptr || *size < need) {
        *size = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    for (size_t k = 0; k < list.size(); k++) {
        fill(&info[k], list[k]);
        // Next links point into the caller's own array, and the last record ends the chain with
        // null.
        info[k].Next = k + 1 < list.size() ? &info[k + 1] : nullptr;
    }
    return ERROR_SUCCESS;
}
