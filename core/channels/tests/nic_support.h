/* What the interface tests share: adapter records made by hand and the
 * standard-error text a call prints. */
#ifndef NIC_SUPPORT_H
#define NIC_SUPPORT_H

#include "xnic.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

inline IP_ADAPTER_INFO adapter_record(const char *name, int index, int type, const char *ip, const char *mask,
                                      const unsigned char mac[6])
{
    IP_ADAPTER_INFO r;
    memset(&r, 0, sizeof r);
    snprintf(r.AdapterName, sizeof r.AdapterName, "%s", name);
    snprintf(r.Description, sizeof r.Description, "%s adapter", name);
    r.Index = static_cast<DWORD>(index);
    r.Type = static_cast<UINT>(type);
    r.AddressLength = 6;
    memcpy(r.Address, mac, 6);
    snprintf(r.IpAddressList.IpAddress.String, 16, "%s", ip);
    snprintf(r.IpAddressList.IpMask.String, 16, "%s", mask);
    snprintf(r.GatewayList.IpAddress.String, 16, "%s", "0.0.0.0");
    return r;
}

/* What fn writes to standard error. */
template <typename Fn> std::string stderr_of(Fn fn)
{
    /* This flush keeps text already buffered out of the capture. The flush after fn pushes fn's
       output into the temporary file before descriptor 2 is put back. */
    fflush(stderr);
    FILE *capture = tmpfile();
    /* A duplicate of the real standard error, so that dup2 can restore it once fn has run. */
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    rewind(capture);
    for (int c; (c = fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    fclose(capture);
    return text;
}

#endif
