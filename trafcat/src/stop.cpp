/* The run's one stop path (stop.h), and the user's stop: SIGINT and SIGTERM
 * on POSIX, the console's Ctrl+C, Ctrl+Break and close on Windows. A second
 * signal ends the process at once. */
#include "stop.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex lock; /* guards the three below */
std::condition_variable changed;
bool stopped = false;
bool signalled = false;
int exit_code = 0;
unsigned pokes = 0; /* run_poke's count: a wait returns when it moves */

/* Waits until done() holds (under the lock) or ms pass (ms < 0: no limit);
 * whether the run is to end. */
template <typename Done> bool wait_for(long ms, Done done)
{
    std::unique_lock<std::mutex> hold(lock);
    if (ms < 0)
        changed.wait(hold, done);
    else
        changed.wait_for(hold, std::chrono::milliseconds(ms), done);
    return stopped;
}

void stop_by_signal()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        if (signalled)
            _exit(1); /* the second: the user insists */
        signalled = true;
        stopped = true;
    }
    changed.notify_all();
}

} // namespace

void run_stop()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopped = true;
    }
    changed.notify_all();
}

void run_fail(const std::string &why, bool stop)
{
    fprintf(stderr, "trafcat: %s\n", why.c_str());
    {
        std::lock_guard<std::mutex> hold(lock);
        exit_code = 1;
        stopped = stopped || stop;
    }
    changed.notify_all();
}

void run_poke()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        pokes++;
    }
    changed.notify_all();
}

bool run_stopped()
{
    std::lock_guard<std::mutex> hold(lock);
    return stopped;
}

bool run_signalled()
{
    std::lock_guard<std::mutex> hold(lock);
    return signalled;
}

bool run_wait(long ms)
{
    return wait_for(ms, [] { return stopped; });
}

unsigned run_pokes()
{
    std::lock_guard<std::mutex> hold(lock);
    return pokes;
}

bool run_wait_since(long ms, unsigned seen)
{
    return wait_for(ms, [seen] { return stopped || pokes != seen; });
}

int run_exit_code()
{
    std::lock_guard<std::mutex> hold(lock);
    return exit_code;
}

#ifdef _WIN32
#include "win32.h"

namespace {
BOOL WINAPI on_console(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    stop_by_signal();
    return TRUE;
}
} // namespace

void run_begin() { SetConsoleCtrlHandler(on_console, TRUE); }

#else
#include <thread>

/* Every thread made from here on inherits the mask, so only the watcher's
 * sigwait takes the two signals. A shell starts a background job with
 * SIGINT ignored, and an ignored signal never reaches sigwait: the default
 * disposition comes back first. */
void run_begin()
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread watcher([set] {
        for (;;) {
            int which = 0;
            if (sigwait(&set, &which) == 0)
                stop_by_signal();
        }
    });
    watcher.detach();
}
#endif
