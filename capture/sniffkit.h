/* sniffkit's exports: the new_/delete_ pair of its two object types, declared
 * from this one list (see export_list.h); everything else is reached through
 * the objects' tables (xpcap.h). */
#ifndef SNIFFKIT_H
#define SNIFFKIT_H

#include "export_list.h"

/* one export a line, as cmake/exports.cmake reads them */
// clang-format off
#define SNIFFKIT_EXPORTS(OBJ)                                                                                  \
    OBJ(xpcap)                                                                                                 \
    OBJ(xpcappack)
// clang-format on

/* new_xpcap's answer when memory runs out */
#define XPCAP_NO_MEMORY (-8002)

extern "C" {
SNIFFKIT_EXPORTS(X_DECLARE_OBJ)
}

#endif
