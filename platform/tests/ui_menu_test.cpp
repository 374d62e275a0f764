/* Popup menus, the context-menu message, the clipboard, the save-file dialog
 * and fonts, driven as a user would (the menu and the dialog through Qt's
 * own keys and widgets while they run modal). */
#include "ui_support.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Cleared in each Menus SetUp, so every test starts empty; parent_proc appends one entry per
// message it recognises, in arrival order, and tests compare either the whole vector or single
// entries.
std::vector<std::string> seen; /* what the parent's procedure was told */

// Records three kinds of message that reach the owner window: owner-draw requests for combo box
// items, commands that carry no control handle, and context-menu requests. Everything except
// WM_DRAWITEM also goes on to DefWindowProcA.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_DRAWITEM) {
        auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(lparam);
        // Only combo box items are recorded and painted, as red text inside the item's own
        // rectangle, so the parent's drawing is visible in the list.
        if (d->CtlType == ODT_COMBOBOX) {
            seen.push_back("draw " + std::to_string(d->itemID));
            SetTextColor(d->hDC, RGB(255, 0, 0));
            DrawTextA(d->hDC, "drawn by the parent", -1, &d->rcItem, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        // TRUE for every WM_DRAWITEM marks it handled, so DefWindowProcA never sees one.
        return TRUE;
    }
    // A zero lParam separates menu commands from control notifications, which carry the control's
    // handle; choosing item 12 records "command 12".
    if (msg == WM_COMMAND && lparam == 0)
        seen.push_back("command " + std::to_string(LOWORD(wparam)));
    if (msg == WM_CONTEXTMENU)
        seen.push_back("context menu");
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class Menus : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        seen.clear();
        // The owner class uses parent_proc, so messages the layer sends or posts to top land in
        // seen.
        register_class("menu owner", parent_proc);
        top = CreateWindowExA(0, "menu owner", "top", WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        ShowWindow(top, SW_SHOW);
    }
    void TearDown() override
    {
        // Guarded by IsWindow, so a test that already destroyed top does not destroy it twice.
        if (IsWindow(top))
            DestroyWindow(top);
    }
    /* Runs act on the popup or dialog once it is up (Qt's modal loop runs). */
    static void when_up(std::function<void(QWidget *)> act)
    {
        // Must be called before the blocking TrackPopupMenu or GetSaveFileNameA, since it only
        // schedules work: the 50 ms timer fires inside that call's modal loop. A popup (a menu) is
        // preferred to a modal widget (the file dialog); if neither is up, act gets nullptr and
        // its casts fail the assertions.
        QTimer::singleShot(50, [act] {
            QWidget *w = QApplication::activePopupWidget();
            act(w != nullptr ? w : QApplication::activeModalWidget());
        });
    }
    static void choose(const char *text)
    {
        when_up([text](QWidget *w) {
            auto *menu = qobject_cast<QMenu *>(w);
            ASSERT_NE(menu, nullptr);
            // Compares the whole text exactly; if several actions match, the last one stays
            // active, and if none does, none is made active before Return.
            for (QAction *a : menu->actions())
                if (a->text() == text)
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    /* The name typed into the dialog's field, then Save. */
    static void type_name(QFileDialog *d, const char *path)
    {
        // The file-name field is looked up by its Qt object name; the test fails if the dialog has
        // no such child.
        auto *field = d->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        // The text is set directly instead of typed, and the dialog is then accepted the way Save
        // would accept it.
        field->setText(path);
        static_cast<QDialog *>(d)->accept();
    }
    HWND top = nullptr;
};

TEST_F(Menus, AChosenItemIsReturnedOrPostedAndChecksShow)
{
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 31, "CR"));
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 11, "Copy & paste"));
    ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 12, "Shown"));
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Ending"));
    // 12345 names no menu, so the append fails and the count below stays 4, with the separator
    // counted as an item.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, 12345, "no such submenu"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    // CheckMenuItem looks up ids through submenus and returns the state from before the change,
    // here unchecked.
    EXPECT_EQ(CheckMenuItem(menu, 31, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED)) << "found in the submenu";
    EXPECT_EQ(CheckMenuItem(menu, 12, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // An id found nowhere gives -1, which compares as 0xFFFFFFFF in a DWORD.
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), static_cast<DWORD>(-1));

    // Starts true, so the check below passes only if the lambda ran and read the action as
    // unchecked.
    bool checked = true;
    when_up([&](QWidget *w) {
        auto *m = qobject_cast<QMenu *>(w);
        ASSERT_NE(m, nullptr);
        // Index 2 is "Shown" because the separator occupies index 1 as an action of its own.
        checked = m->actions()[2]->isChecked();
        // The layer is expected to double the ampersand so that Qt shows it literally rather than
        // taking it as a shortcut marker.
        EXPECT_EQ(m->actions()[0]->text(), "Copy && paste") << "& is no mnemonic mark";
        m->setActiveAction(m->actions()[0]);
        QTest::keyClick(m, Qt::Key_Return);
    });
    // With TPM_RETURNCMD the chosen id (11) is the return value, and no WM_COMMAND is sent to top.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, top, nullptr), 11);
    EXPECT_FALSE(checked) << "unchecked before it showed";
    EXPECT_TRUE(seen.empty()) << "TPM_RETURNCMD posts nothing";

    choose("Shown");
    // Without TPM_RETURNCMD the call only reports success, and the choice reaches top as
    // WM_COMMAND after the loop runs.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 10, 10, 0, top, nullptr));
    pump_for(20);
    EXPECT_EQ(seen, std::vector<std::string>{"command 12"});

    when_up([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Escape dismisses the menu without a choice, which gives 0.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, top, nullptr), 0) << "dismissed";
    EXPECT_TRUE(DestroyMenu(menu));
    // Destroying a menu also destroys the submenu attached to it, so a second destroy of that
    // handle fails.
    EXPECT_FALSE(DestroyMenu(sub)) << "went with its menu";
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, top, nullptr));
}

