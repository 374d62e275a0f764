/* trafview's shared record, control ids, command messages and the helpers
 * every panel uses. */
#ifndef MONITOR_H
#define MONITOR_H

#include "facade.h"
#include "hostrig.h"
#include "log_file.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/* ---- command messages, sent to the panel window (wParam 0, lParam 0) ---- */
enum {
    MON_GRAB = 3613,      /* private: --grab writes the window as a PNG and closes it */
    MON_FLUSH_LOG = 3614, /* private: the rows the channels' threads queued are applied */
    MON_SET_LAMP = 3616,  /* private: set_lamp from another thread, wParam the lamp, lParam the look */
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

/* ---- the log menu's items (WM_COMMAND ids, lParam 0) ---- */
enum {
    LOG_MENU_COPY_ROW = 3700,
    LOG_MENU_COPY_ALL,
    LOG_MENU_SAVE,
    LOG_MENU_TIMES,
    LOG_MENU_SENT,
    LOG_MENU_HEX_WRITES,
    LOG_MENU_CLEAR,
    LOG_MENU_EOL, /* LOG_MENU_EOL + EOL_NONE ... + EOL_CRLF */
};

/* ---- rows of the layout table (index into MonitorState::controls) ---- */
enum Row {
    ROW_ROLE,
    ROW_PROTOCOL,
    ROW_CAST,
    ROW_ADDRESS,
    ROW_PORT,
    ROW_SOCKET_OPEN,
    ROW_REPLY_READ,
    ROW_MODE,
    ROW_ECHO,
    ROW_SOCKET_LAMP,
    ROW_SOCKET_DATA,
    ROW_SOCKET_WRITE,
    ROW_ADAPTER,
    ROW_PACKET_OPEN,
    ROW_PACKET_DATA,
    ROW_PACKET_WRITE,
    ROW_PACKET_LAMP,
    ROW_SHM_KEY,
    ROW_SHM_COUNT,
    ROW_SHM_INDEX,
    ROW_SHM_OPEN,
    ROW_SHM_DATA,
    ROW_SHM_ELEMENTS,
    ROW_SHM_TYPE,
    ROW_SHM_WRITE,
    ROW_SHM_READ,
    ROW_SHM_DUMP,
    ROW_SHM_LAMP,
    ROW_SERIAL_PORT,
    ROW_SERIAL_BAUD,
    ROW_SERIAL_DATA_BITS,
    ROW_SERIAL_STOP_BITS,
    ROW_SERIAL_PARITY,
    ROW_SERIAL_OPEN,
    ROW_SERIAL_LAMP,
    ROW_SERIAL_DATA,
    ROW_SERIAL_WRITE,
    ROW_CLEAR,
    ROW_LOG,
    ROW_MESSAGE,
    ROW_MSG,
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
    std::optional<cSocket> channel; /* while open */
    /* Connected clients' keys, 0 a free slot: written by the channel's
     * threads, read by them and the window thread, always with atomic
     * accesses (client_at, the callbacks). */
    int32_t clients[MON_CLIENTS];
    FARPROC decoder_entry; /* payloadlens's get_contents */
    HMODULE decoder_lib;   /* loaded at the first open, released when the window closes */
    bool repeating;        /* the message bar's continuous test-pattern send runs (window thread) */
    /* The echo box's state: written by the window thread (at open and when
     * the box is clicked), read by the channel's threads; atomic accesses. */
    int echo;
    /* A TCP client: the lamp shows requested until connected. Written by the
     * window thread only while no channel thread runs. */
    bool client_role;
    /* A TCP client's connection is up: written by the channel's threads,
     * read by the window thread, atomic accesses. */
    int connected;
    /* A UDP server's peer heard last, where its writes go: written by the
     * receiver, read by the window thread, both under peer_lock. */
    std::mutex peer_lock;
    std::string last_peer;
    unsigned short last_peer_port;
};

#define MON_ADAPTERS 10

/* The packet panel's record. */
struct AdapterList {
    /* One 18-byte text per capture adapter (its MAC), then a null entry that
     * ends the list for the channel, which writes no more texts than there
     * are buffers. */
    char *mac_texts[MON_ADAPTERS + 1];
    int mac_count;
    std::optional<cPacket> capture; /* made at start-up, kept until the window closes */
    bool open;                      /* capture runs: closed on the way out */
    char texts[MON_ADAPTERS][18];
    char names[MON_ADAPTERS][64]; /* each MAC's interface name, "" when none was found */
    bool dumping;                 /* --pcap: frames go to a file (window thread) */
    bool dump_failure_said;       /* its failure has had its row (window thread) */
};

/* The serial panel's record: the five fields as they were at open. */
struct SerialPanel {
    char port_name[16]; /* the channel's room: 15 characters */
    char baud[8];
    char data_bits[8];
    char stop_bits[8];
    char parity[8];
    std::optional<cSerial> line; /* while open */
};

/* Rows the channels' threads may have queued for the window at once. */
#define MON_MAX_PENDING 65536

/* A row on its way from a channel's thread to the log list. */
struct PendingRow {
    std::string text;
    int lamp;       /* the Row of the lamp that shows busy for it, or -1 */
    int64_t micros; /* when it was appended (since the epoch) */
};

/* The log's rows between the channels' threads and the window thread. */
struct LogPath {
    std::mutex lock; /* guards pending, flush_posted and dropped */
    std::vector<PendingRow> pending;
    bool flush_posted;               /* a MON_FLUSH_LOG is on its way */
    uint64_t dropped;                /* rows refused while pending was full, not yet reported */
    std::atomic<uint64_t> requested; /* rows asked for, from any thread */
    uint64_t applied;                /* rows appended to the list, cleared ones too (window thread) */
    uint64_t dropped_total;          /* rows dropped since start (window thread): requested = applied + this */
    LogFile file; /* --log: every row applied, also the cleared ones (window thread hands them over) */
};

/* A lamp's looks (window thread only). */
struct LampState {
    int rest;       /* closed, requested or open */
    bool busy;      /* rows of its channel were logged within the last 100 ms */
    DWORD last_row; /* GetTickCount of the last of them */
};

/* Line endings appended to serial and socket writes. */
enum { EOL_NONE, EOL_CR, EOL_LF, EOL_CRLF, EOL_COUNT };

/* The log menu's choices, remembered with the settings; all off at first, so
 * the window behaves as it always did until the user asks (window thread). */
struct Choices {
    bool show_times; /* rows shown from then on start with hh:mm:ss.mmm */
    bool show_sent;  /* every write logs a row tagged "OnSend" */
    bool hex_writes; /* the serial and packet data fields take hex pairs */
    int line_ending; /* EOL_*, after the text of serial and socket writes */
};

struct MonitorState {
    xwidget *panel;
    Control controls[ROW_COUNT];
    char display_mode; /* 'A' or 'H' */
    SocketPanel socket;
    AdapterList adapters;
    std::optional<cSHM> shm; /* while open */
    SerialPanel serial;
    const HostFunctionTable *host;
    DWORD window_thread; /* the thread that owns the windows (set in on_create) */
    LogPath log;
    LampState lamps[ROW_COUNT]; /* the entries of the four lamps */
    const char *grab_file;      /* --grab: the PNG to write once the window shows */
    Choices choices;
    int menu_row;            /* the log row the menu was opened on, -1 for none (window thread) */
    std::string config_file; /* the settings' INI file; empty: none read or written */
};

/* Set by on_init; the window procedures and channel callbacks reach the
 * record through it. */
extern MonitorState *g_monitor;

/* ---- monitor.cpp ---- */
extern const AppCallbacks kMonitorCallbacks;

/* ---- layout.cpp ---- */
enum FieldKind { FIELD_TEXT, FIELD_BOX, FIELD_CHECK, FIELD_OTHER };
/* What the row's control holds: an edit's text, a combo box's selection, a
 * check box's state, or none of them (buttons, lamps, the list). */
FieldKind field_kind(Row row);
/* Creates the 41 controls of the layout table on the panel window. */
void create_controls(MonitorState *m, HINSTANCE instance);
/* ---- tooltips.cpp ---- */
/* A tooltip for every control: what it is and what it takes. */
void add_tooltips(MonitorState *m, HINSTANCE instance);

/* Frees the controls' wrappers once their windows are gone. */
void free_controls(MonitorState *m);
/* The socket OPEN and Write and the other subclassed controls' procedure. */
LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

/* ---- log_menu.cpp ---- */
/* The log list's menu at the screen point at (-1: from the keyboard). */
void log_menu(MonitorState *m, LPARAM at);
/* A menu item chosen: true when id is one of the menu's. */
bool log_menu_command(MonitorState *m, UINT id);

/* ---- settings.cpp ---- */
/* The controls and choices from config_file (none when it is empty or
 * missing; each value the file lacks or no box offers keeps its default). */
void settings_load(MonitorState *m);
/* The controls and choices to config_file, whole; a failure is said on
 * standard error. */
void settings_save(MonitorState *m);

/* ---- log_path.cpp ---- */
/* Adds one numbered row to the log list; from any thread (rows from other
 * threads are queued for the window thread, in order, so rows never mix and
 * a channel's thread never waits for the window). */
void append_log(const char *text);
/* A row of a channel: its lamp (a Row, or -1 for none) shows busy while
 * the row is logged. */
void append_row(int lamp, std::string text);
/* A tagged row: the tag right-aligned in 20 characters, " : ", the rest. */
void log_row(const char *tag, const std::string &rest);
/* A tagged row of a channel, with its lamp as append_row's. */
void channel_row(int lamp, const char *tag, const std::string &rest);
/* Window thread: applies the rows the channels' threads queued. */
void flush_log();
/* --log's writer, when the disk stopped taking rows: the reason on standard
 * error and in a row. */
void log_file_failed(const std::string &why);
/* The lamp's resting look; from any thread. */
void set_lamp(Row lamp, int look);
/* Window thread, on the lamp timer: busy lamps that went quiet rest again. */
void lamp_timer();
int draw_lamp(UINT id, DRAWITEMSTRUCT *item);

/* ---- panel.cpp ---- */
LRESULT CALLBACK panel_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
/* "%02X " per byte. */
std::string hex_text(const void *data, int length);
/* The data part of a row, every byte shown: in mode 'A' printable
 * characters as they are and the others as "\xNN", hex text otherwise. */
std::string data_text(const char *data, int length);
/* The control's text (at most size - 1 characters). */
void control_text(Row row, char *out, int size);
/* The address field's text without the blanks around it. */
void address_text(char *out, int size);
/* The combo box's selected item. */
void selection_text(Row row, char *out256);
bool is_checked(Row row);
void enable(Row row, bool on);

/* The display mode, 'A' or 'H': written by the window thread, read by any. */
inline char display_mode() { return __atomic_load_n(&g_monitor->display_mode, __ATOMIC_RELAXED); }
/* True when text is a whole decimal number from lo to hi (blanks around it
 * allowed), stored in out. */
bool number_in(const char *text, long lo, long hi, int *out);
/* True for four dotted decimal numbers of 0 to 255. */
bool is_ipv4(const char *text);
/* A failed open: the row saying why, tagged with the panel, and the OPEN
 * button shown again (the panel's close puts back the rest). */
void open_failed(Row button, const char *tag, const std::string &why);

/* ---- stop_signals.cpp ---- */
/* First in main, before any thread starts: SIGTERM, SIGINT and SIGHUP close
 * the main window (as its close button does) from then on. */
void stop_signals_take();
/* The main window those signals close, once it is up. */
void stop_signals_window(HWND main);

/* ---- write_data.cpp ---- */
/* The bytes a data field's Write sends: its whole text as typed (the line
 * ending chosen in the log menu added when with_ending and there is
 * something to send), or its hex pairs byte for byte when hex. False, with a
 * row tagged tag naming the bad group, when a hex group is bad. */
bool field_bytes(Row field, bool hex, bool with_ending, const char *tag, std::string *out);
/* True when bytes fit the channel's limit; otherwise a row tagged tag gives
 * the limit ("what takes at most N bytes") and nothing is sent. */
bool within_limit(const char *tag, const std::string &bytes, size_t limit, const char *what);
/* "Show sent data": a row tagged "OnSend" with the bytes a write sent, in the
 * display mode, with the channel's lamp. */
void sent_row(Row lamp, const std::string &bytes);

/* ---- socket_panel.cpp ---- */
void socket_open(MonitorState *m);
void socket_close(MonitorState *m);
void socket_write(MonitorState *m);
void socket_test_pattern(MonitorState *m);
void message_bar(MonitorState *m);
/* Window thread: the echo box's state copied for the channel's threads. */
void mirror_echo();
/* The continuous test-pattern send stops; MSG reads MSG again. */
void stop_repeating(MonitorState *m);

/* ---- packet_panel.cpp ---- */
/* --pcap and --filter, before the window: the capture object is made, the
 * filter (null or "" for none) checked and kept for every open, the pcap file
 * (null for none) created. False with libpcap's message in why. */
bool capture_setup(MonitorState *m, const char *pcap_file, const char *filter, std::string *why);
/* Window thread, as the capture's rows come: once the pcap file failed (a
 * full disk), a row says so; capture and its rows go on. */
void packet_check_dump(MonitorState *m);
/* Start-up: the adapter list through the capture object made for the run. */
void packet_startup(MonitorState *m);
void fill_adapters(MonitorState *m);
/* An item of the adapter box as its list shows it: the MAC, two blanks and
 * the interface's name. */
std::string adapter_item_text(const MonitorState *m, int index);
/* WM_DRAWITEM of the adapter box: the item as adapter_item_text says, the
 * box's own field with the MAC only. */
void draw_adapter(const MonitorState *m, const DRAWITEMSTRUCT *item);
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
