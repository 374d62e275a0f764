/* xhttp: URLs, the two request templates on a socket manager of the
 * client's own, and Base64 (what each slot returns and refuses is noted in
 * xhttp.h). */
#include "xhttp.h"
#include "xobject.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The utilbox slots this object binds, named once so that init binds and final unbinds the same
// set; here only get_hostip.
#define XHTTP_UTILBOX(S) S(get_hostip)

// Filled with path, host and port in that order; h_get sizes its buffer from those three texts
// plus 256 bytes for the fixed text.
const char *const kGet =
    "GET %s HTTP/1.0\r\nUser-Agent: kiv-agent\r\nAccept: */*\r\nHost:%s:%s\r\nConnection: Keep-Alive\r\n\r\n";
const char *const kPost =
    "POST %s HTTP/1.0\r\nContent-Length: %d\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n%s";
// A character's index here is its six-bit value, for both encoding and value_of.
const char *const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int h_final(xhttp *h);

// A second init while a manager exists is refused; any later failure calls h_final, which releases
// and deletes the manager, so a failed init leaves none behind.
int h_init(xhttp *h)
{
    if (h->manager != nullptr)
        return -1;
    if (new_xsocketmanager(&h->manager) != 0 || h->manager->ops->create(h->manager) != 0) {
        h_final(h);
        return -1;
    }
    xhttp_ops *ops = h->ops;
    const x_slot utilbox[] = {XHTTP_UTILBOX(X_OPS_SLOT)};
    if (x_bind_utilbox(&h->utilbox, utilbox, X_COUNT(utilbox)) != 0) {
        h_final(h);
        return -1;
    }
    return 0;
}

// Each step checks what it undoes, so final is also safe after a partial init; sock goes back to
// 0, the handle the manager reads as its own socket.
int h_final(xhttp *h)
{
    if (h->manager != nullptr) {
        h->manager->ops->release(h->manager);
        delete_xsocketmanager(&h->manager);
    }
    xhttp_ops *ops = h->ops;
    const x_slot utilbox[] = {XHTTP_UTILBOX(X_OPS_SLOT)};
    x_unbind_utilbox(&h->utilbox, utilbox, X_COUNT(utilbox));
    h->sock = 0;
    return 0;
}

// Passes a manager event to the user callback at index (0 recv, 1 recv_from, 2 status) with that
// slot's user pointer; a slot never set is skipped.
int dispatch(xsocket_event *e, void *user, int index)
{
    xhttp *h = static_cast<xhttp *>(user);
    if (h->callbacks[index] != nullptr)
        h->callbacks[index](e, h->users[index]);
    return 0;
}
int dispatch_recv(xsocket_event *e, void *user) { return dispatch(e, user, 0); }
int dispatch_recv_from(xsocket_event *e, void *user) { return dispatch(e, user, 1); }
int dispatch_status(xsocket_event *e, void *user) { return dispatch(e, user, 2); }

int h_connect(xhttp *h, const char *host, const char *port, unsigned char mode)
{
    xsocketmanager *m = h->manager;
    if (m == nullptr || h->ops->get_hostip == nullptr || host == nullptr || port == nullptr ||
        strlen(host) >= sizeof h->host || strlen(port) >= sizeof h->port)
        return -1;
    char resolved[XHTTP_TEXT];
    snprintf(resolved, sizeof resolved, "%s", h->host);
    h->ops->get_hostip(host, resolved); /* a failed lookup leaves the previous text */
    snprintf(h->host, sizeof h->host, "%s", resolved);
    strcpy(h->port, port);
    if (m->ops->configure(m, h->host, h->port, "CLIENT", "TCP", "UNICAST") < 0 || m->ops->open(m) < 0)
        return -1;
    // Registered in index order so manager slot i reaches user slot i through dispatch.
    const xsocket_callback dispatchers[] = {dispatch_recv, dispatch_recv_from, dispatch_status};
    for (int i = 0; i < 3; i++)
        if (m->ops->set_callback(m, dispatchers[i], i, h) < 0)
            return -1;
    // Only a positive handle is kept; 0 or a failure leaves sock as it was, so later sends go to
    // the manager's own socket.
    const int r = m->ops->start(m, mode);
    if (r > 0)
        h->sock = r;
    return r;
}

// The manager is kept, so a later connect configures and opens it again; only final deletes it.
int h_disconnect(xhttp *h)
{
    if (h->manager == nullptr)
        return -1;
    h->manager->ops->stop(h->manager);
    h->manager->ops->close(h->manager);
    return 0;
}

// Nothing is sent for an empty text, and the send's result is dropped, so get and post return 0
// whether or not bytes left.
void send_text(xhttp *h, const std::string &text)
{
    if (h->manager != nullptr && !text.empty())
        h->manager->ops->send(h->manager, h->sock, text.data(), static_cast<int>(text.size()));
}

// Only a null third builds the GET request; with any other third the request stays empty and
// nothing is sent.
int h_get(xhttp *h, const char *path, const char *third)
{
    if (path == nullptr)
        return -1;
    std::string request;
    if (third == nullptr) {
        request.resize(strlen(path) + strlen(h->host) + strlen(h->port) + 256);
        const int n = snprintf(&request[0], request.size(), kGet, path, h->host, h->port);
        // snprintf returns the formatted length, which trims the unused spare bytes from the
        // string.
        request.resize(static_cast<size_t>(n));
    }
    send_text(h, request);
    return 0;
}