TEST_F(Menus, ARightClickOnAChildAsksItsParentForTheContextMenu)
{
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 200, 100, top, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    QWidget *w = widget_of(list);
    ASSERT_NE(w, nullptr);
    // The click goes to the viewport because that is where Qt delivers mouse input for a scroll
    // area; the parent is expected to get exactly one WM_CONTEXTMENU.
    QTest::mouseClick(static_cast<QAbstractScrollArea *>(w)->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(20, 20)); /* where Qt sends it: the list's rows */
    pump_for(20);
    EXPECT_EQ(seen, std::vector<std::string>{"context menu"});
}

/* The clipboard, written and read the Win32 way, and one opener at a time. */
TEST_F(Menus, TextGoesToTheClipboardAndComesBack)
{
    // The text holds CRLF and one byte above 0x7F; sizeof includes the terminating NUL, so the
    // copied block is a complete C string.
    const char text[] = "row 1\r\nrow \xe9";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    ASSERT_NE(block, nullptr);
    memcpy(GlobalLock(block), text, sizeof text);
    // GlobalUnlock gives FALSE once the lock count falls to zero, so FALSE is the expected result
    // here.
    EXPECT_FALSE(GlobalUnlock(block));
    // Setting data while the clipboard is closed fails, so the block stays with the caller and can
    // be handed over again below.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(top));
    // EmptyClipboard comes first, and the window that opened the clipboard becomes its owner.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_TRUE(CloseClipboard());

    // Reading needs no owner window, so the clipboard is opened with nullptr.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_TEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(static_cast<const char *>(GlobalLock(got)), text) << "Latin-1 both ways";
    GlobalUnlock(got);
    EXPECT_TRUE(EmptyClipboard());
    // Emptying while it is open removes the text that was just read.
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
    // The second close fails because nothing is open by then.
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Menus, TheSaveDialogGivesThePathOrNothing)
{
    char name[260] = "rows.txt";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = top;
    // Description and pattern strings alternate, each ending in NUL; the literal's own NUL gives
    // the double NUL that ends the list, and each pair is expected to become "Text files (*.txt)"
    // and so on.
    ofn.lpstrFilter = "Text files\0*.txt\0All files\0*\0";
    ofn.lpstrFile = name;
    // nMaxFile counts the whole buffer, terminator included.
    ofn.nMaxFile = sizeof name;
    ofn.lpstrDefExt = "txt";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    when_up([](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nameFilters(), QStringList({"Text files (*.txt)", "All files (*)"}));
        type_name(d, "/tmp/tv-saved");
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn)) << CommDlgExtendedError();
    // The typed name has no extension, so lpstrDefExt is appended with a dot.
    EXPECT_STREQ(name, "/tmp/tv-saved.txt") << "the default extension added";
    // "/tmp/" is 5 characters, so the name starts at index 5; the dot follows "tv-saved" at index
    // 13, so the extension starts at 14.
    EXPECT_EQ(ofn.nFileOffset, 5);
    EXPECT_EQ(ofn.nFileExtension, 14);

    when_up([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    // A zero extended error is what tells a cancel apart from a failure, since both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled";

    // The typed path needs 21 bytes with its NUL and the buffer holds 8, so the call fails with
    // FNERR_BUFFERTOOSMALL and not with a cut-off name; the other fields of ofn are kept from the
    // earlier calls.
    char small[8] = "";
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    when_up([](QWidget *w) { type_name(static_cast<QFileDialog *>(w), "/tmp/a-long-name.txt"); });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(Menus, WmSetFontShowsTheFont)
{
    HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, top, nullptr, nullptr, nullptr);
    QWidget *w = widget_of(edit);
    ASSERT_NE(w, nullptr);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), TRUE);
    EXPECT_TRUE(QFontInfo(w->font()).fixedPitch());
    // WM_GETFONT gives back the handle that was set, not a new one built from the widget's font.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)), GetStockObject(ANSI_FIXED_FONT));
    // A negative height asks for a character height of 20 with no internal leading, which the
    // widget should show as a pixel size of 20.
    HFONT big =
        CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier New");
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_EQ(w->font().pixelSize(), 20);
    EXPECT_TRUE(w->font().bold());
    // The request for FIXED_PITCH and FF_MODERN should still give a fixed-pitch font when no face
    // by that name is installed.
    EXPECT_TRUE(QFontInfo(w->font()).fixedPitch()) << "a fixed face even where Courier New is missing";
    EXPECT_EQ(w->font().pixelSize(), 20);
    EXPECT_TRUE(DeleteObject(big));
    // After the HFONT is deleted, the widget's font keeps its 20 px size, so it does not depend on
    // the handle staying alive.
    EXPECT_EQ(QFontInfo(QFont(w->font())).pixelSize(), 20);
    // DeleteObject on a stock object reports success but the object remains usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT))) << "stock: kept";
}

