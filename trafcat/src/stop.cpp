/* How a user stops trafcat: SIGINT and SIGTERM on POSIX, the console's
 * Ctrl+C, Ctrl+Break and close on Windows; each ends the run as a count or
 * time-out would. */
#include "trafcat.h"

#include <signal.h>

#ifdef _WIN32
#include "win32.h"

#include <atomic>

namespace {
std::atomic<Output *> watcher{nullptr};

BOOL WINAPI on_console(DWORD event)
{
    Output *out = watcher.load();
    if (out == nullptr || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT))
        return FALSE;
    out->stop();
    return TRUE;
}
} // namespace

void take_stop_signals() { SetConsoleCtrlHandler(on_console, TRUE); }

void watch_stop_signals(Output *out) { watcher.store(out); }

#else
#include <thread>

/* Every thread made from here on inherits the mask, so only the watcher's
 * sigwait takes the two signals. A shell starts a background job with
 * SIGINT ignored, and an ignored signal never reaches sigwait: the default
 * disposition comes back first. */
void take_stop_signals()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watch_stop_signals(Output *out)
{
    std::thread signals([out] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        int which = 0;
        if (sigwait(&set, &which) == 0)
            out->stop();
    });
    signals.detach();
}
#endif
