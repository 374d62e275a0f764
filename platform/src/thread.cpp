/* Threads: start, end, termination, exit codes and priorities.
 *
 * Each thread started here is a detached pthread with a record shared by its
 * handles. The record's "running" flag is cleared under its lock before the
 * thread finishes, and TerminateThread cancels only under that lock while the
 * flag is set, so it never touches a thread that is gone. */
#include "internal.h"

#include <errno.h>
#include <stdlib.h>
#include <limits.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace {

struct Thread : plat::KObject {
    LPTHREAD_START_ROUTINE start = nullptr;
    void *arg = nullptr;
    int done_fd = -1; /* written once when the thread has ended */

    std::mutex lock; /* guards everything below */
    std::condition_variable started_cv;
    bool started = false;
    bool queued = false; /* its message queue could be made */
    bool running = false;
    // Set by pthread_create while CreateThread holds the lock; only TerminateThread uses it, to
    // cancel.
    pthread_t pt{};
    DWORD tid = 0;
    // Stays STILL_ACTIVE until EndGuard runs, so GetExitCodeThread reports STILL_ACTIVE for a
    // running thread.
    DWORD exit_code = STILL_ACTIVE;
    // Set once, by the first TerminateThread that finds the thread running; its code then wins
    // over both the routine's return and an ExitThread code.
    bool terminated = false;
    DWORD terminate_code = 0;

    // Each record is held through shared_ptr by CreateThread, by the handle table and by the
    // running thread itself. A wait on the handle watches wait_fd, the eventfd that EndGuard
    // writes once, so the wait ends when the thread has ended.
    ~Thread() override
    {
        if (done_fd >= 0)
            close(done_fd);
    }
    int wait_fd() const override { return done_fd; }
};

// Lets TerminateThread see that a real handle names the calling thread.
thread_local Thread *current_thread = nullptr;
// ExitThread stores its code here before pthread_exit, because the unwinding skips the assignment
// to guard.code in trampoline.
thread_local bool exit_code_set = false;
thread_local DWORD exit_code_value = 0;

/* Runs when the routine returns and when the thread is ended by ExitThread
 * or TerminateThread (the unwinding runs destructors). */
struct EndGuard {
    Thread *t;
    DWORD code = 0;
    ~EndGuard()
    {
        // write is a cancellation point, and this destructor may already be running because of a
        // cancel. Turning cancellation off keeps the cleanup below from being cut short.
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        plat::queue_detach_current();
        {
            std::lock_guard<std::mutex> g(t->lock);
            t->running = false;
            // The exit code is chosen in order: terminate code, then ExitThread's code, then the
            // routine's return. For example, if the routine returns 3 after TerminateThread(h, 9)
            // was called, the exit code is 9.
            if (t->terminated)
                t->exit_code = t->terminate_code;
            else
                t->exit_code = exit_code_set ? exit_code_value : code;
        }
        // Written after the lock is released; it makes done_fd readable for every waiter on the
        // handle.
        uint64_t one = 1;
        (void)!write(t->done_fd, &one, sizeof one);
        current_thread = nullptr;
    }
};

void *trampoline(void *p)
{
    // Takes over the heap copy that CreateThread made, so the record outlives all closed handles
    // for as long as the thread runs.
    std::shared_ptr<Thread> t = *static_cast<std::shared_ptr<Thread> *>(p);
    delete static_cast<std::shared_ptr<Thread> *>(p);
    current_thread = t.get();
    // When the queue is refused, running is cleared and the routine never runs; CreateThread wakes
    // on started_cv and fails.
    const bool queued = plat::queue_attach_current();
    {
        std::lock_guard<std::mutex> g(t->lock);
        // Only the new thread can read its own kernel id, so CreateThread waits for it to be
        // stored here.
        t->tid = GetCurrentThreadId();
        t->queued = queued;
        t->started = true;
        if (!queued)
            t->running = false;
    }
    t->started_cv.notify_all();
    if (!queued)
        return nullptr; /* refused: CreateThread reports it */
    // Built after the refusal check, so a refused thread never writes done_fd or sets an exit
    // code.
    EndGuard guard{t.get()};
    guard.code = t->start(t->arg);
    return nullptr;
}

// Returns 0 for an unknown handle, a non-thread object or a thread that is no longer running.
// Callers turn that 0 into ERROR_INVALID_HANDLE.
pid_t tid_of(HANDLE h)
{
    if (h == GetCurrentThread())
        return static_cast<pid_t>(GetCurrentThreadId());
    auto t = plat::handle_get_as<Thread>(h);
    if (!t)
        return 0;
    std::lock_guard<std::mutex> g(t->lock);
    return t->running ? static_cast<pid_t>(t->tid) : 0;
}

struct PriorityMap {
    int priority;
    int nice;
};
// The nice value is applied to one kernel thread id. Negative values can be refused without
// privilege, and SetThreadPriority reports that refusal as ERROR_ACCESS_DENIED.
const PriorityMap kPriorities[] = {
    {THREAD_PRIORITY_IDLE, 19},           {THREAD_PRIORITY_LOWEST, 10},       {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},          {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
};

} // namespace

