/* "tooltips_class32": a window that is never shown itself; each tool it is
 * given (a whole window, TTF_IDISHWND) shows the text as Qt's tooltip of that
 * window's widget when the mouse rests on it. */
#include "../ui_internal.h"

#include <QWidget>

namespace {

/* The tool's widget gets text (empty takes the tip away). */
LRESULT set_tip(const TOOLINFOA *info, const QString &text)
{
    if (info == nullptr || !(info->uFlags & TTF_IDISHWND))
        return FALSE; /* rectangles of a window are not tools here */
    HWND tool = reinterpret_cast<HWND>(info->uId);
    return ui::on_owner(tool, FALSE, [&](ui::Window &w) -> BOOL {
        if (!w.widget)
            return FALSE;
        w.widget->setToolTip(text);
        return TRUE;
    });
}

} // namespace

namespace ui {

QWidget *make_tooltip(DWORD, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->hide();
    return w;
}

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    const auto *info = reinterpret_cast<const TOOLINFOA *>(lparam);
    switch (msg) {
    case TTM_ADDTOOLA:
        if (info == nullptr || info->lpszText == nullptr || info->lpszText == reinterpret_cast<LPSTR>(-1))
            return FALSE; /* texts asked for later (LPSTR_TEXTCALLBACK) are not kept */
        return set_tip(info, from_ansi(reinterpret_cast<LPARAM>(info->lpszText)));
    case TTM_DELTOOLA:
        set_tip(info, QString());
        return 0;
    case TTM_SETMAXTIPWIDTH:
        return -1;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
