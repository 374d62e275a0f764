/* trafview's start-up: the host's callbacks, the main window and the panel
 * window. */
#include "monitor.h"

// g_monitor stays null until on_init runs, which is why draw_lamp and log_file_failed check it.
MonitorState *g_monitor = nullptr;

namespace {

const LONG_PTR kNoSizing = WS_CAPTION | WS_SYSMENU; /* title bar and close box, no sizing border */

// Fills the two callback slots that need no work.
int nothing(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return 0; }

int on_init(LONG_PTR app, LONG_PTR table, LONG_PTR, LONG_PTR, LONG_PTR)
{
    // app is the MonitorState handed to hostrig_run. It is published in g_monitor before the panel
    // wrapper is made.
    MonitorState *m = reinterpret_cast<MonitorState *>(app);
    m->host = reinterpret_cast<const HostFunctionTable *>(table);
    m->display_mode = 'A';
    g_monitor = m;
    m->host->new_xwidget(&m->panel);
    return 0;
}

int on_register(LONG_PTR, LONG_PTR, LONG_PTR instance, LONG_PTR, LONG_PTR)
{
    // Registers "xMainWnd", the class on_create then creates the panel with.
    g_monitor->panel->ops->register_class(g_monitor->panel, reinterpret_cast<HINSTANCE>(instance), panel_proc,
                                          "xMainWnd");
    return 0;
}

int on_create(LONG_PTR, LONG_PTR, LONG_PTR instance, LONG_PTR main, LONG_PTR)
{
    MonitorState *m = g_monitor;
    // append_row compares callers against this thread, so from here rows logged on it are applied
    // at once.
    m->window_thread = GetCurrentThreadId();
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls); /* the log list and the tooltips */
    HWND window = reinterpret_cast<HWND>(main);
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(instance);
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | kNoSizing);
    MoveWindow(window, 0, 0, 605, 725, TRUE);
    SetWindowTextA(window, "trafview - channel monitor");
    HICON icon = static_cast<HICON>(LoadImageA(inst, MAKEINTRESOURCEA(101), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    RECT r = {};
    GetClientRect(window, &r);
    xwidget *panel = m->panel;
    // The client rect starts at 0,0, so its right and bottom serve as the width and height.
    panel->ops->create(panel, 0, "xMainWnd", nullptr, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right, r.bottom, window,
                       nullptr, panel->hinstance != nullptr ? panel->hinstance : inst);
    panel->ops->set_bkcolor(panel, RGB(255, 255, 255));
    create_controls(m, inst);
    add_tooltips(m, inst);
    return 0;
}

int on_ready(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR main, LONG_PTR)
{
    MonitorState *m = g_monitor;
    packet_startup(m);
    // SendMessage returns only after the adapter box is filled.
    SendMessageA(m->panel->hwnd, MON_FILL_ADAPTERS, 0, 0);
    settings_load(m); /* after the adapters: the box offers the MAC saved */
    ShowWindow(reinterpret_cast<HWND>(main), SW_SHOWNORMAL);
    if (m->grab_file != nullptr)
        PostMessageA(m->panel->hwnd, MON_GRAB, 0, 0);
    stop_signals_window(reinterpret_cast<HWND>(main));
    return 0;
}

} // namespace

const AppCallbacks kMonitorCallbacks = {nothing, nothing, on_init, on_register, on_create, on_ready};
