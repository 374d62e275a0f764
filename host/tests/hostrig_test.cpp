/* hostrig through its exports: the table, the callback order in both modes,
 * the quit code. ctest runs every test in a process of its own, so each
 * starts without the host's window class. */
#include "hostrig.h"
#include "ui_support.h"
#include "xbind.h"

#include <stddef.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Names of the callbacks in the order they ran, filled through record; SetUp clears it and each
// test compares its first entries with an expected order.
std::vector<std::string> calls;
// Window handed to on_create; later callbacks compare against it, and in dialog mode it stays null
// because the host passes no window.
HWND main_window = nullptr;
// Table pointer that on_init received; on_register checks it gets the same one.
const HostFunctionTable *seen_table = nullptr;
// Its address is the app argument every test passes, which on_init expects back unchanged.
int app_value = 7;

// A name equal to the last one is dropped, so the burst of messages during window creation counts
// as one "message" entry and the expected order stays fixed.
void record(const std::string &s)
{
    if (calls.empty() || calls.back() != s)
        calls.push_back(s);
}

// The host passes 0 as the fifth argument of on_message. In dialog mode WM_INITDIALOG posts
// WM_CLOSE, which the host's route turns into its quit request, so the dialog ends without any
// input.
int on_message(LONG_PTR hwnd, LONG_PTR msg, LONG_PTR, LONG_PTR, LONG_PTR e)
{
    EXPECT_EQ(e, 0);
    record("message");
    if (msg == WM_INITDIALOG) /* dialog mode: close it at once */
        PostMessageA(reinterpret_cast<HWND>(hwnd), WM_CLOSE, 0, 0);
    return 0;
}

// Only WM_CLOSE is recorded: it is the message on_ready posts, so finding it shows posted messages
// pass through the host's filter.
int on_pretranslate(LONG_PTR hwnd, LONG_PTR msg, LONG_PTR, LONG_PTR, LONG_PTR)
{
    EXPECT_EQ(reinterpret_cast<HWND>(hwnd), main_window);
    if (reinterpret_cast<const MSG *>(msg)->message == WM_CLOSE)
        record("pretranslate close");
    return 0;
}

// on_init runs before any window exists, so the instance and window arguments must be 0; the table
// pointer is kept for on_register's check.
int on_init(LONG_PTR app, LONG_PTR table, LONG_PTR c, LONG_PTR d, LONG_PTR)
{
    EXPECT_EQ(reinterpret_cast<int *>(app), &app_value);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 0);
    seen_table = reinterpret_cast<const HostFunctionTable *>(table);
    record("init");
    return 0;
}

// The instance must be the one the test handed to entry.
int on_register(LONG_PTR, LONG_PTR table, LONG_PTR instance, LONG_PTR, LONG_PTR)
{
    EXPECT_EQ(reinterpret_cast<const HostFunctionTable *>(table), seen_table);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(instance), GetModuleHandleA(nullptr));
    record("register");
    return 0;
}

int on_create(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR window, LONG_PTR)
{
    main_window = reinterpret_cast<HWND>(window);
    record("create");
    return 0;
}

// In main-window mode the posted WM_CLOSE ends the run loop, so entry returns; in dialog mode
// window is 0 and on_message ends the dialog instead.
int on_ready(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR window, LONG_PTR dialog)
{
    EXPECT_EQ(reinterpret_cast<HWND>(window), main_window);
    record("ready " + std::to_string(dialog));
    if (window != 0)
        PostMessageA(main_window, WM_CLOSE, 0, 0);
    return 0;
}

// Initialised in the field order of AppCallbacks.
const AppCallbacks callbacks = {on_message, on_pretranslate, on_init, on_register, on_create, on_ready};

class Hostrig : public UiTest {
protected:
    // Binds both exports of hostrig.dll by name; with X_BIND_ALL a missing library or export makes
    // the bind fail, and the ASSERT stops the test.
    void SetUp() override
    {
        UiTest::SetUp();
        calls.clear();
        main_window = nullptr;
        const x_slot exports[] = {X_SLOT_AS(this, entry, hostrig), X_SLOT_AS(this, init, OnInitFx)};
        ASSERT_EQ(x_bind_library(&lib, "hostrig.dll", exports, X_COUNT(exports), X_BIND_ALL), 0);
    }
    HMODULE lib = nullptr;
    hostrig_fn entry = nullptr;
    OnInitFx_fn init = nullptr;
};

