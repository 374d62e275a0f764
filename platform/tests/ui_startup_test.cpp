/* Start-up of the window layer, each case in a fresh process (the thread
 * that starts the layer owns every window of its process for good): the
 * outer tests run this binary again for one DISABLED_ body, without any
 * display in its environment. */
#include "child_process.h"
#include "wait_until.h"
#include "win32.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

/* Runs the body named in a new process of this test binary; its status. */
int run_body(const std::string &name)
{
    ChildProcess child(this_binary_for("StartUpBody." + name, "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM") +
                       " 2>&1");
    std::string out = child.rest();
    int status = child.finish();
    if (status != 0)
        ADD_FAILURE() << out;
    return status;
}

HWND make_window()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "startup";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "startup", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

/* Without a display the layer runs offscreen, told so through Qt's argument:
 * the environment is left as it was. */
void expect_offscreen_without_setenv()
{
    EXPECT_EQ(getenv("QT_QPA_PLATFORM"), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

TEST(StartUpBody, DISABLED_TwoThreadsStartTheLayerAtOnce)
{
    std::atomic<int> ready{0}, made{0}, refused{0};
    auto start = [&] {
        ready++;
        wait_until([&] { return ready == 2; });
        if (make_window() != nullptr)
            made++;
        else if (GetLastError() == ERROR_WINDOW_OF_OTHER_THREAD)
            refused++;
    };
    std::thread a(start), b(start);
    a.join();
    b.join();
    EXPECT_EQ(made, 1) << "one application, one thread that owns the windows";
    EXPECT_EQ(refused, 1);
    expect_offscreen_without_setenv();
}

TEST(StartUpBody, DISABLED_AWorkerAskingForTheWorkAreaDoesNotTakeTheWindows)
{
    std::thread([] {
        RECT r;
        EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) << "no window, no application yet";
    }).join();
    EXPECT_NE(make_window(), nullptr) << "this thread starts the layer and owns the windows";
    RECT r = {};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0));
    EXPECT_GT(r.right, r.left);
    expect_offscreen_without_setenv();
}

TEST(StartUp, TwoThreadsStartTheLayerAtOnce) { EXPECT_EQ(run_body("DISABLED_TwoThreadsStartTheLayerAtOnce"), 0); }

TEST(StartUp, AWorkerAskingForTheWorkAreaDoesNotTakeTheWindows)
{
    EXPECT_EQ(run_body("DISABLED_AWorkerAskingForTheWorkAreaDoesNotTakeTheWindows"), 0);
}

} // namespace
