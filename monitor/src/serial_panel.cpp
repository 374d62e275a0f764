/* The serial panel: the port opened with the five fields, the data field
 * written as typed, and "OnRead" rows for what arrives. */
#include "monitor.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

int on_serial(char *data, int length, void *)
{
    channel_row(ROW_SERIAL_LAMP, "OnRead", data_text(data, length));
    return 0;
}

} // namespace

/* The five fields are checked before the port is opened: a name of at most
 * 15 characters (a COM name, pointed anywhere through TRAFVIEW_COMn, or a
 * device path), one of the accepted baud rates, 5 to 8 data bits, 1 or 2
 * stop bits, parity 0 to 4. A failed open says why and leaves the panel
 * closed. */
void serial_open(MonitorState *m)
{
    SerialPanel *s = &m->serial;
    char name[64];
    control_text(ROW_SERIAL_PORT, name, sizeof name);
    control_text(ROW_SERIAL_BAUD, s->baud, sizeof s->baud);
    control_text(ROW_SERIAL_DATA_BITS, s->data_bits, sizeof s->data_bits);
    control_text(ROW_SERIAL_STOP_BITS, s->stop_bits, sizeof s->stop_bits);
    control_text(ROW_SERIAL_PARITY, s->parity, sizeof s->parity);
    static const int kBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    int baud = 0, data_bits = 0, stop_bits = 0, parity = 0;
    bool baud_ok = number_in(s->baud, 1, 115200, &baud) && baud > 0;
    bool listed = false;
    for (int b : kBauds)
        listed = listed || b == baud;
    std::string bad;
    if (name[0] == '\0' || strlen(name) >= sizeof s->port_name)
        bad = std::string("invalid port name \"") + name + "\" (1 to 15 characters; point COMn at a longer path)";
    else if (!baud_ok || !listed)
        bad = std::string("invalid baud rate ") + s->baud;
    else if (!number_in(s->data_bits, 5, 8, &data_bits))
        bad = std::string("invalid data bits ") + s->data_bits + " (5 to 8)";
    else if (!number_in(s->stop_bits, 1, 2, &stop_bits))
        bad = std::string("invalid stop bits ") + s->stop_bits + " (1 or 2)";
    else if (!number_in(s->parity, 0, 4, &parity))
        bad = std::string("invalid parity ") + s->parity + " (0 to 4)";
    if (!bad.empty()) {
        open_failed(ROW_SERIAL_OPEN, "Serial", bad);
        serial_close(m);
        return;
    }
    snprintf(s->port_name, sizeof s->port_name, "%s", name);
    if (s->line)
        return;
    s->line.emplace();
    s->line->Create();
    s->line->SetCallback(on_serial, s);
    if (s->line->Open(s->port_name, baud, data_bits, stop_bits, parity, 0) < 0) {
        const DWORD error = GetLastError();
        const std::string port = s->port_name;
        open_failed(ROW_SERIAL_OPEN, "Serial",
                    error == ERROR_FILE_NOT_FOUND  ? "no such device " + port
                    : error == ERROR_ACCESS_DENIED ? "no access to " + port + " (in use, or no rights)"
                    : error == ERROR_NOT_SUPPORTED ? port + " is not a serial device"
                                                   : "cannot open " + port);
        serial_close(m);
        return;
    }
    enable(ROW_SERIAL_WRITE, true);
    set_lamp(ROW_SERIAL_LAMP, LAMP_OPEN);
}

void serial_close(MonitorState *m)
{
    SerialPanel *s = &m->serial;
    enable(ROW_SERIAL_WRITE, false);
    if (s->line) {
        s->line->Close();
        s->line->Destroy();
        s->line.reset();
    }
    set_lamp(ROW_SERIAL_LAMP, LAMP_CLOSED);
}

/* The typed characters as they are, in both modes. */
void serial_write(MonitorState *m)
{
    std::string data;
    if (!m->serial.line || !field_bytes(ROW_SERIAL_DATA, m->choices.hex_writes, true, "Serial", &data) || data.empty())
        return;
    const int n = static_cast<int>(data.size());
    const int written = m->serial.line->Write(&data[0], n);
    if (written < 0)
        log_row("Serial", "write failed: the device is gone or refused it");
    else if (written < n)
        log_row("Serial", "write: only " + std::to_string(written) + " of " + std::to_string(n) + " bytes written");
    else
        sent_row(ROW_SERIAL_LAMP, data);
}
