/* Window timers: a QTimer on the window's thread, child of its widget (so it
 * goes with the window), that posts WM_TIMER to the window at each tick. Qt
 * fires a timer only while the thread's loop runs, so ticks never pile up in
 * the queue of a busy thread. */
#include "ui_internal.h"

#include <QTimer>

#include <map>
#include <utility>

namespace {

/* (window, id) -> its timer; GUI thread only. A destroyed window's timers
 * are gone with its widget and their entries stay null. */
std::map<std::pair<HWND, UINT_PTR>, QPointer<QTimer>> &timers()
{
    static std::map<std::pair<HWND, UINT_PTR>, QPointer<QTimer>> all;
    return all;
}

} // namespace

extern "C" UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, void *timer_proc)
{
    if (timer_proc != nullptr || hwnd == nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return ui::on_owner<UINT_PTR>(hwnd, 0, [&](ui::Window &w) -> UINT_PTR {
        if (w.widget == nullptr)
            return 0;
        QPointer<QTimer> &t = timers()[{hwnd, id}];
        if (t == nullptr) {
            t = new QTimer(w.widget);
            QObject::connect(t, &QTimer::timeout, [hwnd, id] { PostMessageA(hwnd, WM_TIMER, id, 0); });
        }
        t->start(static_cast<int>(ms));
        return id;
    });
}

extern "C" BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    return ui::on_owner<BOOL>(hwnd, FALSE, [&](ui::Window &) -> BOOL {
        auto it = timers().find({hwnd, id});
        if (it == timers().end())
            return FALSE;
        if (it->second != nullptr)
            delete it->second.data();
        timers().erase(it);
        return TRUE;
    });
}
