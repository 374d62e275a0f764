/* trafview: the channel monitor's entry. The host runs the window; this
 * only hands it the monitor's callbacks. */
#include "monitor.h"

int main()
{
    static MonitorState state;
    return hostrig_run(&state, &kMonitorCallbacks, "trafview") < 0 ? 1 : 0;
}
