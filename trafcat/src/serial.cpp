/* trafcat serial: one serial line through cSerial. */
#include "stop.h"
#include "trafcat.h"

#include "facade.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h> /* access: mingw-w64 has it too */

namespace {

struct SerialRun {
    cSerial line;
    Output *out = nullptr;
    bool echo = false;
};

int on_read(char *data, int length, void *user)
{
    SerialRun *r = static_cast<SerialRun *>(user);
    Event e{"serial", "OnRead"};
    e.data = data;
    e.length = length;
    r->out->event(e);
    if (r->echo && r->line.Write(data, length) != length)
        run_fail("echo: not every byte went back", false);
    return 0;
}

/* The device file a port name opens ("" where there is none to watch: on
 * Windows): a path as it is, COMn as the platform maps it (TRAFVIEW_COMn,
 * else /dev/ttyS(n-1)). */
std::string device_file(const std::string &port)
{
#ifdef _WIN32
    (void)port;
    return "";
#else
    if (port.compare(0, 3, "COM") != 0)
        return port;
    const char *pointed = getenv(("TRAFVIEW_" + port).c_str());
    return pointed != nullptr ? pointed : "/dev/ttyS" + std::to_string(atoi(port.c_str() + 3) - 1);
#endif
}

} // namespace

int run_serial(const Common &c, const std::string &port, int baud, int bits, int stop, int parity)
{
    static Output out(stdout, c.format, c.count); /* both live until the process ends (see run_socket) */
    static SerialRun r;
    r.out = &out;
    r.echo = c.echo;
    if (r.line.Create() != 0) {
        fprintf(stderr, "trafcat: the serial component cannot be loaded (relaykit, conduit)\n");
        return 1;
    }
    r.line.SetCallback(on_read, &r);
    std::string name = port;
    if (r.line.Open(&name[0], baud, bits, stop, parity, 0) < 0) {
        const DWORD error = GetLastError();
        fprintf(stderr, "trafcat: cannot open the serial port %s: %s\n", port.c_str(),
                error == ERROR_FILE_NOT_FOUND  ? "no such device"
                : error == ERROR_ACCESS_DENIED ? "access denied"
                : error == ERROR_NOT_SUPPORTED ? "not a serial device"
                                               : "refused");
        r.line.Destroy();
        return 1;
    }
    fprintf(stderr, "trafcat: serial %s %d open\n", port.c_str(), baud);
    Common run = c;
    run.lingers = true;
    start_input(run, [](const std::string &bytes) {
        const int n = static_cast<int>(bytes.size());
        const int sent = r.line.Write(const_cast<char *>(bytes.data()), n);
        if (sent < 0)
            run_fail("write failed: the device is gone or refused it", true);
        else if (sent < n)
            run_fail("only " + std::to_string(sent) + " of " + std::to_string(n) + " bytes written", false);
    });
    /* A device that goes away (an adapter pulled, the far end of a
     * pseudo-terminal closed) takes its file with it: the run ends there. */
    const std::string file = device_file(port);
    wait_for_end(run, &out, [&file, &port] {
        if (!file.empty() && access(file.c_str(), F_OK) != 0)
            run_fail("the serial device " + port + " is gone", true);
    });
    r.line.Close();
    r.line.Destroy();
    out.drain();
    return 0;
}
