/* The panel window's procedure, the log list, the lamps and the helpers the
 * panels share. */
#include "monitor.h"
#include "row_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Callers need g_monitor set and its controls made, since the lookup dereferences both without
// checks.
xwidget *widget(Row row) { return g_monitor->controls[row].w; }

/* The command messages' actions. */
bool run_command(UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Returns true when the message is one of the MON_ commands and its action ran, false for any
    // other; panel_proc ignores the result and passes every message on to DefWindowProcA anyway.
    MonitorState *m = g_monitor;
    switch (msg) {
    case MON_GRAB: {
        // The picture is of the panel's parent window, and that window is asked to close whether
        // or not the file was written, so a grab run ends after one picture.
        HWND window = GetParent(m->panel->hwnd);
        if (!PlatformGrabWindow(window, m->grab_file))
            fprintf(stderr, "trafview: cannot write %s\n", m->grab_file);
        PostMessageA(window, WM_CLOSE, 0, 0);
        return true;
    }
    case MON_FLUSH_LOG:
        flush_log();
        return true;
    case MON_SET_LAMP:
        // The row travels in wparam and the lamp state in lparam.
        set_lamp(static_cast<Row>(wparam), static_cast<int>(lparam));
        return true;
    case MON_CLEAR_LOG:
        widget(ROW_LOG)->ops->lv_delete_all(widget(ROW_LOG));
        return true;
    case MON_SOCKET_OPEN:
        socket_open(m);
        return true;
    case MON_SOCKET_CLOSE:
        socket_close(m);
        return true;
    case MON_SOCKET_WRITE:
        socket_write(m);
        return true;
    case MON_TEST_PATTERN:
        socket_test_pattern(m);
        return true;
    case MON_FILL_ADAPTERS:
        fill_adapters(m);
        return true;
    case MON_PACKET_OPEN:
        packet_open(m);
        return true;
    case MON_PACKET_CLOSE:
        packet_close(m);
        return true;
    case MON_PACKET_WRITE:
        packet_write(m);
        return true;
    case MON_SHM_OPEN:
        shm_open(m);
        return true;
    case MON_SHM_CLOSE:
        shm_close(m);
        return true;
    case MON_SHM_WRITE:
        shm_write(m);
        return true;
    case MON_SHM_READ:
        shm_read(m);
        return true;
    case MON_SHM_DUMP:
        shm_dump(m);
        return true;
    case MON_SERIAL_OPEN:
        serial_open(m);
        return true;
    case MON_SERIAL_CLOSE:
        serial_close(m);
        return true;
    case MON_SERIAL_WRITE:
        serial_write(m);
        return true;
    default:
        return false;
    }
}

void close_channels(MonitorState *m)
{
    // Settings are saved first, while the controls still hold the values; each channel is then
    // closed only if it is open, and packet_end checks for itself.
    settings_save(m); /* the controls are still there */
    if (m->socket.channel)
        socket_close(m);
    if (m->shm)
        shm_close(m);
    if (m->serial.line)
        serial_close(m);
    packet_end(m);
    flush_log(); /* the rows the channels queued on their way out, then the log file's last lines */
    m->log.file.close();
    // The decoder library is freed only after the socket is closed, and both pointers are cleared,
    // so a second call frees nothing.
    if (m->socket.decoder_lib != nullptr)
        FreeLibrary(m->socket.decoder_lib);
    m->socket.decoder_lib = nullptr;
    m->socket.decoder_entry = nullptr;
}

} // namespace

