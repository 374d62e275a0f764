/*
 * Tests the thread and message-queue functions of win32.h together with plat_call_on_thread and
 * plat_post_quit from ui_bridge.h. The tests cover exit codes, and queues that exist as soon as
 * CreateThread returns but, for threads started otherwise, only after a first message call. They
 * also cover PeekMessageA filter ranges, a queue bounded at PLATFORM_QUEUE_LIMIT, termination,
 * priorities, a quit request that bypasses the queue, waits limited to sent calls, handle
 * inheritance, and refusal of a thread when no descriptor is left for its queue. The functions at
 * the top are bodies for CreateThread. Many tests first call PeekMessageA with PM_NOREMOVE because
 * that call makes the calling thread's queue.
 */
#include "ui_bridge.h" /* private to platform: platform_tests asks for it */
#include "wait_until.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// The argument's pointer value becomes the exit code: 7 passed in gives exit code 7.
DWORD WINAPI return_arg(LPVOID arg) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg)); }

// ExitThread does not return, so 42 is the exit code.
DWORD WINAPI exit_early(LPVOID) { ExitThread(42); }

/* Waits (ten seconds at most, then returns 0) for thread message 0x500 and
 * returns its lParam. */
DWORD WINAPI wait_message(LPVOID)
{
    MSG m;
    for (int i = 0; i < 10000; i++) {
        // A window of -1 takes only messages posted to the thread, and the range takes only 0x500.
        if (PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0x500, 0x500, PM_REMOVE))
            return static_cast<DWORD>(m.lParam);
        Sleep(1);
    }
    return 0;
}

/* Sleeps until terminated; ends by itself after a minute should that fail. */
DWORD WINAPI sleep_forever(LPVOID)
{
    // 12000 sleeps of 5 ms make the minute.
    for (int i = 0; i < 12000; i++)
        Sleep(5);
    return 0;
}

TEST(Thread, ExitCodesFromReturnAndExitThread)
{
    HANDLE a = CreateThread(nullptr, 0, return_arg, reinterpret_cast<LPVOID>(7), 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, exit_early, nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(WaitForSingleObject(a, 5000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(b, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(a, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(GetExitCodeThread(b, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));
    // The handle was closed one line above.
    EXPECT_FALSE(CloseHandle(a)) << "a closed handle stays invalid";
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
}

TEST(Thread, QueueExistsBeforeCreateReturnsAndGoesWithTheThread)
{
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, wait_message, nullptr, 0, &tid);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(tid, GetCurrentThreadId());
    // Posted as soon as CreateThread returns, perhaps before the thread has run; success shows the
    // queue was already there.
    EXPECT_TRUE(PostThreadMessageA(tid, 0x500, 0, 1234));
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 1234u);
    SetLastError(0);
    // After the thread ends, its id is refused with ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(PostThreadMessageA(tid, 0x500, 0, 0)) << "the ended thread has no queue";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    CloseHandle(h);
}

TEST(Thread, PostToUnknownOrQueuelessThreadFails)
{
    // An id that no thread has.
    EXPECT_FALSE(PostThreadMessageA(0x7ffffff0u, WM_USER, 0, 0));
    std::atomic<DWORD> tid{0};
    std::atomic<bool> go{false};
    // A thread started with std::thread has no queue until its first message call. go passes
    // turns: this thread sets it, the other clears it once its queue exists, and each waits for
    // the other's change.
    std::thread t([&] {
        tid = GetCurrentThreadId();
        while (!go)
            std::this_thread::yield();
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); /* the first message call makes the queue */
        go = false;
        while (!go)
            std::this_thread::yield();
    });
    while (tid == 0)
        std::this_thread::yield();
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0)) << "no message call yet, so no queue";
    go = true;
    while (go)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageA(tid, WM_USER, 0, 0));
    go = true;
    t.join();
    // After the join, posts to the ended thread's id fail.
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0)) << "a foreign thread's queue goes when it ends";
}

