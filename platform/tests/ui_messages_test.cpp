/* Messages between threads: SendMessageA from workers runs on the window's
 * thread while they wait, also while that thread sleeps or waits; posts wake
 * GetMessageA. */
#include "ui_support.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because it is written in echo_proc and read by the test, possibly from another thread; it
// holds the id of the thread that last handled WM_USER.
std::atomic<DWORD> handled_on{0};
std::atomic<int> timer_ticks{0};

// WM_USER doubles wParam; WM_USER + 1 sends WM_USER to the same window and adds one, so wParam 5
// gives 10 + 1 = 11.
LRESULT CALLBACK echo_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_USER) {
        handled_on = GetCurrentThreadId();
        return static_cast<LRESULT>(wparam * 2);
    }
    if (msg == WM_TIMER)
        timer_ticks++;
    if (msg == WM_USER + 1) /* a message that sends again to its own window */
        return SendMessageA(hwnd, WM_USER, wparam, 0) + 1;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class Messages : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        register_class("echo", echo_proc);
        hwnd = CreateWindowExA(0, "echo", "echo", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override { DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
};

TEST_F(Messages, SendFromWorkersRunsOnWindowThreadWhileTheyWait)
{
    const DWORD me = GetCurrentThreadId();
    std::atomic<int> done{0};
    // Each worker adds only to its own element, so the two threads never write the same value.
    std::vector<LRESULT> results(2, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; i++)
        workers.emplace_back([&, i] {
            for (int k = 0; k < 200; k++)
                results[i] += SendMessageA(hwnd, WM_USER, static_cast<WPARAM>(i + 1), 0);
            done++;
        });
    MSG m;
    const DWORD end = GetTickCount() + 10000;
    // The signed difference keeps the 10 s limit correct even if the tick count wraps around; the
    // sends are expected to be served on this thread while it peeks.
    while (done < 2 && static_cast<int>(end - GetTickCount()) > 0)
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    for (auto &t : workers)
        t.join();
    EXPECT_EQ(results[0], 200 * 2);
    EXPECT_EQ(results[1], 200 * 4);
    EXPECT_EQ(handled_on.load(), me);
}

TEST_F(Messages, WindowThreadSendingToItselfCallsDirectly)
{
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 1, 5, 0), 11);
    EXPECT_EQ(handled_on.load(), GetCurrentThreadId());
}

/* The window thread serves a worker's send while it sleeps or waits on an
 * event the worker sets only after its send came back. */
TEST_F(Messages, SleepAndWaitServeSends)
{
    // An auto-reset event that starts unset, so the wait below can only end after the worker's
    // send has returned.
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<LRESULT> got{0};
    std::thread worker([&] {
        got = SendMessageA(hwnd, WM_USER, 21, 0);
        SetEvent(ev);
    });
    // The wait can succeed only if this thread serves the send while it waits, since the worker
    // sets the event only after that.
    EXPECT_EQ(WaitForSingleObject(ev, 5000), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(got.load(), 42);

    std::thread sleeper_peer([&] { got = SendMessageA(hwnd, WM_USER, 4, 0); });
    const DWORD start = GetTickCount();
    // Sleep is expected to serve the send as well; 4 doubled is 8.
    while (got.load() != 8 && GetTickCount() - start < 5000)
        Sleep(10);
    sleeper_peer.join();
    EXPECT_EQ(got.load(), 8);
    CloseHandle(ev);
}

TEST_F(Messages, PostFromWorkerWakesGetMessage)
{
    std::thread worker([&] {
        Sleep(50);
        PostMessageA(hwnd, WM_USER + 7, 1, 2);
    });
    MSG m = {};
    // Blocks until the worker posts, about 50 ms later.
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    worker.join();
    EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
    EXPECT_EQ(m.wParam, 1u);
    PostQuitMessage(18);
    // After PostQuitMessage, GetMessageA returns FALSE and wParam holds the exit code.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 18u);
}

TEST_F(Messages, ATimerPostsWmTimerUntilKilled)
{
    timer_ticks = 0;
    // With a window given, SetTimer returns the caller's id.
    ASSERT_EQ(SetTimer(hwnd, 7, 5, nullptr), 7u);
    EXPECT_TRUE(pump_until([] { return timer_ticks >= 3; }));
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7)) << "gone";
    pump_for(20); /* a tick queued before the kill */
    const int after = timer_ticks;
    pump_for(50);
    EXPECT_EQ(timer_ticks, after) << "no ticks after the kill";
    // A non-null timer procedure is refused with 0.
    EXPECT_EQ(SetTimer(hwnd, 1, 5, reinterpret_cast<void *>(&echo_proc)), 0u) << "timer procedures are not served";
}

TEST_F(Messages, SendToDestroyedWindowFailsWithoutWaiting)
{
    HWND gone = CreateWindowExA(0, "echo", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    std::atomic<LRESULT> r{-1};
    // The join returns only if a send to a destroyed window fails at once instead of waiting for a
    // reply.
    std::thread worker([&] { r = SendMessageA(gone, WM_USER, 1, 0); });
    worker.join();
    EXPECT_EQ(r.load(), 0);
    EXPECT_EQ(PostMessageA(gone, WM_USER, 0, 0), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

} // namespace
