/* xhttp: a minimal HTTP/1.0 client. It splits URLs, opens one TCP client
 * connection through a socket manager of its own and sends GET or POST
 * requests from two fixed templates; whatever the server answers arrives
 * raw, in the chunks received, at the receive callback (socket event
 * records, on the socket channel's receiver thread). Also Base64 both ways. */
#ifndef XHTTP_H
#define XHTTP_H

#include "conduit.h"
#include "utilbox.h" /* the _fn type of the utilbox slot */
#include "xsocketmanager.h"

#define XHTTP_TEXT 260  /* host and path texts, terminator included */
#define XHTTP_POST 1024 /* a POST request, terminator included */

struct xhttp_ops {
    int (*init)(xhttp *self);
    int (*final)(xhttp *self);
    /* the socket manager's start; -1 for a host or port text too long for its field */
    int (*connect)(xhttp *self, const char *host, const char *port, unsigned char mode);
    int (*disconnect)(xhttp *self);
    /* the bytes sent; a GET with a third argument sends nothing */
    int (*get)(xhttp *self, const char *path, const char *third);
    /* the bytes sent; -1, nothing sent, for a request over XHTTP_POST - 1 characters */
    int (*post)(xhttp *self, const char *path, const char *body);
    /* GET or POST by the method's first letter ("PUT" is a POST); -1 for any other */
    int (*request)(xhttp *self, const char *method, const char *path, const char *third);
    int (*set_callback)(xhttp *self, int index, xsocket_callback callback, void *user);
    /* host and path: XHTTP_TEXT bytes each; -1 when either does not fit */
    int (*parse_url)(xhttp *self, const char *url, char *host, char *path);
    get_hostip_fn get_hostip;
    int (*base64_decode)(const char *text, unsigned char *out, int capacity); /* never past capacity */
    /* *out must hold 4 x ceil(length / 3) + 1 characters */
    int (*base64_encode)(const unsigned char *data, int length, char **out);
};
static_assert(sizeof(xhttp_ops) == 12 * sizeof(void *), "xhttp has 12 slots");

struct xhttp {
    xhttp_ops *ops;
    int sock;              /* what the socket manager's start returned, when positive */
    char host[XHTTP_TEXT]; /* dotted address after resolution */
    char port[8];
    xsocketmanager *manager;
    HMODULE utilbox;
    xsocket_callback callbacks[3]; /* receive, receive-from, connection status */
    void *users[3];
};

#endif