TEST(Thread, PeekFilterRanges)
{
    struct Case {
        UINT min, max;
        UINT expect; /* first message taken from the queue 0x401, 0x405, 0x410; 0 = none */
    } cases[] = {
        {0, 0, 0x401},
        {0x405, 0xFFFFFFFFu, 0x405},
        {0x402, 0x404, 0},
        {0x405, 0x405, 0x405},
        {0x405, 0, 0} /* a high bound below the low one: nothing, as on Windows */,
        {0x400, 0x401, 0x401},
    };
    MSG msg = {};
    // Without a queue the posts below would fail.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); /* makes this thread's queue */
    for (const Case &c : cases) {
        // Each case starts from the same three messages; the drain loop at the end of the case
        // removes what the case left.
        for (UINT m : {0x401u, 0x405u, 0x410u})
            ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), m, 0, 0));
        // A range of 0 to 0 takes any message; a high bound below the low one takes none.
        BOOL got = PeekMessageA(&msg, reinterpret_cast<HWND>(-1), c.min, c.max, PM_REMOVE);
        EXPECT_EQ(got ? msg.message : 0u, c.expect) << c.min << ".." << c.max;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST(Thread, NoRemoveLeavesTheMessageAndQueueIsBounded)
{
    DWORD me = GetCurrentThreadId();
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PostThreadMessageA(me, WM_USER + 1, 5, 6));
    // PM_NOREMOVE leaves the message, so the PM_REMOVE that follows finds it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.lParam, 6);
    // A message posted to a thread carries no window.
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

    int posted = 0;
    // Stops at the first refused post; the bound is a guard should no post ever fail. Once
    // PLATFORM_QUEUE_LIMIT are queued, the next post fails and posted stays at the limit.
    while (PostThreadMessageA(me, WM_USER, 0, posted) && posted <= PLATFORM_QUEUE_LIMIT)
        posted++;
    EXPECT_EQ(posted, PLATFORM_QUEUE_LIMIT);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    for (int i = 0; i < posted; i++) {
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        // Messages come out first in, first out.
        ASSERT_EQ(m.lParam, i) << "order kept";
    }
}

TEST(Thread, TerminateEndsASleepingThreadWithTheGivenCode)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not follow locks taken while a cancelled thread unwinds";
#endif
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, sleep_forever, nullptr, 0, &tid);
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    // STILL_ACTIVE is reported while the thread runs.
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // The thread is still sleeping after 20 ms.
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateThread(h, 9));
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 9u);
    // The terminated thread's queue is gone.
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0));
    // The call still returns TRUE, but the first exit code, 9, stays.
    EXPECT_TRUE(TerminateThread(h, 10)) << "terminating an ended thread changes nothing";
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 9u);
    CloseHandle(h);
}

TEST(Thread, SuspendedStartIsRefused)
{
    // CREATE_SUSPENDED is refused with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateThread(nullptr, 0, return_arg, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Thread, PriorityLoweredAndReadBack)
{
    int seen = -100;
    std::thread t([&] {
        HANDLE self = GetCurrentThread();
        EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
        EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_LOWEST));
        // seen is written in the thread and read after the join, which orders the two.
        seen = GetThreadPriority(self);
        // 7 is not a priority level.
        EXPECT_FALSE(SetThreadPriority(self, 7)) << "not a priority level";
    });
    t.join();
    EXPECT_EQ(seen, THREAD_PRIORITY_LOWEST);
    // An unknown handle gives THREAD_PRIORITY_ERROR_RETURN.
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x12345)), THREAD_PRIORITY_ERROR_RETURN);
}

/* A thread that serves calls in its message loop and catches what they
 * throw. */
struct Server {
    // The test sets stop to end the loop; caught counts the int exceptions that came out of
    // PeekMessageA.
    std::atomic<bool> stop{false};
    std::atomic<int> caught{0};
    static DWORD WINAPI run(LPVOID arg)
    {
        Server *s = static_cast<Server *>(arg);
        // 20000 turns of at least 1 ms bound the thread should stop never be set.
        for (int i = 0; i < 20000 && !s->stop; i++) {
            try {
                MSG m;
                // Calls sent with plat_call_on_thread run inside this PeekMessageA, so what such a
                // call throws comes out here.
                PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
            } catch (int) {
                s->caught++;
            }
            Sleep(1);
        }
        return 0;
    }
};

