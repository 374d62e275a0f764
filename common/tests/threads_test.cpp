/*
 * Checks the thread, message, flag, event, lock, priority and terminate helpers on real threads. A
 * Worker is shared between the test thread (its owner) and worker_routine. The worker raises its
 * flag once it starts, polls for kStop with lParam -1 about once a millisecond, raises the flag
 * again when it ends, and then sends kEnd to the owner. The test takes each flag with
 * get_semaphore, which also clears it, so the two acknowledgements are told apart. SharedBodies
 * compares export addresses to show which helpers run the same code.
 */
#include "under_wine.h"
#include "utilbox.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Milliseconds elapsed since t0 on the steady clock, which wall-clock changes do not move.
long ms_since(Clock::time_point t0)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// Message numbers above WM_USER, so they cannot clash with system messages.
const unsigned kStop = WM_USER + 77;
const unsigned kEnd = WM_USER + 78;

/* A worker as conduit writes them: acknowledge, poll the stop message once a
 * pass, acknowledge the end. */
struct Worker {
    // tid is filled in by thread_create, and owner is the thread id passed to thread_exit. flag is
    // raised by set_semaphore and cleared by get_semaphore; passes counts the polls made.
    unsigned tid = 0;
    unsigned owner = 0;
    unsigned char flag = 0;
    int passes = 0;
};

unsigned __stdcall worker_routine(void *arg)
{
    Worker *w = static_cast<Worker *>(arg);
    set_semaphore(&w->flag);
    for (int pass = 0; pass < 60000; pass++) { /* a minute of 1 ms polls at most */
        int lp = 0;
        // Only kStop with lParam -1 stops the loop; any other lParam counts as one more pass.
        if (get_thread_status(1, kStop, &lp) == 0 && lp == -1)
            break;
        w->passes++;
    }
    set_semaphore(&w->flag);
    thread_exit(kEnd, w->owner);
    // _endthreadex does not return, so the function needs no return statement after it.
    _endthreadex(0);
}

TEST(Worker, StartAndStopHandshakeEndToEnd)
{
    Worker w;
    w.owner = get_thread_id();
    EXPECT_EQ(thread_create(worker_routine, &w, &w.tid), 0);
    // 1000 one-millisecond tries give the worker about a second to acknowledge.
    ASSERT_EQ(get_semaphore(1000, &w.flag), 0) << "the worker acknowledged its start";
    EXPECT_EQ(w.flag, 0) << "taking the flag resets it";
    EXPECT_NE(w.tid, 0u);
    EXPECT_NE(w.tid, w.owner);
    auto t0 = Clock::now();
    // thread_destroy returns nonzero once it has posted, and takes at least 195 ms before it
    // returns.
    EXPECT_NE(thread_destroy(kStop, w.tid), 0);
    EXPECT_GE(ms_since(t0), 195);
    ASSERT_EQ(get_semaphore(1000, &w.flag), 0) << "the worker acknowledged its end";
    EXPECT_GT(w.passes, 0);
    // signal_post returns 0 once the thread's queue is gone; wait_until retries because that
    // happens only after the thread has fully ended.
    EXPECT_TRUE(wait_until([&] { return signal_post(w.tid, kStop, -1) == 0; })) << "the ended worker has no queue";
}

TEST(Worker, DestroyTakesItsTimeEvenWhenThePostFails)
{
    auto t0 = Clock::now();
    // With a thread id that does not exist, the post fails and 0 is returned, but the wait still
    // happens.
    EXPECT_EQ(thread_destroy(kStop, 0x7ffffff0u), 0);
    EXPECT_GE(ms_since(t0), 195);
}

TEST(Signal, PeekTakesTheAwaitedMessageAndLosesOthers)
{
    unsigned me = get_thread_id();
    int lp = 55;
    // Zero or negative tries return 0 without polling and leave *lparam unchanged.
    EXPECT_EQ(signal_peek(0, kStop, &lp), 0) << "no tries: nothing polled";
    EXPECT_EQ(lp, 55);
    EXPECT_EQ(signal_peek(-3, kStop, &lp), 0);

    // A thread has no message queue until it first calls a message function, so this peek fails
    // and creates the queue; the posts that follow then succeed.
    EXPECT_EQ(signal_peek(1, kStop, &lp), -1); /* first use makes the queue */
    EXPECT_NE(signal_post(me, kStop + 1, 1), 0);
    EXPECT_NE(signal_post(me, kStop, 2), 0);
    // The kStop + 1 message queued ahead of kStop is taken and dropped while kStop is searched
    // for, and kStop's lParam of 2 is stored.
    EXPECT_EQ(get_thread_status(5, kStop, &lp), 0);
    EXPECT_EQ(lp, 2);
    EXPECT_EQ(signal_peek(1, kStop + 1, &lp), -1) << "the other message was taken and lost";

    EXPECT_NE(signal_post(me, kStop, -1), 0);
    EXPECT_EQ(signal_peek(1, kStop, nullptr), 0) << "a null lParam pointer is allowed";

    auto t0 = Clock::now();
    // 30 tries with no message return -1 after at least 30 ms.
    EXPECT_EQ(signal_peek(30, kStop, &lp), -1);
    EXPECT_GE(ms_since(t0), 30) << "each try sleeps 1 ms";
    // Posting to a thread that does not exist returns 0.
    EXPECT_EQ(signal_post(0x7ffffff0u, kStop, 0), 0);
}

