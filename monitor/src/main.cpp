/* trafview: the channel monitor's entry. The host runs the window; this
 * only hands it the monitor's callbacks. */
#include "monitor.h"

#include <stdio.h>
#include <string.h>

/*   trafview               shows the monitor until it is closed
 *   trafview --grab FILE   writes the window as a PNG once it shows, and exits */
int main(int argc, char **argv)
{
    static MonitorState state;
    if (argc == 3 && strcmp(argv[1], "--grab") == 0) {
        state.grab_file = argv[2];
    } else if (argc != 1) {
        fprintf(stderr, "usage: %s [--grab FILE.png]\n", argv[0]);
        return 2;
    }
    return hostrig_run(&state, &kMonitorCallbacks, "trafview") < 0 ? 1 : 0;
}
