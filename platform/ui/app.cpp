/* The Qt application: made when the first window needs it, on the thread
 * that then owns every window. The thread's wake descriptor is watched by
 * Qt's event loop, so posts and calls from other threads wake it wherever it
 * waits for events (our message calls, Qt's own nested loops). */
#include "ui_internal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<DWORD> gui_tid{0};
std::mutex app_lock; /* one thread at a time makes the application or adopts its thread */

void pump()
{
    if (!ui::on_gui_thread())
        return;
    ui::bury_dead();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

BOOL work_area(LPRECT rect)
{
    auto read = [](void *p) {
        QScreen *s = QGuiApplication::primaryScreen();
        QRect r = s ? s->availableGeometry() : QRect(0, 0, 800, 600);
        *static_cast<LPRECT>(p) = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    };
    /* Asking makes no application: a worker that asks before any window
     * exists must not become the thread that owns the windows. */
    if (gui_tid.load() == 0 && (QCoreApplication::instance() == nullptr || !ui::ensure_app()))
        return FALSE;
    return plat_call_on_thread(gui_tid.load(), read, rect);
}

const PlatformUiHooks hooks = {ui::set_window_pos, ui::get_window_rect, work_area, pump};

struct Install {
    Install() { plat_ui_install(&hooks); }
    ~Install() { plat_ui_install(nullptr); }
} install;

bool has_display()
{
    const char *vars[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    for (const char *v : vars) {
        const char *s = getenv(v);
        if (s != nullptr && s[0] != '\0')
            return true;
    }
    return false;
}

/* Paints windows at most once a frame. The layer runs Qt's pending events at
 * every message call, so without this a window changed by every message
 * (a log row from a busy channel) would be repainted once per message. A
 * paint asked for too soon is asked for again when the frame is over; the
 * changes in between are painted together. */
class PaintPacer : public QObject {
public:
    PaintPacer() { clock_.start(); }

protected:
    bool eventFilter(QObject *target, QEvent *e) override
    {
        if (e->type() != QEvent::UpdateRequest || !target->isWidgetType())
            return false;
        const qint64 now = clock_.elapsed();
        if (now - last_ >= kFrameMs || now < last_) {
            last_ = now;
            return false;
        }
        QPointer<QObject> later(target);
        QTimer::singleShot(static_cast<int>(kFrameMs - (now - last_)), this, [later] {
            if (later)
                QCoreApplication::postEvent(later, new QEvent(QEvent::UpdateRequest));
        });
        return true;
    }

private:
    static constexpr qint64 kFrameMs = 15;
    QElapsedTimer clock_;
    qint64 last_ = -kFrameMs;
};

void adopt_current_thread()
{
    gui_tid.store(GetCurrentThreadId());
    plat_serve_while_waiting();
    /* never deleted: lives as long as the application object */
    auto *n = new QSocketNotifier(plat_wake_fd(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(n, &QSocketNotifier::activated, [] { plat_wait_wake(0); });
    QCoreApplication::instance()->installEventFilter(new PaintPacer); /* never deleted either */
}

} // namespace

namespace ui {

/* Without a display Qt is told to run offscreen by its "-platform" argument
 * rather than through the environment, which other threads may be reading. */
bool ensure_app()
{
    std::lock_guard<std::mutex> g(app_lock);
    if (QCoreApplication::instance() == nullptr) {
        static char name[] = "trafview", option[] = "-platform", offscreen[] = "offscreen";
        static char *argv[] = {name, nullptr, nullptr, nullptr};
        static int argc = 1;
        if (!has_display()) {
            fputs("platform_ui: no display (DISPLAY, WAYLAND_DISPLAY); running offscreen\n", stderr);
            argv[1] = option;
            argv[2] = offscreen;
            argc = 3;
        }
        new QApplication(argc, argv);
        adopt_current_thread();
        return true;
    }
    if (gui_tid.load() == 0 && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr &&
        QCoreApplication::instance()->thread() == QThread::currentThread())
        adopt_current_thread();
    return on_gui_thread();
}

bool on_gui_thread() { return gui_tid.load() != 0 && gui_tid.load() == GetCurrentThreadId(); }

DWORD gui_thread() { return gui_tid.load(); }

} // namespace ui
