/* The 41 controls of the panel window, in creation order, and the procedure
 * of the subclassed ones. */
#include "monitor.h"

#include <string.h>

namespace {

// Each kind indexes kStyles and kClasses, so the order here must match the eight entries of both
// arrays.
enum Kind { COMBO, EDIT, EDIT_NO_SCROLL, BUTTON, CHECK, LAMP, LIST, ADAPTER_BOX };
/* What a subclassed control does before its own handling. */
enum Role { PLAIN, ACTION, OPEN, MODE, MSG_BAR, ENTER };

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Window styles by Kind; every created control is a visible child of the panel.
const DWORD kStyles[] = {
    kChild | WS_VSCROLL | CBS_DROPDOWNLIST,          /* COMBO */
    kChild | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, /* EDIT */
    kChild | WS_BORDER | ES_CENTER,                  /* EDIT_NO_SCROLL */
    kChild | WS_BORDER | BS_PUSHBUTTON,              /* BUTTON */
    kChild | BS_AUTOCHECKBOX,                        /* CHECK */
    0,                                               /* LAMP: made by lampkit */
    kChild | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, /* LIST */
    /* ADAPTER_BOX: the list shows each MAC with its interface's name */
    kChild | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
};
// Window classes by Kind; LAMP has none because create_controls makes lamps through new_xled
// instead of a window class.
const char *const kClasses[] = {"combobox", "edit", "edit", "button", "button", nullptr, "SysListView32", "combobox"};

// One control; its index in kLayout is its Row, which is also its index in MonitorState::controls.
struct Layout {
    Kind kind;
    int id;
    int x, y, w, h;
    const char *text; /* initial text, or the items separated by '|' */
    const char *pick; /* the selected item */
    // Set for the Write, Read and Dump buttons and one check box; create_controls disables the
    // control after creating it, and press_enter only acts while its Write button is enabled.
    bool disabled;
    Role role;
    UINT open_msg;  /* ACTION: the command; OPEN: the open command; ENTER: the command of Enter */
    UINT close_msg; /* OPEN: the close command */
    Row lamp;       /* OPEN: the channel's lamp */
};

// Sized ROW_COUNT, so entry i describes row i. Controls are found by window handle in row_of, so
// the repeated id 1006 plays no part in that lookup. Rows without a lamp hold ROW_COUNT in lamp.
const Layout kLayout[ROW_COUNT] = {
    {COMBO, 1001, 5, 10, 80, 500, "SERVER|CLIENT", "SERVER", false, PLAIN, 0, 0, ROW_COUNT},
    {COMBO, 1002, 90, 10, 50, 500, "TCP|UDP|RAW", "TCP", false, PLAIN, 0, 0, ROW_COUNT},
    {COMBO, 1003, 145, 10, 90, 500, "UNICAST|MULTICAST|BROADCAST", "UNICAST", false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1004, 240, 10, 80, 20, "127.0.0.1", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1005, 325, 10, 50, 20, "2654", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {BUTTON, 1006, 400, 10, 65, 20, "OPEN", nullptr, false, OPEN, MON_SOCKET_OPEN, MON_SOCKET_CLOSE, ROW_SOCKET_LAMP},
    {CHECK, 1042, 380, 10, 15, 15, nullptr, nullptr, true, PLAIN, 0, 0, ROW_COUNT},
    {COMBO, 1012, 470, 10, 80, 500, "ASCII|HEX", "ASCII", false, MODE, 0, 0, ROW_COUNT},
    {CHECK, 1040, 555, 10, 15, 15, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {LAMP, 1013, 575, 10, 16, 16, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1011, 5, 35, 500, 20, nullptr, nullptr, false, ENTER, MON_SOCKET_WRITE, 0, ROW_COUNT},
    {BUTTON, 1006, 510, 35, 80, 20, "Write", nullptr, true, ACTION, MON_SOCKET_WRITE, 0, ROW_COUNT},
    {ADAPTER_BOX, 1014, 5, 60, 150, 500, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {BUTTON, 1017, 160, 60, 80, 20, "OPEN", nullptr, false, OPEN, MON_PACKET_OPEN, MON_PACKET_CLOSE, ROW_PACKET_LAMP},
    {EDIT, 1015, 245, 60, 240, 20, nullptr, nullptr, false, ENTER, MON_PACKET_WRITE, 0, ROW_COUNT},
    {BUTTON, 1006, 490, 60, 80, 20, "Write", nullptr, true, ACTION, MON_PACKET_WRITE, 0, ROW_COUNT},
    {LAMP, 1018, 575, 60, 16, 16, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1019, 5, 85, 50, 20, "2654", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1025, 60, 85, 50, 20, "10240", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1026, 285, 85, 30, 20, "0", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {BUTTON, 1020, 115, 85, 50, 20, "OPEN", nullptr, false, OPEN, MON_SHM_OPEN, MON_SHM_CLOSE, ROW_SHM_LAMP},
    {EDIT, 1023, 170, 85, 110, 20, nullptr, nullptr, false, ENTER, MON_SHM_WRITE, 0, ROW_COUNT},
    {EDIT, 1027, 320, 85, 30, 20, "1", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {COMBO, 1029, 355, 85, 50, 200, "bit|BYTE|word|int|unknown", "BYTE", false, PLAIN, 0, 0, ROW_COUNT},
    {BUTTON, 1021, 410, 85, 50, 20, "Write", nullptr, true, ACTION, MON_SHM_WRITE, 0, ROW_COUNT},
    {BUTTON, 1022, 465, 85, 50, 20, "Read", nullptr, true, ACTION, MON_SHM_READ, 0, ROW_COUNT},
    {BUTTON, 1028, 520, 85, 50, 20, "Dump", nullptr, true, ACTION, MON_SHM_DUMP, 0, ROW_COUNT},
    {LAMP, 1024, 575, 85, 16, 16, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1030, 5, 110, 80, 20, "COM6", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1035, 90, 110, 100, 20, "115200", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1031, 195, 110, 50, 20, "8", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1032, 250, 110, 50, 20, "1", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT, 1033, 305, 110, 50, 20, "0", nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {BUTTON, 1036, 520, 110, 50, 20, "OPEN", nullptr, false, OPEN, MON_SERIAL_OPEN, MON_SERIAL_CLOSE, ROW_SERIAL_LAMP},
    {LAMP, 1037, 575, 110, 50, 20, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT_NO_SCROLL, 1038, 5, 135, 500, 20, nullptr, nullptr, false, ENTER, MON_SERIAL_WRITE, 0, ROW_COUNT},
    {BUTTON, 1039, 510, 135, 80, 20, "Write", nullptr, true, ACTION, MON_SERIAL_WRITE, 0, ROW_COUNT},
    {BUTTON, 1041, 510, 160, 80, 20, "Clear", nullptr, false, ACTION, MON_CLEAR_LOG, 0, ROW_COUNT},
    {LIST, 1008, 5, 185, 585, 480, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {EDIT_NO_SCROLL, 1009, 5, 670, 500, 20, nullptr, nullptr, false, PLAIN, 0, 0, ROW_COUNT},
    {BUTTON, 1010, 510, 670, 80, 20, "MSG", nullptr, false, MSG_BAR, 0, 0, ROW_COUNT},
};

// Non-combo rows just get their initial text, if any. Combo texts are copied into a local buffer
// because strtok_r writes into it; "TCP|UDP|RAW" adds three items and then "TCP" is selected. Text
// past 127 characters is cut by snprintf.
void fill(xwidget *w, const Layout &row)
{
    if (row.kind != COMBO) {
        if (row.text != nullptr)
            w->ops->set_text(w, row.text);
        return;
    }
    char items[128];
    snprintf(items, sizeof items, "%s", row.text != nullptr ? row.text : "");
    for (char *save = nullptr, *item = strtok_r(items, "|", &save); item != nullptr;
         item = strtok_r(nullptr, "|", &save))
        w->ops->cb_add(w, item);
    if (row.pick != nullptr)
        w->ops->cb_select_text(w, row.pick);
}

// Linear search over ROW_COUNT rows by window handle; -1 when g_monitor is null or nothing
// matches. Lamp rows hold only led, so their null w never matches.
int row_of(HWND hwnd)
{
    for (int i = 0; g_monitor != nullptr && i < ROW_COUNT; i++)
        if (g_monitor->controls[i].w != nullptr && g_monitor->controls[i].w->hwnd == hwnd)
            return i;
    return -1;
}

// The button's own text is its state: "OPEN" means opening, so the text becomes "CLOSE", the lamp
// shows LAMP_REQUESTED and the open command goes to the parent; "CLOSE" sends the close command.
// Any other first letter does nothing. SendMessageA handles the command before returning.
void press_open(xwidget *w, const Layout &row)
{
    char text[256] = "";
    w->ops->get_text(w, text);
    if (text[0] != 'O' && text[0] != 'C')
        return;
    const bool opening = text[0] == 'O';
    w->ops->set_text(w, opening ? "CLOSE" : "OPEN");
    set_lamp(row.lamp, LAMP_REQUESTED);
    SendMessageA(w->parent, opening ? row.open_msg : row.close_msg, 0, 0);
}

/* Enter in a data field: what its panel's Write button does, while the
 * button is enabled (its channel is open). */
void press_enter(xwidget *w, const Layout &row)
{
    // An ENTER row stores its Write command in open_msg; the ACTION row with the same command is
    // its Write button. For field 1011 that is MON_SOCKET_WRITE, shared with the Write button at
    // 510,35.
    for (int i = 0; i < ROW_COUNT; i++)
        if (kLayout[i].role == ACTION && kLayout[i].open_msg == row.open_msg &&
            IsWindowEnabled(g_monitor->controls[i].w->hwnd))
            SendMessageA(w->parent, row.open_msg, 0, 0);
}

} // namespace

// Lamps, buttons and the log list all fall to FIELD_OTHER.
FieldKind field_kind(Row row)
{
    switch (kLayout[row].kind) {
    case COMBO:
    case ADAPTER_BOX:
        return FIELD_BOX;
    case EDIT:
    case EDIT_NO_SCROLL:
        return FIELD_TEXT;
    case CHECK:
        return FIELD_CHECK;
    default:
        return FIELD_OTHER;
    }
}

// Controls are made in kLayout order on the panel window, so m->panel and the host table in
// m->host must already exist.
void create_controls(MonitorState *m, HINSTANCE instance)
{
    HWND panel = m->panel->hwnd;
    for (int i = 0; i < ROW_COUNT; i++) {
        const Layout &row = kLayout[i];
        Control &c = m->controls[i];
        if (row.kind == LAMP) {
            // Lamps go through lampkit's object and keep only led; their w stays untouched.
            m->host->new_xled(&c.led);
            c.led->ops->create(c.led, instance, panel, row.id, 0, 0, row.x, row.y, row.w, row.h);
            continue;
        }
        m->host->new_xwidget(&c.w);
        // The row's id is passed as the child id through the HMENU argument.
        c.w->ops->create(c.w, 0, kClasses[row.kind], nullptr, kStyles[row.kind], row.x, row.y, row.w, row.h, panel,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(row.id)), instance);
        /* the dialog font's size, as Windows programs give their controls, so
         * the boxes' texts fit; the log in a fixed-pitch face, so hex columns
         * and the tags line up */
        c.w->ops->set_font(c.w,
                           static_cast<HFONT>(GetStockObject(row.kind == LIST ? ANSI_FIXED_FONT : DEFAULT_GUI_FONT)));
        // Text and items are set after the font so they are drawn with it.
        fill(c.w, row);
        if (row.disabled)
            c.w->ops->enable(c.w, FALSE);
        // Only rows with a role are subclassed; control_proc relies on this and sends anything it
        // cannot place to DefWindowProcA.
        if (row.role != PLAIN)
            c.w->ops->subclass(c.w, control_proc);
        if (row.kind == LIST) {
            c.w->ops->lv_set_exstyle(c.w, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
            c.w->ops->lv_add_column(c.w, 0, 60, "no"); /* resets the extended style to grid lines */
            c.w->ops->lv_add_column(c.w, 1, 500, "log");
        }
    }
}

// Lamps are destroyed before their object is deleted; widgets only need delete_xwidget. Null
// entries are skipped.
void free_controls(MonitorState *m)
{
    for (Control &c : m->controls) {
        if (c.led != nullptr) {
            c.led->ops->destroy(c.led);
            m->host->delete_xled(&c.led);
        }
        if (c.w != nullptr)
            m->host->delete_xwidget(&c.w);
    }
}

/* Every subclassed control: its own handling first, then the procedure it
 * replaced. Buttons act when the mouse button goes down; the second press of
 * a double click arrives as WM_LBUTTONDBLCLK and acts as well, so every press
 * of Write, Read, Dump, Clear and MSG counts (OPEN toggles once a click). */
LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // A window missing from the table has no known replaced procedure, so it gets the default one.
    const int i = row_of(hwnd);
    if (i < 0)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    xwidget *w = g_monitor->controls[i].w;
    const Layout &row = kLayout[i];
    // The mode combo stores the first letter of its selection ('A' or 'H' for ASCII|HEX) into
    // display_mode with an atomic store; an empty selection leaves the mode unchanged.
    if (row.role == MODE && HIWORD(wparam) == 1) {
        char text[256] = "";
        w->ops->cb_get_selection(w, text);
        if (text[0] != '\0')
            __atomic_store_n(&g_monitor->display_mode, text[0], __ATOMIC_RELAXED);
    } else if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        if (row.role == ACTION)
            SendMessageA(w->parent, row.open_msg, 0, 0);
        else if (row.role == OPEN && msg == WM_LBUTTONDOWN)
            press_open(w, row);
        else if (row.role == MSG_BAR)
            message_bar(g_monitor);
    } else if (msg == WM_KEYDOWN && wparam == VK_RETURN && row.role == ENTER) {
        // Returning here keeps Enter from the edit's own procedure, so the field never sees that
        // key down.
        press_enter(w, row);
        return 0;
    }
    // old_proc is the procedure the subclass replaced; every message not returned above ends
    // there.
    return CallWindowProcA(w->old_proc, hwnd, msg, wparam, lparam);
}
