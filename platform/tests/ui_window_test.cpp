/* Windows and controls: the procedure chain for input, notifications,
 * destruction of a tree, look-ups, texts, layered windows and dialogs. */
#include "ui_support.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Shared by parent_proc and the subclass procedures and cleared in SetUp, so one sequence shows
// the order across parent and child.
std::vector<std::string> events;
// The procedure the subclass chains to; each test sets it before the first message that reaches
// subclass_proc.
WNDPROC button_own = nullptr;
// Reset to true in SetUp; false makes subclass_proc swallow WM_LBUTTONDOWN.
bool pass_on = true;

LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Records the id and the notification code: "command 7 0" is a button click (BN_CLICKED is 0),
    // and "command 12 1" is a combo selection change (CBN_SELCHANGE is 1).
    if (msg == WM_COMMAND)
        events.push_back("command " + std::to_string(LOWORD(wparam)) + " " + std::to_string(HIWORD(wparam)));
    if (msg == WM_DESTROY)
        events.push_back("destroy parent");
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

LRESULT CALLBACK subclass_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_LBUTTONDOWN)
        events.push_back("down");
    if (msg == WM_COMMAND && HIWORD(wparam) == LBN_SELCHANGE)
        events.push_back("list selchange");
    if (msg == WM_DESTROY)
        events.push_back("destroy child");
    // The press is recorded before this check, so "down" appears even when the button itself never
    // gets the message.
    if (msg == WM_LBUTTONDOWN && !pass_on)
        return 0;
    return CallWindowProcA(button_own, hwnd, msg, wparam, lparam);
}

class Windows : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        events.clear();
        pass_on = true;
        register_class("panel", parent_proc);
        top = CreateWindowExA(0, "panel", "top", WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
        ASSERT_NE(top, nullptr);
        ShowWindow(top, SW_SHOW);
    }
    void TearDown() override
    {
        if (IsWindow(top))
            DestroyWindow(top);
    }
    HWND child(const char *cls, DWORD style, int id, const char *text = "")
    {
        // The id goes through the menu parameter, as it does for child windows; the intptr_t step
        // widens it to pointer size.
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 24, top,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    HWND top = nullptr;
};

TEST_F(Windows, SubclassSeesButtonDownFirstAndDecidesWhetherTheButtonActs)
{
    HWND b = child("button", 0, 7, "Go");
    // SetWindowLongA returns the button's previous procedure, which becomes the target of the
    // chain.
    button_own = reinterpret_cast<WNDPROC>(SetWindowLongA(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    ASSERT_NE(button_own, nullptr);
    QTest::mouseClick(widget_of(b), Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "command 7 0"}));

    events.clear();
    pass_on = false; /* swallowed: the button never saw its press */
    QTest::mouseClick(widget_of(b), Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"down"}));
}

