/* trafview: the channel monitor's entry. The options are read here; the host
 * runs the window with the monitor's callbacks. */
#include "monitor.h"

#include <CLI/CLI.hpp>

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

/* $XDG_CONFIG_HOME/trafview/trafview.ini, else ~/.config/trafview/trafview.ini
 * (on Windows %APPDATA%\trafview\trafview.ini); empty when neither variable
 * is set. */
std::string default_config()
{
#ifdef _WIN32
    const char *appdata = getenv("APPDATA");
    return appdata != nullptr && appdata[0] != '\0' ? std::string(appdata) + "\\trafview\\trafview.ini" : "";
#else
    const char *xdg = getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/trafview/trafview.ini";
    const char *home = getenv("HOME");
    return home != nullptr && home[0] != '\0' ? std::string(home) + "/.config/trafview/trafview.ini" : "";
#endif
}

} // namespace

int main(int argc, char **argv)
{
    stop_signals_take(); /* before any thread starts */
    static MonitorState state;
    std::string grab, log, pcap, filter, config = default_config();
    bool no_config = false;
    CLI::App app{"trafview: a channel monitor for a socket, packet capture, a shared-memory block and a serial port"};
    app.footer("Capturing and sending raw frames needs root, or the capabilities on the program:\n"
               "  setcap cap_net_raw,cap_net_admin=eip $(command -v trafview)\n"
               "Without them the packet panel's adapter box stays empty and the rest works.\n"
               "SIGTERM, SIGINT and SIGHUP close the window as its close button does.");
    app.add_option("--grab", grab, "write the window as a PNG to FILE once it shows, and exit")->type_name("FILE");
    app.add_option("--log", log, "append every row to FILE: ISO 8601 local time, row number, row text")
        ->type_name("FILE");
    app.add_option("--pcap", pcap, "write every frame the packet panel captures or sends to FILE (pcap format)")
        ->type_name("FILE");
    app.add_option("--filter", filter, "capture only the frames EXPR admits (libpcap's filter language)")
        ->type_name("EXPR");
    app.add_option("--config", config, "read and save the settings in FILE (default: " + config + ")")
        ->type_name("FILE");
    app.add_flag("--no-config", no_config, "start from the default settings and save none");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e); /* the options, exit 0 */
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2; /* bad usage, with what is wrong */
    }
    if (!grab.empty())
        state.grab_file = grab.c_str();
    if (!no_config)
        state.config_file = config;
    std::string why;
    if (!log.empty() && !state.log.file.open(log.c_str(), &why, log_file_failed)) {
        fprintf(stderr, "trafview: cannot open the log file %s: %s\n", log.c_str(), why.c_str());
        return 2;
    }
    if ((!pcap.empty() || !filter.empty()) && !capture_setup(&state, pcap.c_str(), filter.c_str(), &why)) {
        fprintf(stderr, "trafview: %s\n", why.c_str());
        packet_end(&state);
        state.log.file.close();
        return 2;
    }
    const int rc = hostrig_run(&state, &kMonitorCallbacks, "trafview");
    packet_end(&state);     /* a window that never came up still closes the pcap file */
    state.log.file.close(); /* and leaves a complete log file */
    return rc < 0 ? 1 : 0;
}