TEST_F(Menus, ATooltipToolShowsItsTextOnTheWindow)
{
    HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, top, nullptr, nullptr, nullptr);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, top, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOA info = {};
    info.cbSize = sizeof info;
    // TTF_IDISHWND makes uId a window handle, so the tool covers the whole edit and its text
    // becomes that widget's tooltip.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = top;
    info.uId = reinterpret_cast<UINT_PTR>(edit);
    info.lpszText = const_cast<char *>("port, 1 to 65535");
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(widget_of(edit)->toolTip(), "port, 1 to 65535");
    EXPECT_FALSE(widget_of(tip)->isVisible()) << "the tooltip window itself never shows";
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    // Deleting the tool clears the tooltip text of the edit's widget.
    EXPECT_TRUE(widget_of(edit)->toolTip().isEmpty());
    info.uFlags = 0; /* a rectangle of the window: not a tool here */
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

/* The list of an owner-drawn box is painted by the parent; the box keeps the
 * items' texts and shows the chosen one. */
TEST_F(Menus, AnOwnerDrawnBoxAsksItsParentToDrawTheListsItems)
{
    // With CBS_HASSTRINGS the box keeps the item texts even though it is owner-drawn, which is why
    // the window text below reads "two"; the height of 200 includes the dropped list.
    HWND box = CreateWindowExA(0, "combobox", "",
                               WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10,
                               100, 200, top, nullptr, nullptr, nullptr);
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    SendMessageA(box, CB_SETCURSEL, 1, 0);
    // CB_SETDROPPEDWIDTH gives back the width now in effect, here 250.
    EXPECT_EQ(SendMessageA(box, CB_SETDROPPEDWIDTH, 250, 0), 250);
    char text[16] = "";
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "two");
    auto *c = qobject_cast<QComboBox *>(widget_of(box));
    ASSERT_NE(c, nullptr);
    c->showPopup();
    pump_for(50);
    c->hidePopup();
    // Only presence is checked, so repeated or reordered draw requests during the 50 ms still
    // pass.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "draw 0"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "draw 1"), seen.end());
    EXPECT_GE(c->view()->width(), 250) << "the list as wide as asked";
}

} // namespace
