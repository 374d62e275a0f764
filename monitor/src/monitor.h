/* trafview's shared record, control ids, command messages and the helpers
 * every panel uses. */
#ifndef MONITOR_H
#define MONITOR_H

#include "facade.h"
#include "hostrig.h"

#include <string>

/* ---- command messages, sent to the panel window (wParam 0, lParam 0) ---- */
enum {
    MON_GRAB = 3613,       /* private: --grab writes the window as a PNG and closes it */
    MON_APPEND_LOG = 3614, /* private: append_log from another thread, lParam the row text */
    MON_CLEAR_LOG = 3615,
    MON_SERIAL_WRITE = 3629,
    MON_SERIAL_OPEN = 3630,
    MON_SERIAL_CLOSE = 3631,
    MON_SHM_DUMP = 3643,
    MON_SHM_READ = 3644,
    MON_SHM_WRITE = 3645,
    MON_SHM_OPEN = 3646,
    MON_SHM_CLOSE = 3647,
    MON_FILL_ADAPTERS = 3660,
    MON_PACKET_WRITE = 3661,
    MON_PACKET_OPEN = 3662,
    MON_PACKET_CLOSE = 3663,
    MON_TEST_PATTERN = 3676,
    MON_SOCKET_WRITE = 3677,
    MON_SOCKET_OPEN = 3678,
    MON_SOCKET_CLOSE = 3679,
};

/* ---- rows of the layout table (index into MonitorState::controls) ---- */
enum Row {
    ROW_ROLE, ROW_PROTOCOL, ROW_CAST, ROW_ADDRESS, ROW_PORT, ROW_SOCKET_OPEN, ROW_REPLY_READ, ROW_MODE,
    ROW_ECHO, ROW_SOCKET_LAMP, ROW_SOCKET_DATA, ROW_SOCKET_WRITE, ROW_ADAPTER, ROW_PACKET_OPEN,
    ROW_PACKET_DATA, ROW_PACKET_WRITE, ROW_PACKET_LAMP, ROW_SHM_KEY, ROW_SHM_COUNT, ROW_SHM_INDEX,
    ROW_SHM_OPEN, ROW_SHM_DATA, ROW_SHM_ELEMENTS, ROW_SHM_TYPE, ROW_SHM_WRITE, ROW_SHM_READ, ROW_SHM_DUMP,
    ROW_SHM_LAMP, ROW_SERIAL_PORT, ROW_SERIAL_BAUD, ROW_SERIAL_DATA_BITS, ROW_SERIAL_STOP_BITS,
    ROW_SERIAL_PARITY, ROW_SERIAL_OPEN, ROW_SERIAL_LAMP, ROW_SERIAL_DATA, ROW_SERIAL_WRITE, ROW_CLEAR,
    ROW_LOG, ROW_MESSAGE, ROW_MSG,
    ROW_COUNT
};
static_assert(ROW_COUNT == 41, "41 controls");

/* lamp looks */
enum { LAMP_CLOSED = 0, LAMP_OPEN = 4, LAMP_BUSY = 6, LAMP_REQUESTED = 8 };

/* One control: a window wrapper, or for the four lamps a lamp. */
struct Control {
    xwidget *w;
    xled *led;
};

#define MON_CLIENTS 1024

/* The socket panel's record. */
struct SocketPanel {
    char address[32];
    char port[8];
    char cast[32];
    char protocol[32];
    char role[32];
    cSocket *channel; /* made in channel_storage while open */
    /* Connected clients' keys, 0 a free slot: written by the channel's
     * threads, read by them and the window thread, always with atomic
     * accesses (client_at, the callbacks). */
    int32_t clients[MON_CLIENTS];
    FARPROC decoder_entry;        /* payloadlens's get_contents */
    HMODULE decoder_lib;
    bool repeating; /* the message bar's continuous test-pattern send runs (window thread) */
    /* A TCP client: the lamp shows requested until connected. Written by the
     * window thread only while no channel thread runs. */
    bool client_role;
    /* A TCP client's connection is up: written by the channel's threads,
     * read by the window thread, atomic accesses. */
    int connected;
    alignas(cSocket) unsigned char channel_storage[sizeof(cSocket)];
};

#define MON_ADAPTERS 10

