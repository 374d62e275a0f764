/* "SysListView32" in report view: rows of text in columns, with the
 * extended styles grid lines and full-row select. */
#include "../ui_internal.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

// The extended style is kept as a dynamic property on the table. If it has never been set, it
// reads back as 0.
const char *const exstyle_property = "platform_lv_exstyle";

DWORD exstyle_of(const QTableWidget *t) { return t->property(exstyle_property).toUInt(); }

// Only grid lines and full-row select change the widget. Any other bits are stored so that
// LVM_GETEXTENDEDLISTVIEWSTYLE can return them.
void apply_exstyle(QTableWidget *t, DWORD ex)
{
    t->setProperty(exstyle_property, static_cast<uint>(ex));
    t->setShowGrid((ex & LVS_EX_GRIDLINES) != 0);
    t->setSelectionBehavior((ex & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                        : QAbstractItemView::SelectItems);
}

// item() is null for a cell that was never written, so the cell is created on first use and the
// table takes ownership of it.
QTableWidgetItem *cell(QTableWidget *t, int row, int col)
{
    QTableWidgetItem *it = t->item(row, col);
    if (it == nullptr) {
        it = new QTableWidgetItem;
        t->setItem(row, col, it);
    }
    return it;
}

// Selection acts on the whole row through the Rows flag. In single-selection mode, selecting a row
// first clears every other row. Focus can be set here but never cleared, and NoUpdate moves the
// current index without touching the selection.
void set_state(QTableWidget *t, int row, UINT state, UINT mask)
{
    QItemSelectionModel *sel = t->selectionModel();
    QModelIndex index = t->model()->index(row, 0);
    if (mask & LVIS_SELECTED) {
        QItemSelectionModel::SelectionFlags f =
            (state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        if (t->selectionMode() == QAbstractItemView::SingleSelection && (state & LVIS_SELECTED))
            f = QItemSelectionModel::ClearAndSelect;
        sel->select(index, f | QItemSelectionModel::Rows);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// A row counts as selected if the whole row is selected or only its first cell is, which is what
// happens in item selection mode. A row has focus when it holds the current index. The result is
// limited to the bits in the mask.
UINT get_state(QTableWidget *t, int row, UINT mask)
{
    UINT s = 0;
    if (t->selectionModel()->isRowSelected(row, QModelIndex()) ||
        t->selectionModel()->isSelected(t->model()->index(row, 0)))
        s |= LVIS_SELECTED;
    if (t->selectionModel()->currentIndex().row() == row)
        s |= LVIS_FOCUSED;
    return s & mask;
}

} // namespace

namespace ui {

// Rows are 18 pixels high and can't be edited. A new list starts with extended style 0: no grid
// and selection by cell.
QWidget *make_listview(DWORD style, QWidget *parent)
{
    auto *t = new QTableWidget(0, 0, parent);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(18);
    t->horizontalHeader()->setVisible(!(style & LVS_NOCOLUMNHEADER));
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setHighlightSections(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    t->setWordWrap(false);
    t->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    apply_exstyle(t, 0);
    return t;
}

LRESULT CALLBACK listview_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto *t = control_widget<QTableWidget>(hwnd);
    if (t == nullptr)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    // wparam is read as signed, so a wparam of -1 stays -1 for the messages that take an index or
    // a column there.
    const int rows = t->rowCount();
    const int row = static_cast<int>(static_cast<LONG>(wparam));
    switch (msg) {
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = exstyle_of(t);
        // A mask of 0 means every bit. For example, old 0x1, wparam 0 and lparam 0x20 give the new
        // style 0x20, and 0x1 is returned.
        DWORD mask = wparam == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(wparam);
        apply_exstyle(t, (old & ~mask) | (static_cast<DWORD>(lparam) & mask));
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return exstyle_of(t);
    case LVM_INSERTCOLUMNA: {
        const LVCOLUMNA *c = reinterpret_cast<const LVCOLUMNA *>(lparam);
        if (c == nullptr)
            return -1;
        // The column index is clamped to 0..columnCount. Inserting at 5 into two columns appends
        // at 2, and 2 is returned.
        int at = row < 0 ? 0 : row > t->columnCount() ? t->columnCount() : row;
        t->insertColumn(at);
        auto *head =
            new QTableWidgetItem((c->mask & LVCF_TEXT) ? from_ansi(reinterpret_cast<LPARAM>(c->pszText)) : QString());
        t->setHorizontalHeaderItem(at, head);
        if (c->mask & LVCF_WIDTH)
            t->setColumnWidth(at, c->cx);
        return at;
    }
    case LVM_GETCOLUMNWIDTH:
        return row >= 0 && row < t->columnCount() ? t->columnWidth(row) : 0;
    case LVM_GETITEMCOUNT:
        return rows;
    case LVM_INSERTITEMA: {
        const LVITEMA *it = reinterpret_cast<const LVITEMA *>(lparam);
        if (it == nullptr || it->iSubItem != 0)
            return -1;
        // Rows clamp the same way, and inserting a subitem is refused. Text is stored only if a
        // column exists to hold it.
        int at = it->iItem < 0 ? 0 : it->iItem > rows ? rows : it->iItem;
        t->insertRow(at);
        if ((it->mask & LVIF_TEXT) && t->columnCount() > 0)
            cell(t, at, 0)->setText(from_ansi(reinterpret_cast<LPARAM>(it->pszText)));
        if (it->mask & LVIF_STATE)
            set_state(t, at, it->state, it->stateMask);
        return at;
    }
    case LVM_SETITEMA: {
        const LVITEMA *it = reinterpret_cast<const LVITEMA *>(lparam);
        // Unlike insertion, setting an item needs an existing row and column and does not clamp.
        if (it == nullptr || it->iItem < 0 || it->iItem >= rows || it->iSubItem < 0 || it->iSubItem >= t->columnCount())
            return FALSE;
        if (it->mask & LVIF_TEXT)
            cell(t, it->iItem, it->iSubItem)->setText(from_ansi(reinterpret_cast<LPARAM>(it->pszText)));
        if (it->mask & LVIF_STATE)
            set_state(t, it->iItem, it->state, it->stateMask);
        return TRUE;
    }
    case LVM_GETITEMTEXTA: {
        LVITEMA *it = reinterpret_cast<LVITEMA *>(lparam);
        // Returns 0 when the row, column or buffer size is invalid. A cell never written copies as
        // an empty string.
        if (it == nullptr || row < 0 || row >= rows || it->iSubItem < 0 || it->iSubItem >= t->columnCount() ||
            it->cchTextMax <= 0)
            return 0;
        QTableWidgetItem *c = t->item(row, it->iSubItem);
        return copy_text(c ? to_ansi(c->text()) : std::string(), static_cast<WPARAM>(it->cchTextMax),
                         reinterpret_cast<LPARAM>(it->pszText));
    }
    case LVM_SETITEMSTATE: {
        const LVITEMA *it = reinterpret_cast<const LVITEMA *>(lparam);
        if (it == nullptr || row >= rows)
            return FALSE;
        // A row of -1 means every item, and only selection is considered then. Clearing selection
        // empties it. Selecting all happens only in multi-select mode, and focus is ignored.
        if (row >= 0) {
            set_state(t, row, it->state, it->stateMask);
        } else if (!(it->stateMask & LVIS_SELECTED) || !(it->state & LVIS_SELECTED)) {
            if (it->stateMask & LVIS_SELECTED)
                t->clearSelection();
        } else if (t->selectionMode() != QAbstractItemView::SingleSelection) {
            t->selectAll();
        }
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return row >= 0 && row < rows ? get_state(t, row, static_cast<UINT>(lparam)) : 0;
    case LVM_GETNEXTITEM: {
        // The search starts after the given row, or at row 0 for -1. With LVNI_SELECTED it looks
        // at selected rows only, and it ignores other flags. -1 means no match.
        for (int r = row < 0 ? 0 : row + 1; r < rows; r++)
            if (!(lparam & LVNI_SELECTED) || get_state(t, r, LVIS_SELECTED))
                return r;
        return -1;
    }
    case LVM_SUBITEMHITTEST: {
        auto *info = reinterpret_cast<LVHITTESTINFO *>(lparam);
        if (info == nullptr)
            return -1;
        // The point is in the control's coordinates. It is mapped into the viewport, below the
        // header, before the hit test.
        const QModelIndex at = t->indexAt(t->viewport()->mapFrom(t, QPoint(info->pt.x, info->pt.y)));
        info->iItem = at.isValid() ? at.row() : -1;
        info->iSubItem = at.isValid() ? at.column() : -1;
        info->flags = at.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        if (row < 0 || row >= rows)
            return FALSE;
        t->scrollTo(t->model()->index(row, 0), QAbstractItemView::EnsureVisible);
        return TRUE;
    case LVM_GETTOPINDEX:
        // The top index is the row at the top of the viewport. rowAt gives -1 when no row is
        // there, and that is reported as 0.
        return rows == 0 ? 0 : t->rowAt(0) < 0 ? 0 : t->rowAt(0);
    case LVM_DELETEITEM:
        if (row < 0 || row >= rows)
            return FALSE;
        t->removeRow(row);
        return TRUE;
    case LVM_DELETEALLITEMS:
        // Removes all rows, but the columns and their headers stay.
        t->setRowCount(0);
        return TRUE;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