LRESULT CALLBACK panel_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_PAINT:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_DRAWITEM:
        // The only owner-drawn combo box is the adapter list; any other owner-drawn control is
        // drawn as a lamp, identified by the control id in wparam.
        if (reinterpret_cast<DRAWITEMSTRUCT *>(lparam)->CtlType == ODT_COMBOBOX && g_monitor != nullptr)
            draw_adapter(g_monitor, reinterpret_cast<DRAWITEMSTRUCT *>(lparam));
        else
            draw_lamp(static_cast<UINT>(wparam), reinterpret_cast<DRAWITEMSTRUCT *>(lparam));
        break;
    case WM_TIMER:
        // Only the panel's own window drives the lamp timer; timers on any other window do nothing
        // here.
        if (g_monitor != nullptr && g_monitor->panel != nullptr && g_monitor->panel->hwnd == hwnd)
            lamp_timer();
        break;
    case WM_COMMAND: /* the echo box, clicked: the channel's threads read its copy; or a log menu item */
        if (g_monitor != nullptr && g_monitor->controls[ROW_ECHO].w != nullptr &&
            reinterpret_cast<HWND>(lparam) == g_monitor->controls[ROW_ECHO].w->hwnd)
            mirror_echo();
        else if (g_monitor != nullptr && lparam == 0 && log_menu_command(g_monitor, LOWORD(wparam)))
            return 0;
        break;
    case WM_CONTEXTMENU:
        if (g_monitor != nullptr && g_monitor->controls[ROW_LOG].w != nullptr &&
            reinterpret_cast<HWND>(wparam) == g_monitor->controls[ROW_LOG].w->hwnd) {
            log_menu(g_monitor, lparam);
            return 0;
        }
        break;
    case WM_DESTROY: /* the window closes: open channels are closed on the way out */
        if (g_monitor != nullptr && g_monitor->panel != nullptr && g_monitor->panel->hwnd == hwnd)
            close_channels(g_monitor);
        break;
    case WM_NCDESTROY: /* the controls are gone with the panel: so go their wrappers */
        if (g_monitor != nullptr && g_monitor->panel != nullptr && g_monitor->panel->hwnd == hwnd)
            free_controls(g_monitor);
        break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: /* buttons and check boxes show the white panel behind them */
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    default:
        // Commands are acted on only once the log list exists, so one posted before the controls
        // are made reaches only DefWindowProcA.
        if (g_monitor != nullptr && g_monitor->controls[ROW_LOG].w != nullptr)
            run_command(msg, wparam, lparam);
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

std::string hex_text(const void *data, int length) { return row_hex(data, length); }

std::string data_text(const char *data, int length) { return row_data(data, length, display_mode() == 'H'); }

void control_text(Row row, char *out, int size)
{
    // Emptied first so a control that writes nothing still leaves a valid string; size must be at
    // least 1.
    out[0] = '\0';
    widget(row)->ops->get_text_n(widget(row), out, size);
}

void address_text(char *out, int size)
{
    control_text(ROW_ADDRESS, out, size);
    const char *first = out;
    while (*first == ' ' || *first == '\t')
        first++;
    size_t n = strlen(first);
    while (n > 0 && (first[n - 1] == ' ' || first[n - 1] == '\t'))
        n--;
    memmove(out, first, n);
    out[n] = '\0';
}

// out256 must hold 256 bytes; it is emptied first for the same reason as in control_text.
void selection_text(Row row, char *out256)
{
    out256[0] = '\0';
    widget(row)->ops->cb_get_selection(widget(row), out256);
}

bool is_checked(Row row) { return widget(row)->ops->is_checked(widget(row)) != 0; }

void enable(Row row, bool on) { widget(row)->ops->enable(widget(row), on ? TRUE : FALSE); }

// Accepts only unsigned decimal digits with optional spaces around them; hi is checked while
// digits accumulate, so a long string cannot overflow, and lo only at the end. With 1 to 115200, "
// 9600 " gives 9600, "-1" fails at the sign and "200000" fails at its sixth digit.
bool number_in(const char *text, long lo, long hi, int *out)
{
    while (*text == ' ')
        text++;
    if (*text < '0' || *text > '9')
        return false;
    long v = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        v = v * 10 + (*text - '0');
        if (v > hi)
            return false;
    }
    while (*text == ' ')
        text++;
    if (*text != '\0' || v < lo)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool is_ipv4(const char *text)
{
    int parts = 0;
    for (const char *p = text;; p++) {
        int digits = 0, value = 0;
        for (; *p >= '0' && *p <= '9'; p++, digits++)
            value = value * 10 + (*p - '0');
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        if (++parts == 4)
            return *p == '\0';
        if (*p != '.')
            return false;
    }
}

// Logs the reason under the panel's tag and resets the button caption to "OPEN"; callers then run
// their own close so the lamp and write button follow.
void open_failed(Row button, const char *tag, const std::string &why)
{
    log_row(tag, "open failed: " + why);
    g_monitor->controls[button].w->ops->set_text(g_monitor->controls[button].w, "OPEN");
}