/* A call whose code unwinds still ends its sender's wait, as a failure. */
TEST(Queue, ACallThatUnwindsEndsItsSendersWait)
{
    Server server;
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, Server::run, &server, 0, &tid);
    ASSERT_NE(h, nullptr);
    auto throwing = [](void *) { throw 7; };
    // The call that throws still ends the sender's wait, with FALSE and ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(plat_call_on_thread(tid, throwing, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    // wait_until returns true once the condition holds.
    EXPECT_TRUE(wait_until([&] { return server.caught == 1; })) << "the exception went on to the thread";
    int ran = 0;
    // A second call still runs, so the exception did not end the loop.
    EXPECT_TRUE(plat_call_on_thread(
        tid, [](void *n) { ++*static_cast<int *>(n); }, &ran))
        << "the thread serves on";
    EXPECT_EQ(ran, 1);
    server.stop = true;
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
}

/* The quit request is a flag of the thread: a full queue cannot lose it and
 * no message range filters it away. */
TEST(Queue, QuitSurvivesAFullQueueAndAnyRange)
{
    std::thread([] {
        const DWORD me = GetCurrentThreadId();
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); /* the thread's queue */
        int posted = 0;
        // The bound is tested before each post, so at most one post past the limit is tried.
        while (posted <= PLATFORM_QUEUE_LIMIT && PostThreadMessageA(me, WM_USER, 0, posted))
            posted++;
        ASSERT_EQ(posted, PLATFORM_QUEUE_LIMIT) << "the queue is full";
        ASSERT_TRUE(plat_post_quit(18));
        // The second request succeeds but adds no second quit.
        ASSERT_TRUE(plat_post_quit(18)) << "asked twice, taken once";
        // WM_USER + 100 to WM_USER + 200 matches none of the queued messages, yet WM_QUIT comes
        // back with code 18.
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 100, WM_USER + 200, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(m.wParam, 18u);
        // The quit was taken once, so even a WM_QUIT-only range finds nothing.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        // The full queue is intact: its first WM_USER is still there.
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "posted messages come before a quit";
    }).join();
}

/* A pause that serves only sent calls (QS_SENDMESSAGE, PM_QS_SENDMESSAGE)
 * leaves a posted message queued; any other kind asked for takes it. */
TEST(Queue, AWaitForSentCallsOnlyLeavesPostedMessagesQueued)
{
    std::thread([] {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); /* the thread's queue */
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
        // PM_QS_SENDMESSAGE looks only at sent calls, so the posted message is not seen.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE));
        // A wait for sent calls only runs out its 20 ms despite the posted message.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE), WAIT_TIMEOUT);
        // With no objects, a message of the asked kind ends the wait as WAIT_OBJECT_0.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE), WAIT_OBJECT_0);
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    }).join();
}

/* Nothing is inherited by a started program: clearing the flag is all a
 * caller can do. */
TEST(Handles, InheritanceCanOnlyBeCleared)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    struct {
        DWORD mask, flags;
        BOOL ok;
        DWORD error;
    } cases[] = {
        {HANDLE_FLAG_INHERIT, 0, TRUE, 0},
        {HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT, FALSE, ERROR_NOT_SUPPORTED},
        {0x2, 0, FALSE, ERROR_INVALID_PARAMETER},
    };
    for (auto &c : cases) {
        // Cleared so that the error checked belongs to this call.
        SetLastError(0);
        // Clearing the inherit flag succeeds, setting it fails with ERROR_NOT_SUPPORTED, and any
        // other mask bit fails with ERROR_INVALID_PARAMETER.
        EXPECT_EQ(SetHandleInformation(event, c.mask, c.flags), c.ok) << c.mask << " " << c.flags;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    CloseHandle(event);
}

/* A thread whose queue could never wake it is refused at its creation. */
TEST(Queue, AThreadWithoutAWakeDescriptorIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the AddressSanitizer and UndefinedBehaviorSanitizer runtimes need descriptors of their own";
#endif
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free number; it is closed again at once, so that number stays free.
    const int free_fd = dup(0); /* the lowest free number: every lower one is taken */
    ASSERT_GE(free_fd, 0);
    close(free_fd);
    rlimit one_left = old;
    // If descriptors 0 to 5 are taken, free_fd is 6 and the limit 7, so only descriptor 6 can be
    // made.
    one_left.rlim_cur = static_cast<rlim_t>(free_fd) + 1; /* room for the thread's end event only */
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &one_left), 0);
    HANDLE h = CreateThread(nullptr, 0, return_arg, nullptr, 0, nullptr);
    // Read before setrlimit, which could change the last error.
    const DWORD err = GetLastError();
    // The old limit is restored before any check on h, so a failing check cannot leave the process
    // limited.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    if (h != nullptr)
        CloseHandle(h);
}

} // namespace