/* The packet panel's record. */
struct AdapterList {
    /* One 18-byte text per capture adapter (its MAC), then a null entry that
     * ends the list for the channel, which writes no more texts than there
     * are buffers. */
    char *mac_texts[MON_ADAPTERS + 1];
    int mac_count;
    cPacket *capture; /* made in capture_storage at start-up, kept until the window closes */
    bool open;        /* capture runs: closed on the way out */
    char texts[MON_ADAPTERS][18];
    alignas(cPacket) unsigned char capture_storage[sizeof(cPacket)];
};

/* The serial panel's record: the five fields as they were at open. */
struct SerialPanel {
    char port_name[16]; /* the channel's room: 15 characters */
    char baud[8];
    char data_bits[8];
    char stop_bits[8];
    char parity[8];
    cSerial *line; /* made in line_storage while open, else null */
    alignas(cSerial) unsigned char line_storage[sizeof(cSerial)];
};

struct MonitorState {
    xwidget *panel;
    Control controls[ROW_COUNT];
    char display_mode; /* 'A' or 'H' */
    SocketPanel socket;
    AdapterList adapters;
    cSHM *shm;
    SerialPanel serial;
    const HostFunctionTable *host;
    DWORD window_thread;   /* the thread that owns the windows (set in on_create) */
    const char *grab_file; /* --grab: the PNG to write once the window shows */
};

/* Set by on_init; the window procedures and channel callbacks reach the
 * record through it. */
extern MonitorState *g_monitor;

/* ---- monitor.cpp ---- */
extern const AppCallbacks kMonitorCallbacks;

/* ---- layout.cpp ---- */
/* Creates the 41 controls of the layout table on the panel window. */
void create_controls(MonitorState *m, HINSTANCE instance);
/* Frees the controls' wrappers once their windows are gone. */
void free_controls(MonitorState *m);
/* The socket OPEN and Write and the other subclassed controls' procedure. */
LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

/* ---- panel.cpp ---- */
LRESULT CALLBACK panel_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
/* Adds one numbered row to the log list; from any thread (rows from other
 * threads are handed to the window thread, so rows never mix). */
void append_log(const char *text);
int draw_lamp(UINT id, DRAWITEMSTRUCT *item);
void set_lamp(Row lamp, int index);
/* "%02X " per byte. */
std::string hex_text(const void *data, int length);
/* The data part of a row, every byte shown: in mode 'A' printable
 * characters as they are and the others as "\xNN", hex text otherwise. */
std::string data_text(const char *data, int length);
/* The control's text (at most size - 1 characters). */
void control_text(Row row, char *out, int size);
/* The combo box's selected item. */
void selection_text(Row row, char *out256);
bool is_checked(Row row);
void enable(Row row, bool on);

/* A tagged row: the tag right-aligned in 20 characters, " : ", the rest. */
void log_row(const char *tag, const std::string &rest);
/* The decimal number of a field read with at most 31 characters. */
int field_number(Row row);
/* True when text is a whole decimal number from lo to hi (blanks around it
 * allowed), stored in out. */
bool number_in(const char *text, long lo, long hi, int *out);
/* True for four dotted decimal numbers of 0 to 255. */
bool is_ipv4(const char *text);
/* A failed open: the row saying why, tagged with the panel, and the OPEN
 * button shown again (the panel's close puts back the rest). */
void open_failed(Row button, const char *tag, const std::string &why);

/* ---- socket_panel.cpp ---- */
void socket_open(MonitorState *m);
void socket_close(MonitorState *m);
void socket_write(MonitorState *m);
void socket_test_pattern(MonitorState *m);
void message_bar(MonitorState *m);
/* The continuous test-pattern send stops; MSG reads MSG again. */
void stop_repeating(MonitorState *m);

/* ---- packet_panel.cpp ---- */
/* Start-up: the adapter list through the capture object made for the run. */
void packet_startup(MonitorState *m);
void fill_adapters(MonitorState *m);
void packet_open(MonitorState *m);
void packet_close(MonitorState *m);
void packet_write(MonitorState *m);
/* The window closes: capture stops and the capture object goes. */
void packet_end(MonitorState *m);

/* ---- shm_panel.cpp ---- */
void shm_open(MonitorState *m);
void shm_close(MonitorState *m);
void shm_write(MonitorState *m);
void shm_read(MonitorState *m);
void shm_dump(MonitorState *m);

/* ---- serial_panel.cpp ---- */
void serial_open(MonitorState *m);
void serial_close(MonitorState *m);
void serial_write(MonitorState *m);

#endif
