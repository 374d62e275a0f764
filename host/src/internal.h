/* hostrig's pieces: load.cpp fills the table, host.cpp runs the program. */
#ifndef HOSTRIG_INTERNAL_H
#define HOSTRIG_INTERNAL_H

#include "hostrig.h"

/* Zeroes and fills the table; -1 when a library the host needs is missing,
 * and then nothing stays loaded and the table is zero again. */
int host_load(HostFunctionTable *table);
/* Releases every library of the table and zeroes it. */
void host_unload(HostFunctionTable *table);

#endif
