/* hostdemo: a window hosted by hostrig, with a few controls and a lamp.
 *
 *   hostdemo               shows the window until it is closed
 *   hostdemo --grab FILE   also turns the lamp green from a worker thread,
 *                          writes the window as a PNG and closes it
 *
 * Everything is reached through the host's function table, as the monitor
 * does: the program links only the platform layer. */
#include "hostrig.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <thread>

namespace {

// Control ids run upward from 101; each travels as the control's HMENU argument, so WM_COMMAND and
// WM_DRAWITEM can tell which control sent them.
enum { ID_PROTOCOL = 101, ID_ADDRESS, ID_TOGGLE, ID_ECHO, ID_PROGRESS, ID_LOG, ID_LAMP };
// Private messages to the main window: MSG_START is posted by on_ready in grab mode, and MSG_GRAB
// by the worker thread once it has set the lamp.
enum { MSG_START = WM_USER + 1, MSG_GRAB };

// Every callback reaches this state through the global demo. controls has room for eight wrappers
// and on_create makes six.
struct Demo {
    const HostFunctionTable *host;
    HWND main;
    xled *lamp;
    int look;
    const char *grab_file;
    std::thread worker;
    xwidget *controls[8];
    int count;
};
// Null until on_init runs, and on_message ignores everything before that.
Demo *demo = nullptr;

// Serves both WM_DRAWITEM and set_state's drawing callback. It draws only for ID_LAMP, and only
// once the lamp exists.
int draw_lamp(UINT id, DRAWITEMSTRUCT *item)
{
    if (demo->lamp != nullptr && id == ID_LAMP)
        demo->lamp->ops->draw(demo->lamp, item);
    return 0;
}

// Each control is made as a visible child of the main window and recorded in controls, so it can
// be freed at WM_NCDESTROY.
xwidget *control(const char *cls, DWORD style, int id, int x, int y, int w, int h)
{
    xwidget *c = nullptr;
    demo->host->new_xwidget(&c);
    demo->controls[demo->count++] = c;
    c->ops->create(c, 0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, x, y, w, h, demo->main,
                   reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr);
    return c;
}

int on_message(LONG_PTR hwnd, LONG_PTR msg, LONG_PTR wparam, LONG_PTR lparam, LONG_PTR)
{
    // Messages for other windows, such as the child controls, are left alone.
    if (demo == nullptr || reinterpret_cast<HWND>(hwnd) != demo->main)
        return 0;
    switch (msg) {
    case WM_DRAWITEM:
        draw_lamp(static_cast<UINT>(wparam), reinterpret_cast<DRAWITEMSTRUCT *>(lparam));
        break;
    case WM_COMMAND:
        if (LOWORD(wparam) == ID_TOGGLE && HIWORD(wparam) == BN_CLICKED) {
            // Cycles through 0 to XLED_LOOKS - 1 and wraps back to 0 after the last look.
            demo->look = (demo->look + 1) % XLED_LOOKS;
            demo->lamp->ops->set_state(demo->lamp, demo->look, draw_lamp);
        }
        break;
    case MSG_START: /* a channel thread would do this: the window thread serves its messages */
        // The worker sets the lamp off the window thread, then posts MSG_GRAB, so the grab runs on
        // the window thread after the change.
        demo->worker = std::thread([] {
            demo->lamp->ops->set_state(demo->lamp, 4, draw_lamp);
            PostMessageA(demo->main, MSG_GRAB, 0, 0);
        });
        break;
    // The wrappers are freed only here, where the window and its children are gone.
    case WM_NCDESTROY: /* the windows are gone: free their wrappers */
        for (int i = 0; i < demo->count; i++)
            demo->host->delete_xwidget(&demo->controls[i]);
        demo->lamp->ops->destroy(demo->lamp);
        demo->host->delete_xled(&demo->lamp);
        break;
    case MSG_GRAB:
        // The worker posts MSG_GRAB as its last step, so join returns promptly. A joinable
        // std::thread left in the static Demo would end the program when it is destroyed.
        demo->worker.join();
        if (!PlatformGrabWindow(demo->main, demo->grab_file))
            fprintf(stderr, "hostdemo: cannot write %s\n", demo->grab_file);
        // Closes the window whether or not the PNG was written.
        PostMessageA(demo->main, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
    return 0;
}

// Fills the AppCallbacks slots this program has no use for.
int nothing(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return 0; }

int on_init(LONG_PTR app, LONG_PTR table, LONG_PTR, LONG_PTR, LONG_PTR)
{
    // app is the Demo that main passes to hostrig_run, and table is the host's function table used
    // for every new and delete.
    demo = reinterpret_cast<Demo *>(app);
    demo->host = reinterpret_cast<const HostFunctionTable *>(table);
    return 0;
}

int on_create(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR main, LONG_PTR)
{
    demo->main = reinterpret_cast<HWND>(main);
    // Registers the list-view and progress classes before any control of those classes is created.
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // Adds a caption and a system menu, then sets the window to 420 by 250 at the origin.
    SetWindowLongA(demo->main, GWL_STYLE, GetWindowLongA(demo->main, GWL_STYLE) | WS_CAPTION | WS_SYSMENU);
    MoveWindow(demo->main, 0, 0, 420, 250, TRUE);
    SetWindowTextA(demo->main, "hostrig example");

    xwidget *protocol = control("combobox", CBS_DROPDOWNLIST | WS_VSCROLL, ID_PROTOCOL, 10, 10, 80, 200);
    for (const char *s : {"TCP", "UDP", "RAW"})
        protocol->ops->cb_add(protocol, s);
    xwidget *address = control("edit", WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, ID_ADDRESS, 100, 10, 120, 22);
    address->ops->set_text(address, "127.0.0.1");
    xwidget *toggle = control("button", WS_BORDER, ID_TOGGLE, 230, 10, 80, 22);
    toggle->ops->set_text(toggle, "Next look");
    xwidget *echo = control("button", BS_AUTOCHECKBOX, ID_ECHO, 320, 10, 60, 22);
    echo->ops->set_text(echo, "echo");
    SendMessageA(echo->hwnd, BM_SETCHECK, BST_CHECKED, 0);
    xwidget *progress = control(PROGRESS_CLASSA, 0, ID_PROGRESS, 10, 42, 370, 14);
    progress->ops->pb_set_pos(progress, 60);
    xwidget *log = control(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | WS_BORDER, ID_LOG, 10, 64, 400, 150);
    log->ops->lv_set_exstyle(log, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    log->ops->lv_add_column(log, 0, 60, "no");
    log->ops->lv_add_column(log, 1, 320, "log");
    const char *rows[] = {"OnConnStatus : 0", "OnRecv : hello", "OnRecv : 68 65 6C 6C 6F "};
    for (int i = 0; i < 3; i++) {
        char no[16];
        snprintf(no, sizeof no, "%d", i + 1);
        log->ops->lv_set_item(log, i, 0, no);
        log->ops->lv_set_item(log, i, 1, rows[i]);
    }
    log->ops->lv_select(log, 2);

    // The lamp is a 16 by 16 owner-drawn item at (390, 12). It is given lampkit's module handle,
    // which holds its looks.
    demo->host->new_xled(&demo->lamp);
    /* lampkit's own module carries the 13 looks */
    demo->lamp->ops->create(demo->lamp, demo->host->lampkit, demo->main, ID_LAMP, 0, 0, 390, 12, 16, 16);
    return 0;
}

int on_ready(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR)
{
    ShowWindow(demo->main, SW_SHOWNORMAL);
    // In grab mode the worker starts only after the window is shown, so the grab captures a drawn
    // window.
    if (demo->grab_file != nullptr)
        PostMessageA(demo->main, MSG_START, 0, 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Static, so it is zeroed and outlives hostrig_run. A null grab_file means the plain mode.
    static Demo state = {};
    if (argc == 3 && strcmp(argv[1], "--grab") == 0) {
        state.grab_file = argv[2];
    } else if (argc != 1) {
        fprintf(stderr, "usage: %s [--grab FILE.png]\n", argv[0]);
        return 2;
    }
    static const AppCallbacks callbacks = {on_message, nothing, on_init, nothing, on_create, on_ready};
    // Any nonzero result from hostrig_run becomes exit code 1.
    return hostrig_run(&state, &callbacks, "hostdemo") == 0 ? 0 : 1;
}
