/* The serial panel: the port opened with the five fields, the data field
 * written as typed, and "OnRead" rows for what arrives. */
#include "monitor.h"

#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

int on_serial(char *data, int length, void *)
{
    set_lamp(ROW_SERIAL_LAMP, LAMP_BUSY);
    log_row("OnRead", data_text(data, length));
    set_lamp(ROW_SERIAL_LAMP, LAMP_OPEN);
    return 0;
}

} // namespace

/* The port field keeps at most 7 characters: COM names pointed elsewhere
 * through TRAFVIEW_COMn reach any device. */
void serial_open(MonitorState *m)
{
    SerialPanel *s = &m->serial;
    control_text(ROW_SERIAL_PORT, s->port_name, sizeof s->port_name);
    control_text(ROW_SERIAL_BAUD, s->baud, sizeof s->baud);
    control_text(ROW_SERIAL_DATA_BITS, s->data_bits, sizeof s->data_bits);
    control_text(ROW_SERIAL_STOP_BITS, s->stop_bits, sizeof s->stop_bits);
    control_text(ROW_SERIAL_PARITY, s->parity, sizeof s->parity);
    enable(ROW_SERIAL_WRITE, true);
    if (s->line == nullptr) {
        s->line = new (s->line_storage) cSerial;
        s->line->Create();
        s->line->SetCallback(on_serial, s);
        s->line->Open(s->port_name, atoi(s->baud), atoi(s->data_bits), atoi(s->stop_bits), atoi(s->parity), 0);
    }
    set_lamp(ROW_SERIAL_LAMP, LAMP_OPEN);
}

void serial_close(MonitorState *m)
{
    SerialPanel *s = &m->serial;
    enable(ROW_SERIAL_WRITE, false);
    if (s->line != nullptr) {
        s->line->Close();
        s->line->Destroy();
        s->line->~cSerial();
        s->line = nullptr;
    }
    set_lamp(ROW_SERIAL_LAMP, LAMP_CLOSED);
}

/* The typed characters as they are, in both modes. */
void serial_write(MonitorState *m)
{
    char text[1024];
    control_text(ROW_SERIAL_DATA, text, sizeof text);
    if (m->serial.line != nullptr)
        m->serial.line->Write(text, static_cast<int>(strlen(text)));
}