TEST_F(Hostrig, OnInitFxFillsEverySlotItCan)
{
    // With every byte 0xAB, a slot the host skipped would read as non-null; the null checks below
    // pass only because host_load zeroes the table first.
    HostFunctionTable t;
    memset(&t, 0xAB, sizeof t);
    EXPECT_EQ(init(&t), 0);
    EXPECT_NE(t.utilbox, nullptr);
    EXPECT_NE(t.panelkit, nullptr);
    EXPECT_NE(t.lampkit, nullptr);
    EXPECT_EQ(t.picturekit, nullptr); /* outside components, absent here */
    EXPECT_EQ(t.moviekit, nullptr);
    EXPECT_NE(t.new_xwidget, nullptr);
    EXPECT_NE(t.delete_xled, nullptr);
    EXPECT_EQ(t.new_ximage, nullptr);
    EXPECT_EQ(t.delete_xvideopack, nullptr);
    EXPECT_EQ(t.get_version, nullptr);
    EXPECT_EQ(t.request_result, nullptr);
    EXPECT_EQ(reinterpret_cast<FARPROC>(t.get_trimstr), GetProcAddress(t.utilbox, "get_trimstr"));
    EXPECT_EQ(reinterpret_cast<FARPROC>(t.on_full_screen), GetProcAddress(t.utilbox, "on_full_screen"));
    // The 63 utilbox slots lie contiguously from get_trimstr as pointer-sized entries, a layout
    // load.cpp asserts, so they copy out as an array; get_version and request_result are the two
    // expected nulls.
    FARPROC first[63];
    memcpy(first, &t.get_trimstr, sizeof first);
    int null_slots = 0;
    for (size_t i = 0; i < 63; i++)
        null_slots += first[i] == nullptr;
    EXPECT_EQ(null_slots, 2);
}

TEST_F(Hostrig, MainWindowModeCallsInOrderAndEndsWhenTheWindowCloses)
{
    // Dialog id 0 selects main-window mode; the result is 0 once the loop ends.
    EXPECT_EQ(entry(GetModuleHandleA(nullptr), &app_value, 0, &callbacks), 0);
    /* creation's own messages reach on_message before on_create */
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              (std::vector<std::string>{"init", "register", "message", "create", "ready 0"}));
    EXPECT_NE(std::find(calls.begin() + 5, calls.end(), "pretranslate close"), calls.end());
    EXPECT_FALSE(IsWindow(main_window));
    /* WM_CLOSE and then WM_DESTROY each asked to quit; a quit request is a
     * flag of the thread, so the loop took the one request and none is left */
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Hostrig, MainWindowIsAnInvisible640x500HostrigWindow)
{
    // Statics, because the lambda below captures nothing and so converts to the AppCallback
    // function pointer.
    static RECT rect;
    static char title[32];
    static BOOL visible = TRUE;
    AppCallbacks cbs = callbacks;
    cbs.on_ready = [](LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR window, LONG_PTR) {
        HWND w = reinterpret_cast<HWND>(window);
        GetWindowRect(w, &rect);
        GetWindowTextA(w, title, sizeof title);
        visible = IsWindowVisible(w);
        EXPECT_EQ(FindWindowA("hostrig", nullptr), w);
        PostMessageA(w, WM_CLOSE, 0, 0);
        return 0;
    };
    EXPECT_EQ(entry(GetModuleHandleA(nullptr), &app_value, 0, &cbs), 0);
    // Position 0,0 comes from the zeroed Host record, the 640x500 size from the defaults hostrig
    // sets.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 500);
    EXPECT_STREQ(title, "hostrig");
    EXPECT_FALSE(visible);
}

TEST_F(Hostrig, DialogModeRegistersNoClassAndPassesNoWindow)
{
    // Dialog id 300 reaches DialogBoxParamA as the resource id through d & 0xFFFF.
    EXPECT_EQ(entry(GetModuleHandleA(nullptr), &app_value, 300, &callbacks), 0);
    ASSERT_GE(calls.size(), 5u);
    // Here "message" comes after "ready 300": dialog messages only start inside DialogBoxParamA,
    // which the host calls after on_ready.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              (std::vector<std::string>{"init", "register", "create", "ready 300", "message"}));
    EXPECT_EQ(main_window, nullptr);
    // The class name is unknown in this process because dialog mode skips register_class and each
    // test runs in a process of its own.
    EXPECT_EQ(CreateWindowExA(0, "hostrig", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

} // namespace
