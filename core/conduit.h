/* conduit's exports: the new_/delete_ pair of each object type, declared
 * from this one list (see export_list.h); every other operation is reached
 * through the objects' tables. */
#ifndef CONDUIT_H
#define CONDUIT_H

#include "export_list.h"

#define CONDUIT_EXPORTS(OBJ)                                                                                   \
    OBJ(xdlist)                                                                                                \
    OBJ(xdlistpack)                                                                                            \
    OBJ(xlist)                                                                                                 \
    OBJ(xlistpack)                                                                                             \
    OBJ(xqueue)                                                                                                \
    OBJ(xqueuepack)                                                                                            \
    OBJ(xstack)                                                                                                \
    OBJ(xsocket)                                                                                               \
    OBJ(xsocketpack)                                                                                           \
    OBJ(xsocketmanager)                                                                                        \
    OBJ(xserial)                                                                                               \
    OBJ(xserialpack)                                                                                           \
    OBJ(xserialmanager)                                                                                        \
    OBJ(xshm)                                                                                                  \
    OBJ(xshmpack)                                                                                              \
    OBJ(xnic)                                                                                                  \
    OBJ(xnicpack)                                                                                              \
    OBJ(xnicmanager)                                                                                           \
    OBJ(xhttp)                                                                                                 \
    OBJ(xmime)                                                                                                 \
    OBJ(xxml)

/* ---- result codes, besides 0 (or a count, handle or index) and -1 ---- */

/* containers */
#define X_EMPTY (-4010)    /* a list without nodes, a stack without blocks, a key's node without a block */
#define X_NO_NEXT (-4002)  /* no neighbour in the asked direction */
#define X_NO_MATCH (-4003) /* drop found no matching node; an iteration passed the last bucket */
#define X_NO_FREE (-4011)  /* a keyed list has no node with a cleared block */

/* socket channel: connection status (0 is connected) */
#define XSP_CLOSED_BY_RECEIVER (-9000)
#define XS_NOT_CONNECTED (-9001) /* not connected, or closed by the peer */
#define XS_RESET (-9002)         /* reset by the peer */
#define XSP_CONNECTING (-9003)
#define XSP_CLOSING (-9005)
#define XSP_CLOSED (-9006)
/* socket channel: the pack's start */
#define XSP_NO_SOCKET (-9100)
#define XSP_NO_ADDRESSES (-9101)
#define XSP_NO_OPTIONS (-9102)
#define XSP_NO_BIND (-9103)
#define XSP_NO_JOIN (-9104)
#define XSP_NO_LISTEN (-9105)

extern "C" {
CONDUIT_EXPORTS(X_DECLARE_OBJ)
}

#endif
