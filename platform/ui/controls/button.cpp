/* "button": push buttons, check boxes (two and three states) and owner-drawn
 * buttons, which ask their parent to paint them with WM_DRAWITEM. */
#include "../ui_internal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>

namespace {

// Keeps Qt's button behaviour (clicks, the pressed state, focus) but paints nothing itself: each
// paint is handed to the parent window as WM_DRAWITEM.
class OwnerDrawButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The item rectangle is the whole widget with its right and bottom edges exclusive, so an
    // 80x24 button gives rcItem {0, 0, 80, 24}. A button with no parent window is left unpainted.
    // The DC wraps this paint event's painter and is released once the parent returns, so the
    // parent must not keep it.
    void paintEvent(QPaintEvent *) override
    {
        HWND hwnd = ui::hwnd_of(this);
        std::shared_ptr<ui::Window> w = ui::find(hwnd);
        if (!w || w->parent == nullptr)
            return;
        QPainter painter(this);
        HDC dc = ui::make_paint_dc(hwnd, &painter);
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_BUTTON;
        d.CtlID = static_cast<UINT>(w->id);
        d.itemID = static_cast<UINT>(w->id);
        d.itemAction = ODA_DRAWENTIRE;
        // The state flags are combined: pressed gives ODS_SELECTED, keyboard focus gives
        // ODS_FOCUS, and disabled gives ODS_DISABLED.
        d.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
        d.hwndItem = hwnd;
        d.hDC = dc;
        d.rcItem = RECT{0, 0, width(), height()};
        ui::deliver(w->parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        ui::release_paint_dc(dc);
    }
};

// Covers the manual and automatic forms of the two-state and three-state boxes. make_button turns
// every other type except BS_OWNERDRAW into a push button.
bool is_check_box(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

} // namespace

namespace ui {

QWidget *make_button(DWORD style, QWidget *parent)
{
    DWORD type = style & BS_TYPEMASK;
    QAbstractButton *b;
    if (is_check_box(type)) {
        auto *c = new QCheckBox(parent);
        // Only the two 3STATE types get a third, indeterminate state.
        c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        b = c;
    } else if (type == BS_OWNERDRAW) {
        b = new OwnerDrawButton(parent);
    } else {
        b = new QPushButton(parent);
    }
    // Every kind of button reports BN_CLICKED to its parent. Changing the check state with
    // BM_SETCHECK does not emit clicked, so it sends nothing.
    QObject::connect(b, &QAbstractButton::clicked, b, [b] { notify_parent(hwnd_of(b), BN_CLICKED); });
    return b;
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto *b = control_widget<QAbstractButton>(hwnd);
    if (b == nullptr)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    auto *check = qobject_cast<QCheckBox *>(b);
    LRESULT text_result;
    // Text messages go to the shared helper before the button messages are looked at.
    if (widget_text_message(b, msg, wparam, lparam, &text_result))
        return text_result;
    switch (msg) {
    case BM_GETCHECK:
        // Push buttons and owner-drawn buttons always report unchecked.
        if (check == nullptr)
            return BST_UNCHECKED;
        switch (check->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    case BM_SETCHECK:
        // BST_INDETERMINATE on a two-state box checks it. Any value other than BST_CHECKED or
        // BST_INDETERMINATE clears the box, and other kinds of button ignore the message.
        if (check != nullptr)
            check->setCheckState(wparam == BST_CHECKED ? Qt::Checked
                                 : wparam == BST_INDETERMINATE
                                     ? (check->isTristate() ? Qt::PartiallyChecked : Qt::Checked)
                                     : Qt::Unchecked);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
