/* "static": a text label. */
#include "../ui_internal.h"

#include <QLabel>

namespace ui {

QWidget *make_static(DWORD style, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    // Style bit 1 centres the text and bit 2 right-aligns it. When both are set, centring wins;
    // with neither, the text is left-aligned.
    l->setAlignment((style & 1) ? Qt::AlignHCenter : (style & 2) ? Qt::AlignRight : Qt::AlignLeft);
    return l;
}

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto *l = control_widget<QLabel>(hwnd);
    if (l == nullptr)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    LRESULT text_result;
    // When widget_text_message reports it took the message, its result is returned. Every other
    // message falls through to DefWindowProcA.
    if (widget_text_message(l, msg, wparam, lparam, &text_result))
        return text_result;
    switch (msg) {
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
