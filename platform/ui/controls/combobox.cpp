/* "combobox": the drop-down list. When the user picks an item the list
 * tells the combo box (WM_COMMAND with LBN_SELCHANGE in the high word, to the
 * combo box's procedure chain) and the combo box tells its parent
 * (CBN_SELCHANGE). Indexes out of range give CB_ERR. */
#include "../ui_internal.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionComplex>

namespace {

/* Windows' room for a drop-down list's text: a 2-pixel frame, the arrow
 * button as wide as a scroll bar (17 pixels) and 3 pixels before the text.
 * Qt's own styles take about twice as much, which clipped "BYTE" in the
 * 50-pixel boxes programs lay out for Windows. */
class WindowsComboMetrics : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *option, SubControl sc,
                         const QWidget *widget) const override
    {
        if (cc != CC_ComboBox || (sc != SC_ComboBoxArrow && sc != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(cc, option, sc, widget);
        const QRect r = option->rect;
        const int frame = 2, arrow = 17, before_text = 3;
        if (sc == SC_ComboBoxArrow)
            return QRect(r.right() - frame - arrow + 1, r.top() + frame, arrow, r.height() - 2 * frame);
        return QRect(r.left() + before_text, r.top() + frame, r.width() - before_text - frame - arrow,
                     r.height() - 2 * frame);
    }
};

QStyle *combo_style()
{
    static QStyle *style = new WindowsComboMetrics; /* lives as long as the process, as Qt's own styles */
    return style;
}

bool valid(const QComboBox *c, WPARAM i) { return i < static_cast<WPARAM>(c->count()); }

/* CBS_OWNERDRAWFIXED: each item of the list is painted by the box's parent
 * (WM_DRAWITEM, ODT_COMBOBOX) on the painter of the list, in its font. */
class OwnerDrawItems : public QStyledItemDelegate {
public:
    explicit OwnerDrawItems(QComboBox *box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        HWND hwnd = ui::hwnd_of(box_);
        std::shared_ptr<ui::Window> w = ui::find(hwnd);
        if (!w || w->parent == nullptr)
            return;
        painter->save();
        painter->setFont(option.font);
        HDC dc = ui::make_paint_dc(hwnd, painter);
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_COMBOBOX;
        d.CtlID = static_cast<UINT>(w->id);
        d.itemID = static_cast<UINT>(index.row());
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        d.hwndItem = hwnd;
        d.hDC = dc;
        d.rcItem = RECT{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
        ui::deliver(w->parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        ui::release_paint_dc(dc);
        painter->restore();
    }

private:
    QComboBox *box_;
};

/* Adding to an empty box selects nothing, unlike Qt's own default. */
int insert(QComboBox *c, int index, LPARAM text)
{
    int before = c->currentIndex();
    c->insertItem(index, ui::from_ansi(text));
    if (before < 0)
        c->setCurrentIndex(-1);
    return index;
}

} // namespace

namespace ui {

QWidget *make_combobox(DWORD style, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setStyle(combo_style());
    c->setEditable((style & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
    if (style & CBS_OWNERDRAWFIXED)
        c->setItemDelegate(new OwnerDrawItems(c));
    QObject::connect(c, &QComboBox::activated, c, [c](int) {
        HWND hwnd = hwnd_of(c);
        deliver(hwnd, WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), 0);
    });
    return c;
}

LRESULT CALLBACK combobox_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto *c = control_widget<QComboBox>(hwnd);
    if (c == nullptr)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    /* Only an editable box takes a text; a drop-down list refuses it. */
    auto set = [c](const QString &t) {
        if (!c->isEditable())
            return static_cast<LRESULT>(CB_ERR);
        c->setEditText(t);
        return static_cast<LRESULT>(TRUE);
    };
    LRESULT text_result;
    if (text_message(
            msg, wparam, lparam, [c] { return c->currentText(); }, set, &text_result))
        return text_result;
    switch (msg) {
    case CB_ADDSTRING:
        return insert(c, c->count(), lparam);
    case CB_INSERTSTRING: {
        int at = static_cast<int>(static_cast<LONG>(wparam));
        if (at < 0)
            at = c->count();
        else if (at > c->count())
            return CB_ERR;
        return insert(c, at, lparam);
    }
    case CB_DELETESTRING:
        if (!valid(c, wparam))
            return CB_ERR;
        c->removeItem(static_cast<int>(wparam));
        return c->count();
    case CB_SETDROPPEDWIDTH: /* the list's least width; the box keeps its own */
        c->view()->setMinimumWidth(static_cast<int>(wparam));
        return static_cast<LRESULT>(wparam);
    case CB_RESETCONTENT:
        c->clear();
        return TRUE;
    case CB_GETCOUNT:
        return c->count();
    case CB_GETCURSEL:
        return c->currentIndex();
    case CB_SETCURSEL:
        if (!valid(c, wparam)) {
            c->setCurrentIndex(-1);
            return CB_ERR;
        }
        c->setCurrentIndex(static_cast<int>(wparam));
        return static_cast<LRESULT>(wparam);
    case CB_GETLBTEXT: {
        if (!valid(c, wparam) || lparam == 0)
            return CB_ERR;
        std::string s = to_ansi(c->itemText(static_cast<int>(wparam)));
        return copy_text(s, s.size() + 1, lparam);
    }
    case CB_GETLBTEXTLEN:
        return valid(c, wparam) ? c->itemText(static_cast<int>(wparam)).size() : CB_ERR;
    case WM_COMMAND:
        if (HIWORD(wparam) == LBN_SELCHANGE)
            notify_parent(hwnd, CBN_SELCHANGE);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
