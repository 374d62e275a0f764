/* "edit": a single-line edit box. Selections and positions are character
 * offsets; -1 as a selection end means the end of the text. */
#include "../ui_internal.h"

#include <QLineEdit>

#include <limits.h>

namespace ui {

// ES_CENTER wins over ES_RIGHT, and the text is always centred vertically. A frame is drawn only
// with WS_BORDER.
QWidget *make_edit(DWORD style, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    Qt::Alignment h = (style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    e->setAlignment(h | Qt::AlignVCenter);
    e->setFrame((style & WS_BORDER) != 0);
    e->setReadOnly((style & ES_READONLY) != 0);
    // textEdited fires only for changes the user makes, not for setText or insert. EN_CHANGE
    // therefore follows typing, not the program's own writes.
    QObject::connect(e, &QLineEdit::textEdited, e, [e] { notify_parent(hwnd_of(e), EN_CHANGE); });
    return e;
}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto *e = control_widget<QLineEdit>(hwnd);
    if (e == nullptr)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    // Read before any text message can change the text. Only EM_SETSEL uses it, to clamp
    // positions.
    const int len = static_cast<int>(e->text().size());
    LRESULT text_result;
    if (widget_text_message(e, msg, wparam, lparam, &text_result))
        return text_result;
    switch (msg) {
    case EM_LIMITTEXT: {
        /* 0, or anything beyond int, lifts the limit */
        int limit = wparam == 0 || wparam > static_cast<WPARAM>(INT_MAX) ? INT_MAX : static_cast<int>(wparam);
        e->setMaxLength(limit);
        return 0;
    }
    case EM_GETSEL: {
        // With nothing selected, both ends are the cursor position.
        DWORD start = static_cast<DWORD>(e->hasSelectedText() ? e->selectionStart() : e->cursorPosition());
        DWORD end = static_cast<DWORD>(e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition());
        if (wparam != 0)
            *reinterpret_cast<DWORD *>(wparam) = start;
        if (lparam != 0)
            *reinterpret_cast<DWORD *>(lparam) = end;
        // The return value packs both ends into 16 bits each: start 3 and end 7 give 0x00070003.
        // Past 0xFFFF it gives -1, and only the out-pointers hold the true offsets.
        return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELONG(start, end);
    }
    case EM_SETSEL: {
        // The positions are read as signed, so a wparam of 0xFFFFFFFF is -1.
        int start = static_cast<int>(static_cast<LONG>(wparam));
        int end = static_cast<int>(static_cast<LONG>(lparam));
        if (start < 0) { /* -1 takes the selection away */
            e->deselect();
            return 0;
        }
        // A text of 10 characters with EM_SETSEL(12, 4): the start clamps to 10, the ends are
        // swapped, and the selection becomes 4..10, six characters long.
        if (end < 0 || end > len)
            end = len;
        start = start > len ? len : start;
        if (start > end)
            std::swap(start, end);
        e->setSelection(start, end - start);
        return 0;
    }
    case EM_REPLACESEL:
        // Replaces the selection, or inserts at the cursor when nothing is selected.
        e->insert(from_ansi(lparam)); /* replaces the selection; undoable in Qt either way */
        return 0;
    case WM_CLEAR:
        // The check is needed because Qt's del() with no selection would delete the character
        // after the cursor.
        if (e->hasSelectedText())
            e->del();
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