TEST(Semaphore, FlagCodes)
{
    unsigned char flag = 0;
    // Zero tries return -1 without looking at the flag, even when it is set.
    EXPECT_EQ(get_semaphore(0, &flag), -1);
    // set_semaphore sets the flag to 1 and returns 1.
    EXPECT_EQ(set_semaphore(&flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(get_semaphore(0, &flag), -1) << "zero tries never look";
    EXPECT_EQ(get_semaphore(1, &flag), 0);
    EXPECT_EQ(flag, 0);
    auto t0 = Clock::now();
    EXPECT_EQ(get_semaphore(20, &flag), -1);
    EXPECT_GE(ms_since(t0), 20);
}

TEST(EventHelpers, AutoResetTimeoutAndNullOrClosedHandles)
{
    HANDLE ev = nullptr;
    // The event starts unsignalled and resets itself after each wait it satisfies.
    EXPECT_EQ(create_event(&ev), 0);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(wait_event(&ev, 10), -1);
    EXPECT_EQ(set_event(&ev), 0);
    EXPECT_EQ(wait_event(&ev, 10), 0);
    EXPECT_EQ(wait_event(&ev, 10), -1) << "auto-reset";
    // The setter signals after 20 ms, well inside the 2000 ms wait.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        set_event(&ev);
    });
    EXPECT_EQ(wait_event(&ev, 2000), 0);
    setter.join();

    HANDLE copy = ev;
    // destroy_event closes the handle and sets the caller's copy to nullptr; set_event on that
    // null returns -1.
    EXPECT_EQ(destroy_event(&ev), 0);
    EXPECT_EQ(ev, nullptr);
    EXPECT_EQ(set_event(&ev), -1);
    // Waits on a closed handle and on a null handle both return 0; only a real time-out gave -1
    // here.
    EXPECT_EQ(wait_event(&copy, 10), 0) << "a closed handle is no time-out";
    EXPECT_EQ(wait_event(&ev, 10), 0);
}

TEST(LockHelpers, RecursiveForTheOwner)
{
    CRITICAL_SECTION cs;
    EXPECT_EQ(lock_init(&cs), 0);
    EXPECT_EQ(lock(&cs), 0);
    EXPECT_EQ(lock(&cs), 0);
    bool other = true;
    // While the owner holds the section, another thread cannot enter it.
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(unlock(&cs), 0);
    EXPECT_EQ(unlock(&cs), 0);
    // Two unlocks were needed for the two locks; the probe leaves again so that lock_final deletes
    // a section nobody owns.
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);
    EXPECT_EQ(lock_final(&cs), 0);
}

TEST(SharedBodies, EmptyExportsShareOneBodyAndDoNothing)
{
    HMODULE h = LoadLibraryA("./utilbox.dll");
    ASSERT_NE(h, nullptr);
    // Equal addresses mean two exports run the same body; thread_exit has a body of its own.
    EXPECT_EQ(GetProcAddress(h, "thread_detach"), GetProcAddress(h, "microsleep"));
    EXPECT_EQ(GetProcAddress(h, "thread_detach"), GetProcAddress(h, "reg_delete"));
    EXPECT_NE(GetProcAddress(h, "thread_exit"), GetProcAddress(h, "thread_detach"));
    EXPECT_EQ(GetProcAddress(h, "timer_start"), GetProcAddress(h, "timer_stop"));
    EXPECT_EQ(GetProcAddress(h, "signal_peek"), GetProcAddress(h, "get_thread_status"));
    FreeLibrary(h);

    EXPECT_EQ(thread_detach(get_thread_id()), 0);
    // microsleep runs thread_detach's body, so it returns 0 straight away.
    EXPECT_EQ(microsleep(500000), 0); /* thread_detach's body, as checked above: it does not sleep */
    EXPECT_EQ(reg_delete(HKEY_CURRENT_USER, "x", "y"), 0);
    thread_exit(kEnd, get_thread_id());
    EXPECT_EQ(msleep(0), 0);
}

TEST(Priority, HelpersPassThrough)
{
    int got = 0;
    // The priority is changed on a short-lived thread so the test thread keeps its own;
    // GetCurrentThread is the pseudo-handle of whichever thread calls it.
    std::thread([&] {
        EXPECT_NE(set_thread_priority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL), 0);
        got = get_thread_priority(GetCurrentThread());
    }).join();
    EXPECT_EQ(got, THREAD_PRIORITY_BELOW_NORMAL);
}

/* Sleeps until terminated; ends by itself after a minute should that fail. */
DWORD WINAPI spin_sleep(LPVOID)
{
    // 30000 sleeps of 2 ms last about a minute, far longer than the 5 s wait below.
    for (int i = 0; i < 30000; i++)
        msleep(2);
    return 0;
}

TEST(Terminate, EndsAThreadAndReturnsZero)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not follow locks taken while a cancelled thread unwinds";
#endif
    if (under_wine())
        GTEST_SKIP() << "Wine 8 ends the whole process when TerminateThread stops a sleeping thread";
    // The thread is made with CreateThread so the test owns the handle and closes it itself.
    HANDLE h = CreateThread(nullptr, 0, spin_sleep, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(thread_terminate(h), 0);
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(h, &code);
    // spin_sleep could not have returned within 5 s, so the exit code of 0 was set by
    // thread_terminate.
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
    // On a handle that is already closed, thread_terminate still returns 0.
    EXPECT_EQ(thread_terminate(h), 0) << "a closed handle is harmless";
}

} // namespace
