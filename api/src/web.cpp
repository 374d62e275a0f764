/* cHttp and cMime: the two classes with logic of their own. */
#include "internal.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

// Destroy succeeds even before any Create, and a second Destroy also returns 0, as the lifecycle
// tests check.
X_CREATE_DESTROY(cHttp)
X_CREATE_DESTROY(cMime)

int cHttp::Open(char *url, unsigned char mode)
{
    // This refuses a url that could not fit host_ or path_ (259 characters plus the terminator)
    // before GetURL writes into both.
    if (url == nullptr || strlen(url) >= sizeof host_)
        return -1;
    const int port = GetURL(url, host_, path_);
    if (port < 0)
        return -1;
    port_ = static_cast<short>(port);
    char text[16];
    // The port is kept as a short, so 40000 reads back as -25536; the unsigned short cast prints
    // 40000 again.
    snprintf(text, sizeof text, "%d", static_cast<unsigned short>(port_));
    return Connect(host_, text, mode);
}

int cHttp::Req(char *url)
{
    char host[260], path[260], request[260];
    if (url == nullptr || strlen(url) >= sizeof host)
        return -1;
    GetURL(url, host, path);
    // The request is "/" followed by the path; one that would reach 260 characters is refused
    // rather than cut.
    if (snprintf(request, sizeof request, "/%s", path) >= static_cast<int>(sizeof request))
        return -1;
    return CxHTTP::Req(const_cast<char *>("GET"), request, nullptr);
}

int cHttp::Close() { return Disconnect(); }
int cHttp::OnRecv(char *, int) { return 0; }
int cHttp::OnConnStatus(char *, short, int) { return 0; }

int cMime::GetContents(char *data, int length, char *body)
{
    char type[1024] = "";
    const int n = CxMIME::GetContents(data, length, body, type);
    // Nothing gathered, or a part whose type is not image/jpeg in any letter case, counts as no
    // result.
    if (n <= 0 || strcasecmp(type, "image/jpeg") != 0)
        return -1;
    return n;
}
