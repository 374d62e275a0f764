/* The window table, window creation and destruction, and the procedure
 * chain (DefWindowProcA, CallWindowProcA). */
#include "gdi_objects.h"
#include "ui_internal.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <string.h>
#include <strings.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

std::mutex table_lock; /* guards table */
std::unordered_map<HWND, std::shared_ptr<ui::Window>> &table()
{
    // Allocated once and never deleted, so lookups stay valid during program exit.
    static auto *t = new std::unordered_map<HWND, std::shared_ptr<ui::Window>>;
    return *t;
}
/* Handle values are never reused, so a stale handle names no window. */

const char *const hwnd_property = "platform_hwnd"; /* also set by watch_input */

Qt::WindowFlags top_level_flags(DWORD style, bool dialog)
{
    // CustomizeWindowHint makes Qt show only the hints that are added below.
    Qt::WindowFlags f = (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so both bits are needed for a title bar; a style with
    // only WS_BORDER is frameless.
    if ((style & WS_CAPTION) == WS_CAPTION)
        f |= Qt::WindowTitleHint;
    else
        f |= Qt::FramelessWindowHint;
    if (style & WS_SYSMENU)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        f |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// Removes root and its WS_CHILD descendants under one hold of the lock. Each record is appended
// after its parent's, which DestroyWindow relies on when it reverses the list. A window that names
// a parent but lacks WS_CHILD stays in the table.
void remove_tree(HWND root, std::vector<std::shared_ptr<ui::Window>> *out)
{
    std::lock_guard<std::mutex> g(table_lock);
    std::vector<HWND> todo{root};
    while (!todo.empty()) {
        HWND h = todo.back();
        todo.pop_back();
        auto it = table().find(h);
        if (it == table().end())
            continue;
        out->push_back(it->second);
        table().erase(it);
        for (auto &e : table())
            if (e.second->parent == h && (e.second->style & WS_CHILD))
                todo.push_back(e.first);
    }
}

/* Input state of the innermost deliver_input on this thread. */
struct PendingInput {
    HWND hwnd;
    UINT msg;
    // Set by note_default_reached when DefWindowProcA sees the same window and message.
    bool reached;
};
thread_local PendingInput *pending_input = nullptr;

/* Window procedures running on this thread. While one runs, a widget of a
 * destroyed window may still be inside its own event handler up the stack
 * (WM_CLOSE, a click), so widgets are deleted only once none runs. */
thread_local int delivering = 0;

/* Widgets of destroyed windows, waiting for bury_dead (GUI thread only). */
std::vector<QPointer<QWidget>> &graveyard()
{
    static auto *g = new std::vector<QPointer<QWidget>>;
    return *g;
}

} // namespace

namespace ui {

std::shared_ptr<Window> find(HWND hwnd)
{
    std::lock_guard<std::mutex> g(table_lock);
    auto it = table().find(hwnd);
    // Returns a copy of the shared record, so it stays valid for the caller after the window
    // leaves the table.
    return it == table().end() ? nullptr : it->second;
}

std::shared_ptr<Window> find_or_fail(HWND hwnd)
{
    std::shared_ptr<Window> w = find(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

HWND hwnd_of(const QObject *widget)
{
    // The nearest object in the parent chain that carries the handle property gives the window, so
    // a widget inside a control maps to that control.
    for (const QObject *o = widget; o != nullptr; o = o->parent()) {
        QVariant v = o->property(hwnd_property);
        if (v.isValid())
            return reinterpret_cast<HWND>(v.value<qulonglong>());
    }
    return nullptr;
}

void bind_widget(QWidget *widget, HWND hwnd)
{
    watch_input(widget, hwnd);
    /* scroll areas (the list view) take their clicks in the viewport */
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        watch_input(area->viewport(), hwnd);
}

// A class whose procedure is dialog_window_proc gets dialog flags.
Qt::WindowFlags flags_for(const Window &w) { return top_level_flags(w.style, w.cls->proc == dialog_window_proc); }

LRESULT deliver(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    std::shared_ptr<Window> w = find(hwnd);
    // An unknown window, or one without a procedure, gets 0.
    if (!w || w->proc == nullptr)
        return 0;
    // Counts running procedures for bury_dead; the destructor keeps the count right on every exit
    // from the call.
    struct Depth {
        Depth() { delivering++; }
        ~Depth() { delivering--; }
    } depth;
    return w->proc(hwnd, msg, wparam, lparam);
}

void bury_dead()
{
    // When called from inside a procedure, the deletions wait until the outermost procedure has
    // finished.
    if (delivering != 0)
        return;
    std::vector<QPointer<QWidget>> dead;
    // The list is swapped out first, so widgets buried during these deletions go into a fresh list
    // for a later call.
    dead.swap(graveyard());
    for (QPointer<QWidget> &w : dead)
        delete w.data(); /* null when its parent went first */
}

bool deliver_input(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    PendingInput p{hwnd, msg, false};
    // The outer pointer is restored afterwards, so input delivered from inside a procedure does
    // not change the outer event's answer.
    PendingInput *outer = pending_input;
    pending_input = &p;
    deliver(hwnd, msg, wparam, lparam);
    pending_input = outer;
    return p.reached;
}

void note_default_reached(HWND hwnd, UINT msg)
{
    // Both the window and the message must match, so a DefWindowProcA call the handler makes for
    // some other message does not count.
    if (pending_input != nullptr && pending_input->hwnd == hwnd && pending_input->msg == msg)
        pending_input->reached = true;
}

void notify_parent(HWND control, WORD code)
{
    std::shared_ptr<Window> w = find(control);
    // Sent synchronously, with the control's id in the low word and the code in the high word.
    if (w && w->parent != nullptr)
        deliver(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(control));
}

LRESULT copy_text(const std::string &text, WPARAM size, LPARAM buf)
{
    char *out = reinterpret_cast<char *>(buf);
    // Checking size here keeps size - 1 below from wrapping.
    if (out == nullptr || size == 0)
        return 0;
    // Text is cut to leave room for the terminator: "hello" into a size of 4 copies "hel" and
    // returns 3.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

} // namespace ui

using ui::Window;

extern "C" HWND CreateWindowExA(DWORD exstyle, LPCSTR class_name, LPCSTR text, DWORD style, int x, int y, int width,
                                int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // Fails when Qt already runs on another thread.
    if (!ui::ensure_app()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return nullptr;
    }
    std::shared_ptr<ui::WindowClass> cls = ui::find_class(class_name);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    std::shared_ptr<Window> parent_w = parent != nullptr ? ui::find(parent) : nullptr;
    // A child needs an existing parent; for a top-level window, an unknown parent is dropped.
    if ((style & WS_CHILD) && !parent_w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->thread = GetCurrentThreadId();
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = parent_w ? parent : nullptr;
    w->style = style;
    w->exstyle = exstyle;
    w->instance = instance;
    if (style & WS_CHILD)
        w->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
    // CW_USEDEFAULT in x places the window at 0,0; in width it gives 320x240 and overrides height
    // as well.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = 320, height = 240;

    QWidget *qparent = (style & WS_CHILD) ? parent_w->widget.data() : nullptr;
    QWidget *widget = cls->make(style, qparent);
    {
        // The window enters the table before any message is sent, so its procedure can find it
        // during WM_NCCREATE and WM_CREATE.
        std::lock_guard<std::mutex> g(table_lock);
        w->hwnd = reinterpret_cast<HWND>(plat_new_handle());
        table()[w->hwnd] = w;
    }
    HWND hwnd = w->hwnd;
    w->widget = widget;
    ui::bind_widget(widget, hwnd);
    if (!(style & WS_CHILD))
        widget->setWindowFlags(ui::flags_for(*w));
    ui::set_window_pos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);

    // Fields in CREATESTRUCTA order: create params, instance, menu, parent, cy, cx, y, x, style,
    // name, class, exstyle.
    CREATESTRUCTA cs = {param, instance,   menu,   parent, height, width, y, x, static_cast<LONG>(style),
                        text,  class_name, exstyle};
    // WM_NCCREATE returning 0 or WM_CREATE returning -1 cancels creation; the half-made window is
    // destroyed, so its procedure also sees WM_DESTROY.
    if (ui::deliver(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
        ui::deliver(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The initial text goes straight to the class procedure, and only if no creation handler has
    // destroyed the window.
    if (text != nullptr && text[0] != '\0' && ui::find(hwnd))
        cls->proc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (style & WS_VISIBLE)
        widget->show();
    // Null when the window was destroyed during creation.
    return ui::find(hwnd) ? hwnd : nullptr;
}

extern "C" BOOL DestroyWindow(HWND hwnd)
{
    std::shared_ptr<Window> w = ui::find_or_fail(hwnd);
    if (!w)
        return FALSE;
    // Only the owning thread may destroy a window.
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return FALSE;
    }
    /* WM_DESTROY reaches the window first, then its children, while all of
     * them still exist; then the whole tree leaves the table at once. */
    std::vector<HWND> order{hwnd};
    // order grows while it is walked: each window's children are listed after its WM_DESTROY, so
    // children made by that handler are reached too, breadth-first.
    for (size_t i = 0; i < order.size(); i++) {
        ui::deliver(order[i], WM_DESTROY, 0, 0);
        std::vector<HWND> children;
        {
            std::lock_guard<std::mutex> g(table_lock);
            for (auto &e : table())
                if (e.second->parent == order[i] && (e.second->style & WS_CHILD))
                    children.push_back(e.first);
        }
        order.insert(order.end(), children.begin(), children.end());
    }
    std::vector<std::shared_ptr<Window>> removed;
    remove_tree(hwnd, &removed);
    // Reversed, the list gives every child WM_NCDESTROY before its parent; the procedure is called
    // directly because deliver can no longer find the removed records.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if ((*it)->proc != nullptr)
            (*it)->proc((*it)->hwnd, WM_NCDESTROY, 0, 0);
    // Ends a modal loop that is waiting on this window.
    w->dialog_ended = true;
    if (w->widget) {
        w->widget->hide();
        // Only the root widget is hidden and buried; child windows' widgets were made with their
        // parent's widget as Qt parent, so they go with it.
        graveyard().push_back(w->widget);
    }
    return TRUE;
}

extern "C" BOOL IsWindow(HWND hwnd) { return ui::find(hwnd) ? TRUE : FALSE; }

extern "C" LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Calls the procedure directly, outside deliver's count; a null procedure gives 0.
    return proc != nullptr ? proc(hwnd, msg, wparam, lparam) : 0;
}

extern "C" LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Marked before anything else, so that input reaching the default procedure lets Qt go on
    // handling the event.
    ui::note_default_reached(hwnd, msg);
    std::shared_ptr<Window> w = ui::find(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE:
        // Returning TRUE lets creation continue.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT: {
        // A null text stores an empty string; only a top-level widget shows the text as its title.
        w->text = lparam != 0 ? reinterpret_cast<const char *>(lparam) : "";
        if (w->widget && w->widget->isWindow())
            w->widget->setWindowTitle(QString::fromLatin1(w->text.c_str()));
        return TRUE;
    }
    case WM_GETTEXT:
        return ui::copy_text(w->text, wparam, lparam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_PAINT:
        // The background is erased through WM_ERASEBKGND only while HostWidget paints, which is
        // when paint_dc is set.
        if (w->paint_dc != nullptr)
            ui::deliver(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(w->paint_dc), 0);
        return 0;
    case WM_ERASEBKGND: {
        QPainter *p = ui::dc_painter(reinterpret_cast<HDC>(wparam));
        bool hollow = true;
        QColor c = ui::brush_color(w->cls->background, &hollow);
        if (p != nullptr && !hollow && w->widget)
            p->fillRect(w->widget->rect(), c);
        // Reports the background as erased even when nothing was filled, as with a hollow brush or
        // a DC without a painter.
        return 1;
    }
    case WM_SETICON: {
        HICON old = w->icon;
        // The handle is stored even when it has no image; the previous icon is returned.
        w->icon = reinterpret_cast<HICON>(lparam);
        QImage img = ui::icon_image(w->icon);
        if (w->widget && w->widget->isWindow() && !img.isNull())
            w->widget->setWindowIcon(QIcon(QPixmap::fromImage(img)));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_RBUTTONUP: { /* a right click asks for the window's context menu */
        // The click's client coordinates become screen coordinates for WM_CONTEXTMENU, whose
        // wparam names this window.
        QPoint at(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        if (w->widget)
            at = w->widget->mapToGlobal(at);
        ui::deliver(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x(), at.y()));
        return 0;
    }
    case WM_CONTEXTMENU: /* a child's goes to its parent */
        // Passes up through child windows to the first top-level one, which returns 0.
        if ((w->style & WS_CHILD) && w->parent != nullptr)
            return ui::deliver(w->parent, WM_CONTEXTMENU, wparam, lparam);
        return 0;
    case WM_SETFONT: { /* null gives the widget Qt's default font back */
        w->font = reinterpret_cast<HFONT>(wparam);
        QFont f;
        // A font that font_of does not know leaves the widget's font unchanged, unless the handle
        // is null.
        if (w->widget && ui::font_of(w->font, &f))
            w->widget->setFont(f);
        else if (w->widget && w->font == nullptr)
            w->widget->setFont(QFont());
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    default:
        return 0;
    }
}

/* The first window created that matches; runs on the GUI thread because
 * window texts belong to it. */
namespace {
template <typename Match> HWND first_match(Match match)
{
    struct Ctx {
        Match *match;
        HWND found;
    } ctx{&match, nullptr};
    // A snapshot of the table is taken under the lock and matched without it; among matches, the
    // lowest handle value wins.
    auto scan = [](void *p) {
        Ctx *c = static_cast<Ctx *>(p);
        std::vector<std::shared_ptr<Window>> all;
        {
            std::lock_guard<std::mutex> g(table_lock);
            for (auto &e : table())
                all.push_back(e.second);
        }
        for (auto &w : all)
            if ((*c->match)(*w) && (c->found == nullptr || w->hwnd < c->found))
                c->found = w->hwnd;
    };
    DWORD gui = ui::gui_thread();
    // With no GUI thread, nothing is scanned and null is returned.
    if (gui != 0)
        plat_call_on_thread(gui, scan, &ctx);
    return ctx.found;
}
} // namespace

extern "C" HWND GetDlgItem(HWND dialog, int id)
{
    if (!ui::find_or_fail(dialog))
        return nullptr;
    // Only direct WS_CHILD children of the dialog that have the given id match.
    HWND h = first_match([&](const Window &w) { return w.parent == dialog && (w.style & WS_CHILD) && w.id == id; });
    if (h == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return h;
}

extern "C" BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    // When no item matches, GetDlgItem has already set the last error.
    return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

extern "C" HWND FindWindowA(LPCSTR class_name, LPCSTR title)
{
    return first_match([&](const Window &w) {
        // Only top-level windows match. The class name is compared without regard to case, an
        // integer class name never matches, and the title must match exactly.
        if (w.style & WS_CHILD)
            return false;
        if (class_name != nullptr && (IS_INTRESOURCE(class_name) || strcasecmp(w.cls->name.c_str(), class_name) != 0))
            return false;
        return title == nullptr || w.text == title;
    });
}
