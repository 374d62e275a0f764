/* xwidget through panelkit's exports, loaded by name as its users load it. */
#include "ui_support.h"
#include "xbind.h"
#include "xwidget.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Fixture that loads panelkit.dll, binds its new_xwidget and delete_xwidget exports into make and
// free_, and builds a hidden main window that every control made by control() uses as its parent.
class Panelkit : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        const x_slot exports[] = {X_SLOT_AS(this, make, new_xwidget), X_SLOT_AS(this, free_, delete_xwidget)};
        // A nonzero result from x_bind_library ends SetUp here, before make or free_ is called.
        ASSERT_EQ(x_bind_library(&lib, "./panelkit.dll", exports, X_COUNT(exports), X_BIND_ALL), 0);
        // main comes from widget(), so it is recorded in made and TearDown frees it along with
        // every control.
        main = widget();
        // The class name registered here must match the one create_main uses on the next line.
        EXPECT_EQ(main->ops->register_class(main, GetModuleHandleA(nullptr), main_proc, "xMainWnd"), 0);
        ASSERT_NE(main->ops->create_main(main, "xMainWnd", 0, nullptr), nullptr);
    }
    void TearDown() override
    {
        // free_ gets the address of the loop's copy, so made keeps its entries whatever free_ does
        // to the pointer; the vector is not read again.
        for (xwidget *w : made)
            free_(&w);
        if (lib != nullptr)
            FreeLibrary(lib);
    }
    // Every wrapper goes through here so that TearDown can free it; a failed make is reported, but
    // the pointer is still recorded and returned.
    xwidget *widget()
    {
        xwidget *w = nullptr;
        EXPECT_EQ(make(&w), 0);
        made.push_back(w);
        return w;
    }
    // The id travels in the HMENU argument, as Windows does for child windows; each control sits
    // at (5, 10) with size 200x20 inside main.
    xwidget *control(const char *cls, DWORD style, int id = 1)
    {
        xwidget *w = widget();
        w->ops->create(w, 0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, 5, 10, 200, 20, main->hwnd,
                       reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr);
        EXPECT_NE(w->hwnd, nullptr);
        return w;
    }
    HMODULE lib = nullptr;
    new_xwidget_fn make = nullptr;
    delete_xwidget_fn free_ = nullptr;
    xwidget *main = nullptr;
    std::vector<xwidget *> made;
};