int h_post(xhttp *h, const char *path, const char *body)
{
    if (path == nullptr || body == nullptr)
        return -1;
    char request[XHTTP_POST];
    // Content-Length is the body's byte count: body "a=1" gives Content-Length: 3.
    const int n = snprintf(request, sizeof request, kPost, path, static_cast<int>(strlen(body)), body);
    if (n < 0 || n >= static_cast<int>(sizeof request))
        return -1; /* does not fit: nothing is sent */
    send_text(h, std::string(request, static_cast<size_t>(n)));
    return 0;
}

// Only the first letter chooses, so any method starting with P goes to post; a null or other
// method returns 0 without sending.
int h_request(xhttp *h, const char *method, const char *path, const char *third)
{
    if (method == nullptr)
        return 0;
    if (method[0] == 'G')
        return h->ops->get(h, path, third) < 0 ? -1 : 0;
    if (method[0] == 'P')
        return h->ops->post(h, path, third) < 0 ? -1 : 0;
    return 0;
}

int h_set_callback(xhttp *h, int index, xsocket_callback callback, void *user)
{
    if (index < 0 || index > 2)
        return -1;
    h->callbacks[index] = callback;
    h->users[index] = user;
    return 0;
}

/* host[:port][/path] after an optional "http://": the port (80 when none);
 * -1 for a null URL, a host or path that does not fit XHTTP_TEXT, and a
 * port that is not 1 to 65535 in decimal digits (a wrapped or cut number
 * would reach a port the URL does not name). */
int h_parse_url(xhttp *, const char *url, char *host, char *path)
{
    if (url == nullptr || host == nullptr || path == nullptr)
        return -1;
    const char *scheme = strstr(url, "http://");
    const char *p = scheme != nullptr ? scheme + 7 : url;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != '/' && p[n] != ':')
        n++;
    if (n >= XHTTP_TEXT)
        return -1;
    memcpy(host, p, n);
    host[n] = '\0';
    p += n;
    int port = 80;
    if (*p == ':') {
        long digits = 0, value = 0;
        // Growth stops once value reaches 100000, so a long digit run stays above 65535 and is
        // refused: "99999999" stops at 999999.
        for (p++; *p >= '0' && *p <= '9'; p++, digits++)
            value = value < 100000 ? value * 10 + (*p - '0') : value;
        if (digits == 0 || value < 1 || value > 65535 || (*p != '\0' && *p != '/'))
            return -1;
        port = static_cast<int>(value);
    }
    if (*p == '/')
        p++;
    if (strlen(p) >= XHTTP_TEXT)
        return -1;
    strcpy(path, p);
    return port;
}

int value_of(char c)
{
    // NUL is excluded because strchr would find the alphabet's terminator and give index 64.
    const char *at = c != '\0' ? strchr(kAlphabet, c) : nullptr;
    return at != nullptr ? static_cast<int>(at - kAlphabet) : -1;
}

// Characters outside the alphabet, "=" included, are skipped. Input past capacity is still read,
// but no byte is written. Example: "TWE=" gives T 19, W 22, E 4, then bytes 19<<2|22>>4 = 77 and
// (22&15)<<4|4>>2 = 97, which is "Ma".
int h_base64_decode(const char *text, unsigned char *out, int capacity)
{
    if (text == nullptr || out == nullptr)
        return 0;
    int written = 0, position = 0, previous = 0;
    for (const char *c = text; *c != '\0'; c++) {
        const int v = value_of(*c);
        if (v < 0)
            continue;
        int byte = -1;
        if (position == 1)
            byte = (previous << 2) | (v >> 4);
        else if (position == 2)
            byte = ((previous & 15) << 4) | (v >> 2);
        else if (position == 3)
            byte = ((previous & 3) << 6) | v;
        if (byte >= 0 && written < capacity)
            out[written++] = static_cast<unsigned char>(byte);
        previous = v;
        position = (position + 1) % 4;
    }
    return written;
}

// The buffer at *out needs 4 characters per started group of 3 bytes plus the terminator; "Ma"
// encodes to "TWE=", with "=" padding each missing byte.
int h_base64_encode(const unsigned char *data, int length, char **out)
{
    if (out == nullptr || *out == nullptr || length < 0 || (data == nullptr && length > 0))
        return -1;
    char *o = *out;
    for (int i = 0; i < length; i += 3) {
        const int left = length - i;
        const unsigned b0 = data[i], b1 = left > 1 ? data[i + 1] : 0, b2 = left > 2 ? data[i + 2] : 0;
        *o++ = kAlphabet[b0 >> 2];
        *o++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        *o++ = left > 2 ? kAlphabet[b2 & 63] : '=';
    }
    *o = '\0';
    return 0;
}

void fill_xhttp(xhttp_ops *o)
{
    o->init = h_init;
    o->final = h_final;
    o->connect = h_connect;
    o->disconnect = h_disconnect;
    o->get = h_get;
    o->post = h_post;
    o->request = h_request;
    o->set_callback = h_set_callback;
    o->parse_url = h_parse_url;
    o->base64_decode = h_base64_decode;
    o->base64_encode = h_base64_encode;
}

} // namespace

extern "C" int new_xhttp(xhttp **out) { return x_new(out, &xhttp::ops, fill_xhttp); }
/* A connection still open is ended first. */
extern "C" int delete_xhttp(xhttp **p)
{
    // h_final runs only while a manager exists, releasing it before the object is freed.
    if (*p != nullptr && (*p)->ops != nullptr && (*p)->manager != nullptr)
        h_final(*p);
    return x_delete(p, &xhttp::ops);
}