extern "C" DWORD GetCurrentThreadId(void)
{
    // Read by syscall once per thread, then cached.
    static thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

extern "C" DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

// A pseudo-handle that is never in the handle table; tid_of and TerminateThread test for it before
// any lookup.
extern "C" HANDLE GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

extern "C" HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID arg,
                               DWORD flags, LPDWORD tid)
{
    (void)sa;
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto t = std::make_shared<Thread>();
    t->start = start;
    t->arg = arg;
    // Created before the thread starts, so the handle is waitable from the moment it is returned.
    t->done_fd = eventfd(0, EFD_CLOEXEC);
    if (t->done_fd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Zero keeps the default stack size; any nonzero size below PTHREAD_STACK_MIN is raised to it.
    if (stack != 0)
        pthread_attr_setstacksize(
            &attr, stack < static_cast<SIZE_T>(PTHREAD_STACK_MIN) ? static_cast<SIZE_T>(PTHREAD_STACK_MIN) : stack);

    plat::NoCancel nc;
    // The new thread deletes this copy; it is deleted here only when pthread_create fails.
    auto *ref = new std::shared_ptr<Thread>(t);
    // Holding the lock across pthread_create makes running true before the new thread can touch
    // the record. The trampoline blocks on the lock until the wait below releases it.
    std::unique_lock<std::mutex> g(t->lock);
    t->running = true;
    int rc = pthread_create(&t->pt, &attr, trampoline, ref);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        t->running = false;
        g.unlock();
        delete ref;
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    t->started_cv.wait(g, [&] { return t->started; });
    // The thread keeps its own reference until it returns, so dropping t here frees nothing early.
    if (!t->queued) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); /* a thread that could never be woken */
        return nullptr;
    }
    if (tid != nullptr)
        *tid = t->tid;
    g.unlock();
    // The handle is made only once the thread has started and has a queue.
    return plat::handle_insert(t);
}

extern "C" void ExitThread(DWORD code)
{
    exit_code_set = true;
    exit_code_value = code;
    // pthread_exit unwinds the stack, so EndGuard's destructor runs and reads the code stored
    // above.
    pthread_exit(nullptr);
}

extern "C" BOOL TerminateThread(HANDLE h, DWORD code)
{
    // Both the pseudo-handle and a real handle to the caller end the caller; ExitThread never
    // returns.
    if (h == GetCurrentThread())
        ExitThread(code);
    auto t = plat::handle_get_as<Thread>(h);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (t.get() == current_thread)
        ExitThread(code);
    std::lock_guard<std::mutex> g(t->lock);
    // A second TerminateThread keeps the first code. One on an ended thread does nothing yet still
    // returns TRUE. The cancel is only a request, carried out at the thread's next cancellation
    // point, so TRUE does not mean the thread has ended; wait on the handle for that.
    if (t->running && !t->terminated) {
        t->terminated = true;
        t->terminate_code = code;
        pthread_cancel(t->pt);
    }
    return TRUE;
}

extern "C" BOOL GetExitCodeThread(HANDLE h, LPDWORD code)
{
    auto t = plat::handle_get_as<Thread>(h);
    // A null code pointer is also reported as ERROR_INVALID_HANDLE.
    if (!t || code == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(t->lock);
    *code = t->exit_code;
    return TRUE;
}

extern "C" BOOL SetThreadPriority(HANDLE h, int priority)
{
    const PriorityMap *m = nullptr;
    // An unknown level is refused before the handle is looked at.
    for (const PriorityMap &p : kPriorities)
        if (p.priority == priority)
            m = &p;
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pid_t tid = tid_of(h);
    if (tid == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), m->nice) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

extern "C" int GetThreadPriority(HANDLE h)
{
    pid_t tid = tid_of(h);
    if (tid == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    // -1 is a valid nice value, so only a nonzero errno marks a failure.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (nice == -1 && errno != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    /* nearest mapped level */
    const PriorityMap *best = &kPriorities[0];
    // The strict < keeps the earlier entry on a tie. Nice 3 gives BELOW_NORMAL (distance 2,
    // against 3 for NORMAL). Nice -15 ties HIGHEST and TIME_CRITICAL at 5 and gives HIGHEST.
    for (const PriorityMap &p : kPriorities)
        if (abs(p.nice - nice) < abs(best->nice - nice))
            best = &p;
    return best->priority;
}

extern "C" uintptr_t _beginthreadex(void *security, unsigned stack, _beginthreadex_proc_type start, void *arg,
                                    unsigned flags, unsigned *tid)
{
    // The id goes through a local, so *tid is written only when a handle came back; a failure
    // returns 0.
    DWORD id = 0;
    HANDLE h = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack,
                            reinterpret_cast<LPTHREAD_START_ROUTINE>(start), arg, flags, &id);
    if (h != nullptr && tid != nullptr)
        *tid = id;
    return reinterpret_cast<uintptr_t>(h);
}

extern "C" void _endthreadex(unsigned code) { ExitThread(code); }
