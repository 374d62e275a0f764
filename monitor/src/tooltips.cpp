/* What each control is and what it takes, shown when the mouse rests on it:
 * one tooltip window with every control as a tool. */
#include "monitor.h"

namespace {

// Pairs a control's row, which indexes MonitorState::controls, with the text shown for it; the
// text is a string literal, so the pointer stays valid for the whole run.
struct Tip {
    Row row;
    const char *text;
};

// Each entry becomes one tool in add_tooltips; the order of the entries does not matter, because
// each entry finds its control by row, not by position.
const Tip kTips[] = {
    {ROW_ROLE, "socket role: SERVER waits for peers, CLIENT reaches one"},
    {ROW_PROTOCOL, "socket protocol: TCP, UDP or RAW"},
    {ROW_CAST, "socket cast: UNICAST, MULTICAST (a group address) or BROADCAST"},
    {ROW_ADDRESS, "socket address, dotted IPv4: the server a client reaches, the group, the peer of UDP writes"},
    {ROW_PORT, "socket port, 1 to 65535"},
    {ROW_SOCKET_OPEN, "open or close the socket"},
    {ROW_REPLY_READ, "a client reads a reply after each write"},
    {ROW_MODE, "log rows as ASCII or HEX; in HEX the socket's data field takes hex pairs"},
    {ROW_ECHO, "echo: the socket sends back what it receives"},
    {ROW_SOCKET_LAMP, "socket state: off closed, requested, open, busy while rows come"},
    {ROW_SOCKET_DATA, "socket data to write: text, or hex pairs in HEX mode; Enter writes"},
    {ROW_SOCKET_WRITE, "write the socket data (a TCP server: to every client)"},
    {ROW_ADAPTER, "capture adapter, by its MAC address"},
    {ROW_PACKET_OPEN, "open or close capture on the adapter (needs root or cap_net_raw)"},
    {ROW_PACKET_DATA, "frame to send, as typed (hex pairs when the log menu says so); Enter sends"},
    {ROW_PACKET_WRITE, "send the frame on the adapter"},
    {ROW_PACKET_LAMP, "capture state: off closed, open, busy while frames come"},
    {ROW_SHM_KEY, "shared-memory key, 0 or more"},
    {ROW_SHM_COUNT, "shared-memory block size in elements, 1 or more"},
    {ROW_SHM_INDEX, "shared-memory element index, from 0"},
    {ROW_SHM_OPEN, "open or close the shared-memory block"},
    {ROW_SHM_DATA,
     "shared-memory data to write: text for BYTE; bit 0 or 1, word 0 to 65535, int a 32-bit number; Enter writes"},
    {ROW_SHM_ELEMENTS, "shared-memory element count to read or write, 1 or more"},
    {ROW_SHM_TYPE, "shared-memory element type: bit, BYTE, word, int or unknown"},
    {ROW_SHM_WRITE, "write the data at the element index"},
    {ROW_SHM_READ, "read the elements from the index"},
    {ROW_SHM_DUMP, "write the whole block to a dump file in the current folder"},
    {ROW_SHM_LAMP, "shared-memory state: off closed, open, busy while rows come"},
    {ROW_SERIAL_PORT, "serial port: COMn or a device path such as /dev/ttyUSB0 (15 characters)"},
    {ROW_SERIAL_BAUD, "serial speed in baud: 110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200"},
    {ROW_SERIAL_DATA_BITS, "serial data bits, 5 to 8"},
    {ROW_SERIAL_STOP_BITS, "serial stop bits, 1 or 2"},
    {ROW_SERIAL_PARITY, "serial parity: 0 none, 1 odd, 2 even, 3 mark, 4 space"},
    {ROW_SERIAL_OPEN, "open or close the serial port"},
    {ROW_SERIAL_LAMP, "serial state: off closed, open, busy while data comes"},
    {ROW_SERIAL_DATA, "serial data to write, as typed (hex pairs when the log menu says so); Enter writes"},
    {ROW_SERIAL_WRITE, "write the serial data"},
    {ROW_CLEAR, "clear the log"},
    {ROW_LOG, "the log; right click: copy, save, time stamps, the ways of sending"},
    {ROW_MESSAGE, "message bar for MSG: a text starting with O starts the viewer, with C closes the recorder"},
    {ROW_MSG, "with an empty message bar: send the test pattern over and over; press again to stop"},
};

} // namespace

// Makes a single tooltip popup owned by the panel and registers each kTips entry as a tool named
// by its control's window handle, so the panel and every control in m->controls must already exist
// when this is called.
void add_tooltips(MonitorState *m, HINSTANCE instance)
{
    HWND panel = m->panel->hwnd;
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, panel, nullptr,
                               instance, nullptr);
    if (tip == nullptr)
        return; /* the window works without its tips */
    // Giving the tooltip a maximum width of 400 pixels makes it wrap long texts onto several lines
    // instead of showing one very wide line.
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    for (const Tip &t : kTips) {
        const Control &c = m->controls[t.row];
        // A lamp row has an led, and the led's widget window is the one the mouse rests on; every
        // other row uses its own control window.
        HWND tool = c.led != nullptr ? c.led->widget->hwnd : c.w->hwnd;
        TOOLINFOA info = {};
        info.cbSize = sizeof info;
        // TTF_IDISHWND makes uId a window handle, so the control's whole area is the tool and no
        // rectangle is needed; TTF_SUBCLASS lets the tooltip see that window's mouse messages
        // itself, so nothing has to forward them.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        // The panel is the window the tools belong to and the one that receives the tooltip's
        // notifications.
        info.hwnd = panel;
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        // lpszText is declared non-const in TOOLINFOA, hence the cast; the literal behind it lives
        // for the whole program.
        info.lpszText = const_cast<char *>(t.text);
        SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
}
