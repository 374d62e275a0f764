/* trafcat nic and trafcat adapters: what the machine offers. */
#include "trafcat.h"

#include "facade.h"

#include <nlohmann/json.hpp>

#include <stdio.h>

namespace {

/* cNIC offers its table to the classes derived from it. */
class Nic : public cNIC {
public:
    using CxNIC::GetBroadcastIP;
    using CxNIC::GetIFCount;
    using CxNIC::GetIP;
    using CxNIC::GetMAC;
};

} // namespace

int run_nic(const OutputFormat &f)
{
    Nic nic;
    if (nic.Create() != 0) {
        fprintf(stderr, "trafcat: the interface component cannot be loaded (relaykit, conduit)\n");
        return 1;
    }
    // The buffers start as empty strings, and the Get calls below fill them.
    char ip[64] = "", mac[64] = "", broadcast[64] = "";
    const int count = nic.GetIFCount();
    nic.GetIP(ip);
    nic.GetMAC(mac);
    nic.GetBroadcastIP(broadcast);
    // All four values are already copied into local buffers, so the component is released before
    // anything is printed.
    nic.Destroy();
    if (f.json) {
        nlohmann::json j = {{"interfaces", count}, {"address", ip}, {"mac", mac}, {"broadcast", broadcast}};
        printf("%s\n", j.dump().c_str());
    } else {
        printf("interfaces %d\naddress %s\nmac %s\nbroadcast %s\n", count, ip, mac, broadcast);
    }
    return 0;
}

int run_adapters(const OutputFormat &f)
{
    cPacket capture;
    if (capture.Create() != 0) {
        fprintf(stderr, "trafcat: the capture component cannot be loaded (relaykit, sniffkit)\n");
        return 1;
    }
    // There are sixteen 18-byte slots, enough for a 17-character colon-separated MAC and its
    // terminating NUL. The list points at them and ends with a null pointer in its seventeenth
    // entry.
    char texts[16][18];
    char *list[17];
    for (int i = 0; i < 16; i++)
        list[i] = texts[i];
    list[16] = nullptr;
    const int n = capture.GetMacList(list);
    capture.Destroy();
#ifdef _WIN32
    const char *needs = "a capture driver's wpcap.dll";
#else
    const char *needs = "root or cap_net_raw and cap_net_admin";
#endif
    // Finding no adapter is not an error: the run still returns 0 and prints nothing, or
    // {"adapters":[]} with --json.
    if (n == 0)
        fprintf(stderr, "trafcat: no capture adapter (capturing needs %s)\n", needs);
    nlohmann::json macs = nlohmann::json::array();
    for (int i = 0; i < n; i++) {
        // Text mode prints one MAC a line as the loop goes; JSON mode collects them and prints one
        // object after the loop.
        if (!f.json)
            printf("%s\n", texts[i]);
        macs.push_back(texts[i]);
    }
    if (f.json)
        printf("%s\n", nlohmann::json{{"adapters", macs}}.dump().c_str());
    return 0;
}
