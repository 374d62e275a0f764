/* An owner that stops its worker from a window thread while the worker sends
 * to that thread's window, as a channel's worker sends a row to the window
 * that closes the channel: the owner's waits serve the sends, so the worker
 * reaches its stop request and acknowledges it within the handshake. */
#include "xworker.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

const unsigned kStop = WM_USER + 7;
const UINT kRow = WM_USER + 1;
const x_handshake kUtilbox = {thread_create, get_semaphore};

struct Shared {
    HWND window = nullptr;
    unsigned char flag = 0;
    unsigned tid = 0;
    int alive = 0;
    std::atomic<int> rows{0};
};
Shared *g_shared = nullptr;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == kRow) {
        g_shared->rows++;
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

unsigned __stdcall sending_worker(void *arg)
{
    Shared *s = static_cast<Shared *>(arg);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); /* the queue the stop request is posted to */
    set_semaphore(&s->flag);
    do
        SendMessageA(s->window, kRow, 0, 0);
    while (!x_stop_polled(get_thread_status, kStop));
    set_semaphore(&s->flag);
    x_worker_leave(&s->alive);
    return 0;
}

TEST(XWorkerWindow, AStopFromTheWindowThreadServesTheWorkersSends)
{
    Shared s;
    g_shared = &s;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "XWorkerWindowTest";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    s.window = CreateWindowExA(0, wc.lpszClassName, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(s.window, nullptr);

    x_worker_start(kUtilbox, sending_worker, &s, &s.tid, &s.flag, 1000, &s.alive);
    ASSERT_NE(s.tid, 0u);
    /* x_worker_stop's two steps, to see the acknowledgement's wait */
    thread_destroy(kStop, s.tid);
    EXPECT_EQ(get_semaphore(1000, &s.flag), 0) << "the worker was left blocked in its send";
    EXPECT_TRUE(x_workers_gone(&s.alive, 1000)) << "the worker never got past its send";
    EXPECT_GT(s.rows.load(), 0);

    DestroyWindow(s.window);
    g_shared = nullptr;
}

} // namespace