TEST_F(Panelkit, NewObjectIsZeroedWithEverySlotFilled)
{
    xwidget *w = widget();
    EXPECT_EQ(w->hwnd, nullptr);
    EXPECT_EQ(w->append_pos, 0);
    void *const *slot = reinterpret_cast<void *const *>(w->ops);
    // The ops table is read as a flat array of pointers; the message gives slot numbers counted
    // from 1.
    for (size_t i = 0; i < sizeof(xwidget_ops) / sizeof(void *); i++)
        EXPECT_NE(slot[i], nullptr) << "slot " << i + 1;
    EXPECT_EQ(sizeof(xwidget_ops) / sizeof(void *), 45u);
    /* a wrapper without a window acts on none */
    char buf[256] = "x";
    EXPECT_EQ(w->ops->get_text(w, buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(Panelkit, CreateMainIsHiddenAt00With320x240TitledWithItsClass)
{
    RECT r;
    ASSERT_TRUE(GetWindowRect(main->hwnd, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 240);
    char title[256];
    // 8 is the length of "xMainWnd", the class name create_main used as the title.
    EXPECT_EQ(main->ops->get_text(main, title), 8);
    EXPECT_STREQ(title, "xMainWnd");
    EXPECT_FALSE(IsWindowVisible(main->hwnd));
    EXPECT_EQ(main->wndclass.lpfnWndProc, main_proc);
    EXPECT_EQ(main->wndclass.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    EXPECT_EQ(main->hinstance, GetModuleHandleA(nullptr));
}

TEST_F(Panelkit, CreateAddsSysMenuAndFallsBackToStoredInstance)
{
    xwidget *b = control("button", 0);
    // control() passed no WS_SYSMENU, so create added it.
    EXPECT_EQ(GetWindowLongA(b->hwnd, GWL_STYLE) & WS_SYSMENU, static_cast<LONG_PTR>(WS_SYSMENU));
    // control() passed a null instance and b->hinstance was still unset, so the window got none.
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongA(b->hwnd, GWLP_HINSTANCE)), nullptr); /* b stored none */
    b->hinstance = GetModuleHandleA(nullptr);
    // The same wrapper is created again with a null instance; this time create falls back to the
    // b->hinstance set just above.
    b->ops->create(b, 0, "button", "x", WS_CHILD, 0, 0, 10, 10, main->hwnd, nullptr, nullptr);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongA(b->hwnd, GWLP_HINSTANCE)), GetModuleHandleA(nullptr));
    EXPECT_EQ(b->parent, main->hwnd);
    // 0 because this create passed a null menu, so no id was given.
    EXPECT_EQ(b->ops->get_id(b), 0);
}

TEST_F(Panelkit, TextsAreCutTo255)
{
    xwidget *e = control("edit", ES_AUTOHSCROLL);
    std::string long_text(300, 'a');
    e->ops->set_text(e, long_text.c_str());
    char buf[300];
    memset(buf, 'x', sizeof buf);
    // buf was filled with 'x' beforehand, so strlen of 255 proves get_text also wrote the
    // terminator.
    EXPECT_EQ(e->ops->get_text(e, buf), 255);
    EXPECT_EQ(strlen(buf), 255u);
    EXPECT_EQ(e->ops->get_text_n(e, buf, sizeof buf), 299); /* the full text fits 300 with its terminator */
}

TEST_F(Panelkit, EditAppendStartsAgainPastTheCaretLimit)
{
    xwidget *e = control("edit", ES_AUTOHSCROLL);
    e->ops->edit_append(e, "abc");
    e->ops->edit_append(e, "def");
    char buf[256];
    e->ops->get_text(e, buf);
    EXPECT_STREQ(buf, "abcdef");
    // append_pos is the length before the latest append: 3 when "def" was added to "abc".
    EXPECT_EQ(e->append_pos, 3);

    std::string big(65540, 'x'); /* beyond the 30000 of an edit's default limit: create lifted it */
    e->ops->edit_replace_all(e, big.c_str());
    EXPECT_EQ(GetWindowTextLengthA(e->hwnd), 65540);
    e->ops->edit_append(e, "y"); /* records a caret past 65535 */
    EXPECT_EQ(e->append_pos, 65540);
    // append_pos is 65540, past 65535, so this append starts the text over and only "new" remains.
    e->ops->edit_append(e, "new");
    e->ops->get_text(e, buf);
    EXPECT_STREQ(buf, "new");
    // edit_clear empties the whole control.
    e->ops->edit_clear(e);
    EXPECT_EQ(GetWindowTextLengthA(e->hwnd), 0);
}

TEST_F(Panelkit, ComboBoxSelection)
{
    xwidget *cb = control("combobox", CBS_DROPDOWNLIST | WS_VSCROLL);
    char buf[260] = "untouched";
    // With no items, both calls return -1 and buf keeps "untouched".
    EXPECT_EQ(cb->ops->cb_select_text(cb, "TCP"), -1); /* empty box */
    EXPECT_EQ(cb->ops->cb_get_selection(cb, buf), -1);
    EXPECT_STREQ(buf, "untouched");
    for (const char *s : {"TCP", "UDP", "RAW"})
        EXPECT_EQ(cb->ops->cb_add(cb, s), 0);
    EXPECT_EQ(cb->ops->cb_count(cb), 3);
    EXPECT_EQ(cb->ops->cb_get_selection(cb, buf), 0);
    EXPECT_STREQ(buf, "TCP");
    EXPECT_EQ(cb->ops->cb_select_text(cb, "RAW"), 2);
    EXPECT_EQ(cb->ops->cb_add(cb, "ICMP"), 0); /* adding selects item 0 again */
    EXPECT_EQ(cb->ops->cb_get_selection(cb, buf), 0);
    EXPECT_EQ(cb->ops->cb_select_text(cb, "udp"), -1); /* case matters */
    EXPECT_EQ(cb->ops->cb_get_selection(cb, buf), 0);
    // The box has no CBS_SORT, so items keep their order and ICMP is at index 3; the result is the
    // text length, 4.
    EXPECT_EQ(cb->ops->cb_get_item(cb, 3, buf), 4);
    EXPECT_STREQ(buf, "ICMP");
    EXPECT_EQ(cb->ops->cb_get_item(cb, 9, buf), CB_ERR);
    // cb_set_selection returns the index it selected, or CB_ERR when the index is past the four
    // items.
    EXPECT_EQ(cb->ops->cb_set_selection(cb, 1), 1);
    EXPECT_EQ(cb->ops->cb_set_selection(cb, 7), CB_ERR);
}

TEST_F(Panelkit, ListViewColumnsRowsAndSelection)
{
    xwidget *lv = control(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | WS_BORDER);
    EXPECT_EQ(lv->ops->lv_set_exstyle(lv, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT), 0);
    lv->ops->lv_add_column(lv, 0, 60, "no");
    // Adding column 0 left only gridlines and dropped the full-row style set just before, so the
    // style is set again before column 1 is added; after that, both bits stay.
    EXPECT_EQ(SendMessageA(lv->hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_GRIDLINES);
    lv->ops->lv_set_exstyle(lv, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    lv->ops->lv_add_column(lv, 1, 500, "log");
    EXPECT_EQ(SendMessageA(lv->hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessageA(lv->hwnd, LVM_GETCOLUMNWIDTH, 1, 0), 500);

    lv->ops->lv_set_item(lv, 0, 0, "1");
    lv->ops->lv_set_item(lv, 0, 1, "first");
    lv->ops->lv_set_item(lv, 5, 1, "no such row"); /* column 1 only sets */
    // Still one row: the column 0 call made row 0, and the call for row 5 created nothing.
    EXPECT_EQ(lv->ops->lv_count(lv), 1);
    lv->ops->lv_set_item(lv, 1, 0, "2");
    EXPECT_EQ(lv->ops->lv_count(lv), 2);
    char text[32];
    LVITEMA it = {};
    it.iSubItem = 1;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    // wParam 0 reads row 0; iSubItem picks column 1.
    SendMessageA(lv->hwnd, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_STREQ(text, "first");

    lv->ops->lv_select(lv, 1);
    // lv_select makes row 1 both selected and focused and leaves row 0 unselected.
    EXPECT_EQ(SendMessageA(lv->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageA(lv->hwnd, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessageA(lv->hwnd, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
    lv->ops->lv_delete_all(lv);
    EXPECT_EQ(lv->ops->lv_count(lv), 0);
}

TEST_F(Panelkit, ButtonsProgressAndWindowState)
{
    xwidget *check = control("button", BS_AUTO3STATE);
    const struct {
        WPARAM state;
        int checked;
    } cases[] = {{BST_UNCHECKED, 0}, {BST_CHECKED, 1}, {BST_INDETERMINATE, 0}};
    for (const auto &c : cases) {
        SendMessageA(check->hwnd, BM_SETCHECK, c.state, 0);
        // Only BST_CHECKED counts; an indeterminate check reads as 0.
        EXPECT_EQ(check->ops->is_checked(check), c.checked) << c.state;
    }
    xwidget *pb = control(PROGRESS_CLASSA, 0);
    pb->ops->pb_set_range(pb, 0, 200);
    // pb_set_pos returns the previous position: 0 at first, then 150.
    EXPECT_EQ(pb->ops->pb_set_pos(pb, 150), 0);
    EXPECT_EQ(pb->ops->pb_set_pos(pb, 20), 150);
    // pb_query_range gives the upper limit, 200.
    EXPECT_EQ(pb->ops->pb_query_range(pb), 200);

    EXPECT_EQ(check->ops->enable(check, 0x100), FALSE); /* low byte 0: disables */
    EXPECT_FALSE(IsWindowEnabled(check->hwnd));
    check->ops->move(check, 40, 50, 15, 15);
    RECT r;
    GetClientRect(check->hwnd, &r);
    EXPECT_EQ(r.right, 15);
    // A child is visible only once every ancestor is, so showing main makes the check visible.
    main->ops->show(main, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(check->hwnd));
    EXPECT_EQ(main->ops->set_bkcolor(main, RGB(255, 255, 255)), 0);
    // SetClassLongA returns the old background brush, so getting bkbrush back proves set_bkcolor
    // had already installed it as main's class background.
    EXPECT_EQ(SetClassLongA(main->hwnd, GCL_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(main->bkbrush)),
              reinterpret_cast<ULONG_PTR>(main->bkbrush));
    EXPECT_EQ(main->ops->free_bkbrush(main), 0);
}

// Shared by idle, filter and logging_proc; each test clears it before the steps it checks.
std::vector<std::string> loop_log;

int idle(void *arg)
{
    loop_log.push_back(std::string("idle ") + static_cast<const char *>(arg));
    return 0;
}

// Logs each message as an offset from WM_USER; returning nonzero for WM_USER + 1 keeps that
// message from reaching the procedure, as the expected log shows.
int filter(HWND, MSG *m)
{
    loop_log.push_back("filter " + std::to_string(m->message - WM_USER));
    return m->message == WM_USER + 1; /* consumes the first */
}

// Only WM_USER to WM_USER + 9 are logged, so system messages stay out of the log.
LRESULT CALLBACK logging_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg >= WM_USER && msg < WM_USER + 10)
        loop_log.push_back("proc " + std::to_string(msg - WM_USER));
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Trace: idle, then message 1 is filtered and consumed; idle, then message 2 is filtered and
// dispatched; idle, then WM_QUIT ends the loop without a filter call.
TEST_F(Panelkit, RunLoopIdlesBeforeEveryMessageAndFiltersFirst)
{
    xwidget *w = widget();
    w->ops->register_class(w, nullptr, logging_proc, "logged");
    w->ops->create_main(w, "logged", 0, nullptr);
    loop_log.clear();
    PostMessageA(w->hwnd, WM_USER + 1, 0, 0);
    PostMessageA(w->hwnd, WM_USER + 2, 0, 0);
    // 18 is the quit code; run_loop still returns 0, and w->msg keeps WM_QUIT as the last message.
    PostQuitMessage(18);
    char arg[] = "a";
    EXPECT_EQ(w->ops->run_loop(w, filter, idle, arg), 0);
    EXPECT_EQ(loop_log, (std::vector<std::string>{"idle a", "filter 1", "idle a", "filter 2", "proc 2", "idle a"}));
    EXPECT_EQ(w->msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(Panelkit, SubclassKeepsThePreviousProcedure)
{
    xwidget *b = control("button", 0);
    b->ops->set_text(b, "OPEN");
    WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongA(b->hwnd, GWL_WNDPROC));
    // subclass returns the procedure it replaced and stores it in old_proc.
    EXPECT_EQ(b->ops->subclass(b, logging_proc), own);
    EXPECT_EQ(b->old_proc, own);
    loop_log.clear();
    SendMessageA(b->hwnd, WM_USER + 3, 0, 0);
    // Only the new procedure logs; it passes messages to DefWindowProcA, not to old_proc.
    EXPECT_EQ(loop_log, (std::vector<std::string>{"proc 3"}));
    char buf[256];
    // The original button procedure still answers on its own: 4 is the length of "OPEN".
    EXPECT_EQ(CallWindowProcA(b->old_proc, b->hwnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 4);
}

} // namespace
