/* conduit's exports: the new_/delete_ pair of each object type, declared
 * from this one list (see export_list.h); every other operation is reached
 * through the objects' tables. */
#ifndef CONDUIT_H
#define CONDUIT_H

#include "export_list.h"
#include "x_codes.h"

/* one export a line, as cmake/exports.cmake reads them */
// clang-format off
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
// clang-format on

/* The result and status codes (X_EMPTY, XS_NOT_CONNECTED, XSP_NO_BIND ...) are
 * listed once in x_codes.h. */

extern "C" {
// Expands the list above with X_DECLARE_OBJ from export_list.h, once per name, so each of the 21
// types gets its new_/delete_ declaration here and nowhere else. The C linkage keeps those names
// unmangled, matching definitions such as new_xdlist and delete_xdlist, which xdlist.cpp also
// marks extern "C". A new type needs one OBJ line in the list plus a definition pair of that form.
CONDUIT_EXPORTS(X_DECLARE_OBJ)
}

#endif
