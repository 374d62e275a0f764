/* The message loop calls and window messages across threads. */
#include "ui_internal.h"

#include <QCoreApplication>

extern "C" BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A handle of -1 is accepted as well as null; any other handle must name an existing window.
    if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !ui::find_or_fail(hwnd))
        return -1;
    if (plat_wake_fd() < 0)
        return -1; /* the thread can have no queue (its last error says why) */
    // On the GUI thread, waiting runs Qt's loop so windows keep painting and taking input; other
    // threads block until a post wakes them.
    for (;;) {
        if (PeekMessageA(msg, hwnd, min, max, PM_REMOVE))
            return msg->message != WM_QUIT;
        if (ui::on_gui_thread()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            plat_wait_wake(INFINITE);
        }
    }
}

extern "C" BOOL TranslateMessage(const MSG *msg)
{
    (void)msg; /* key messages are not queued here: nothing to translate */
    return FALSE;
}

extern "C" LRESULT DispatchMessageA(const MSG *msg)
{
    if (msg == nullptr || msg->hwnd == nullptr)
        return 0;
    std::shared_ptr<ui::Window> w = ui::find_or_fail(msg->hwnd);
    // A message is dispatched only on the thread that owns its window; otherwise 0 is returned and
    // the procedure is not called.
    if (!w || w->thread != GetCurrentThreadId())
        return 0;
    return ui::deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

extern "C" void PostQuitMessage(int code) { plat_post_quit(code); }

extern "C" BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    DWORD tid = GetCurrentThreadId();
    // A null window posts to the calling thread's own queue; a window's message goes to the thread
    // that owns it.
    if (hwnd != nullptr) {
        std::shared_ptr<ui::Window> w = ui::find_or_fail(hwnd);
        if (!w)
            return FALSE;
        tid = w->thread;
    } else {
        plat_wake_fd();
    }
    MSG m = {};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wparam;
    m.lParam = lparam;
    return plat_post(tid, &m);
}

extern "C" LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Runs the procedure synchronously on the owner thread and waits for its result; 0 when the
    // window does not exist.
    return ui::on_owner<LRESULT>(hwnd, 0, [&](ui::Window &w) { return ui::deliver(w.hwnd, msg, wparam, lparam); });
}
