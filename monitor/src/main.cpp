/* trafview: the channel monitor's entry. The host runs the window; this
 * only hands it the monitor's callbacks. */
#include "monitor.h"
#include "xbind.h"

#include <stdio.h>

int main()
{
    static MonitorState state;
    struct {
        hostrig_fn entry;
    } host;
    const x_slot exports[] = {X_SLOT_AS(&host, entry, hostrig)};
    HMODULE lib;
    if (x_bind_library(&lib, "hostrig.dll", exports, X_COUNT(exports), X_BIND_ALL) != 0) {
        fprintf(stderr, "trafview: hostrig.dll or its export hostrig is missing\n");
        return 1;
    }
    host.entry(GetModuleHandleA(nullptr), &state, 0, &kMonitorCallbacks);
    return 0;
}