TEST_F(Windows, ComboBoxProcedureGetsListSelectionThenParentIsNotified)
{
    HWND cb = child("combobox", CBS_DROPDOWNLIST | WS_VSCROLL, 12);
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("ASCII"));
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("HEX"));
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR); /* adding selects nothing */
    SendMessageA(cb, CB_SETCURSEL, 0, 0);
    button_own = reinterpret_cast<WNDPROC>(SetWindowLongA(cb, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    events.clear();
    // Down on the closed list moves the selection from 0 to 1; the box's own procedure should see
    // the list's change before the parent gets its notification.
    QTest::keyClick(widget_of(cb), Qt::Key_Down);
    EXPECT_EQ(events, (std::vector<std::string>{"list selchange", "command 12 1"}));
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(events.size() == 2);
    events.clear();
    SendMessageA(cb, CB_SETCURSEL, 0, 0); /* a program's own change notifies nobody */
    EXPECT_TRUE(events.empty());
}

TEST_F(Windows, DestroyingParentDestroysChildrenAfterIt)
{
    HWND b = child("button", 0, 1);
    // The returned procedure is discarded and chaining goes to DefWindowProcA, so only the destroy
    // order is recorded.
    SetWindowLongA(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc));
    button_own = reinterpret_cast<WNDPROC>(DefWindowProcA);
    EXPECT_TRUE(DestroyWindow(top));
    // The parent gets WM_DESTROY before its child.
    EXPECT_EQ(events, (std::vector<std::string>{"destroy parent", "destroy child"}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(b));
    // A message sent to a destroyed handle gives 0.
    EXPECT_EQ(SendMessageA(b, WM_GETTEXTLENGTH, 0, 0), 0);
    pump_for(20); /* the widgets go once the loop runs */
}

TEST_F(Windows, LookUpsTextsAndStyles)
{
    HWND a = child("edit", ES_CENTER, 1004, "127.0.0.1");
    HWND b = child("button", 0, 1006, "first");
    child("button", 0, 1006, "second");
    EXPECT_EQ(GetDlgItem(top, 1004), a);
    EXPECT_EQ(GetDlgItem(top, 1006), b); /* the first of a shared id */
    EXPECT_EQ(GetDlgItem(top, 99), nullptr);
    EXPECT_EQ(GetDlgCtrlID(a), 1004);
    EXPECT_EQ(GetParent(a), top);
    // The class name matches regardless of case.
    EXPECT_EQ(FindWindowA("PANEL", nullptr), top);
    EXPECT_EQ(FindWindowA(nullptr, "top"), top);
    EXPECT_EQ(FindWindowA("panel", "other"), nullptr);

    char buf[8];
    EXPECT_EQ(GetWindowTextA(a, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "127.0.0");
    EXPECT_TRUE(SetDlgItemTextA(top, 1006, "Write"));
    EXPECT_EQ(GetWindowTextA(b, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Write");
    SetWindowTextA(top, "caption");
    EXPECT_EQ(widget_of(top)->windowTitle().toStdString(), "caption");

    EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & WS_CHILD, static_cast<LONG_PTR>(WS_CHILD));
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // A child style with no parent window fails.
    EXPECT_EQ(CreateWindowExA(0, "button", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, PlacementAndWorkArea)
{
    EXPECT_TRUE(MoveWindow(top, 30, 40, 605, 725, TRUE));
    RECT r, c;
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 605);
    EXPECT_EQ(r.bottom - r.top, 725);
    ASSERT_TRUE(GetClientRect(top, &c));
    // The client width is expected to equal the full window width of 605.
    EXPECT_EQ(c.right, 605);
    /* no sizing border: the user cannot resize it */
    EXPECT_EQ(widget_of(top)->minimumSize(), widget_of(top)->maximumSize());

    HWND cb = child("combobox", CBS_DROPDOWNLIST, 1);
    MoveWindow(cb, 5, 10, 80, 500, TRUE);
    ASSERT_TRUE(GetWindowRect(cb, &r));
    // For a drop-down list the height passed to MoveWindow is the height of the dropped list, not
    // of the box itself.
    EXPECT_LT(r.bottom - r.top, 60); /* 500 is the dropped-down height */

    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(work.right, 0);
    EXPECT_GT(work.bottom, 0);
}

TEST_F(Windows, LayeredAlphaNeedsLayeredStyle)
{
    // top lacks WS_EX_LAYERED, so setting alpha fails.
    EXPECT_FALSE(SetLayeredWindowAttributes(top, 0, 128, LWA_ALPHA));
    HWND layered = CreateWindowExA(WS_EX_LAYERED, "panel", "", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
    // Alpha 128 of 255 gives an opacity of about 0.502.
    EXPECT_NEAR(widget_of(layered)->windowOpacity(), 128 / 255.0, 0.01);
    DestroyWindow(layered);
}

LRESULT CALLBACK self_destroying_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_LBUTTONDOWN)
        DestroyWindow(hwnd);
    // The call still chains to the original procedure with a handle that has just been destroyed.
    return CallWindowProcA(button_own, hwnd, msg, wparam, lparam);
}

/* The widget outlives its own event handler and goes at the next message call. */
TEST_F(Windows, ControlDestroyedByItsOwnClickIsDeletedAfterwards)
{
    HWND b = child("button", 0, 3, "bye");
    button_own =
        reinterpret_cast<WNDPROC>(SetWindowLongA(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(self_destroying_proc)));
    // QPointer becomes null when the widget is deleted, so the wait below can see that deletion
    // without a dangling pointer.
    QPointer<QWidget> widget = widget_of(b);
    QTest::mouseClick(widget, Qt::LeftButton);
    // The handle is invalid at once, even though the widget still exists at that point.
    EXPECT_FALSE(IsWindow(b));
    EXPECT_TRUE(pump_until([&] { return widget.isNull(); }));
    EXPECT_TRUE(IsWindow(top));
}

int paints = 0;

LRESULT CALLBACK invalidating_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_PAINT) { /* as the monitor's panel does */
        paints++;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

/* Invalidating inside WM_PAINT is covered by that paint: no endless repaint. */
TEST_F(Windows, InvalidateWhilePaintingDoesNotRepaintForever)
{
    register_class("invalidating", invalidating_proc, CreateSolidBrush(RGB(255, 255, 255)));
    HWND w = CreateWindowExA(0, "invalidating", "", WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pump_until([] { return paints >= 1; }));
    pump_for(300); /* time in which an endless repaint would show */
    // A few paints are allowed; a repaint loop would far exceed 3 within 300 ms.
    EXPECT_LE(paints, 3);
    QImage img = grab(w);
    // The alpha byte is masked off; (40, 30) is the centre of the 80 by 60 window.
    EXPECT_EQ(img.pixel(40, 30) & 0xFFFFFF, 0xFFFFFFu); /* erased with the class brush */
    DestroyWindow(w);
}

/* Kernel objects, windows and GDI objects share one handle space above the
 * class atoms, so no handle of one kind can name an object of another. */
TEST_F(Windows, HandlesOfEveryKindComeFromOneSpaceAboveTheAtoms)
{
    register_class("HandleSpace", DefWindowProcA);
    HWND w =
        CreateWindowExA(0, "HandleSpace", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    const uintptr_t values[] = {reinterpret_cast<uintptr_t>(w), reinterpret_cast<uintptr_t>(e),
                                reinterpret_cast<uintptr_t>(b)};
    for (uintptr_t v : values)
        EXPECT_GT(v, 0xFFFFu);
    EXPECT_NE(values[0], values[1]);
    EXPECT_NE(values[1], values[2]);
    EXPECT_NE(values[0], values[2]);
    // CloseHandle refuses a window handle, while the event below closes normally.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(w))) << "a window is not a kernel object";
    EXPECT_TRUE(CloseHandle(e));
    DeleteObject(b);
    DestroyWindow(w);
}

} // namespace
