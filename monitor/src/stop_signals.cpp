/* SIGTERM, SIGINT and SIGHUP end trafview as closing its window does (the
 * channels closed, files flushed whole, settings saved): a thread of its own
 * takes them and posts WM_CLOSE to the main window, which is all a signal
 * does. One that comes before the window is up is posted when it is; a
 * second one ends the process at once. A Windows program with a window gets
 * no such signals: nothing to do there. */
#include "monitor.h"

#include <atomic>

namespace {

std::atomic<HWND> g_window{nullptr};
std::atomic<int> g_signals{0};

} // namespace

#ifdef _WIN32
void stop_signals_take() {}
#else
#include <signal.h>
#include <unistd.h>

#include <thread>

void stop_signals_take()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        signal(s, SIG_DFL); /* an ignored signal would never reach sigwait */
        sigaddset(&set, s);
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr); /* every thread made from here on inherits the mask */
    std::thread watcher([set] {
        for (;;) {
            int which = 0;
            if (sigwait(&set, &which) != 0)
                continue;
            if (g_signals.fetch_add(1) > 0)
                _exit(1); /* the second: the user insists */
            HWND window = g_window.load();
            if (window != nullptr)
                PostMessageA(window, WM_CLOSE, 0, 0);
        }
    });
    watcher.detach();
}
#endif

void stop_signals_window(HWND main)
{
    g_window.store(main);
    if (g_signals.load() > 0)
        PostMessageA(main, WM_CLOSE, 0, 0);
}
