/*
 * Tests the synchronisation functions of win32.h. It covers auto- and manual-reset events, waits
 * that cross threads, closed and unknown handles, recursive critical sections under contention,
 * interlocked arithmetic and how long Sleep takes. It also covers OutputDebugStringA, which writes
 * to standard error when TRAFVIEW_DEBUG_OUTPUT is "1" and stays silent when the variable is unset,
 * empty or "0".
 */
#include "win32.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(Event, AutoResetWakesOneWaitThenTimesOut)
{
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(SetEvent(e)) << "a second set before the wait is one signal";
    // The wait takes the one signal and resets the event, so the timed wait below runs its full
    // course.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
    // Allows the 50 ms wait to end up to 5 ms early.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    CloseHandle(e);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    // Manual reset, created already signalled.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(Event, SetFromAnotherThreadWakesExactlyOneOfTwoWaiters)
{
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; i++)
        waiters.emplace_back([&] {
            // Each waiter gives up after 300 ms, so the one that loses times out and the joins
            // end.
            if (WaitForSingleObject(e, 300) == WAIT_OBJECT_0)
                woken++;
        });
    SetEvent(e); /* stays signalled until one waiter takes it, whenever they start */
    for (auto &w : waiters)
        w.join();
    // An auto-reset event lets exactly one of the two waiters through.
    EXPECT_EQ(woken, 1);
    CloseHandle(e);
}

TEST(Event, ClosedOrUnknownHandles)
{
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(e);
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(nullptr, 10), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A named event is refused.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
}

TEST(CriticalSection, RecursiveAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Starts true so that only TryEnterCriticalSection's FALSE can make the check pass.
    std::atomic<bool> other_got{true};
    // Tried from another thread, because the owner would re-enter the recursive section.
    std::thread([&] { other_got = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other_got);
    LeaveCriticalSection(&cs);
    // Two enters need two leaves before another thread can get in.
    LeaveCriticalSection(&cs);

    long counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; i++)
        ts.emplace_back([&] {
            for (int k = 0; k < 20000; k++) {
                EnterCriticalSection(&cs);
                counter++;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto &t : ts)
        t.join();
    // 4 threads times 20000 increments; a lost update would leave fewer than 80000.
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, CountsAcrossThreads)
{
    volatile LONG n = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; i++)
        ts.emplace_back([&] {
            for (int k = 0; k < 10000; k++)
                InterlockedIncrement(&n);
        });
    for (auto &t : ts)
        t.join();
    // 4 threads times 10000 increments.
    EXPECT_EQ(n, 40000);
    EXPECT_EQ(InterlockedDecrement(&n), 39999);
    // Exchange returns the old value, 39999, and leaves 5.
    EXPECT_EQ(InterlockedExchange(&n, 5), 39999);
    // 4 is not the current 5, so nothing changes and 5 is returned; the next call matches 5,
    // stores 9 and returns 5.
    EXPECT_EQ(InterlockedCompareExchange(&n, 9, 4), 5);
    EXPECT_EQ(InterlockedCompareExchange(&n, 9, 5), 5);
    EXPECT_EQ(n, 9);
}

TEST(Sleep, SleepsAboutTheTime)
{
    auto t0 = std::chrono::steady_clock::now();
    Sleep(30);
    // SleepEx returns 0 when the full time was slept.
    EXPECT_EQ(SleepEx(20, FALSE), 0u);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // The two sleeps add up to 30 + 20 ms.
    EXPECT_GE(ms, 50);
}

TEST(DebugOutput, SilentByDefaultStandardErrorWhenAsked)
{
    unsetenv("TRAFVIEW_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    OutputDebugStringA("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const char *off : {"", "0"}) {
        setenv("TRAFVIEW_DEBUG_OUTPUT", off, 1);
        testing::internal::CaptureStderr();
        OutputDebugStringA("hidden\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    setenv("TRAFVIEW_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    OutputDebugStringA("Thread Create Fail\n");
    // A null string writes nothing and does not crash, so only the first line is captured.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Thread Create Fail\n");
    // Unset again so later tests see the silent default.
    unsetenv("TRAFVIEW_DEBUG_OUTPUT");
}

} // namespace
