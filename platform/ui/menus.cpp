/* Popup menus: a table of menus built by AppendMenuA, shown as a QMenu by
 * TrackPopupMenu. Menus are only data until shown, so they may be built on
 * any thread (the table is guarded by its lock); showing runs on the owner
 * window's thread. */
#include "ui_internal.h"

#include <QMenu>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// One menu entry, with its flags as given to AppendMenuA; separators keep an empty text.
struct Item {
    UINT flags;
    UINT_PTR id; /* the command, or the submenu for MF_POPUP */
    std::string text;
};

std::mutex menus_lock; /* guards menus() */
std::unordered_map<HMENU, std::vector<Item>> &menus()
{
    // Allocated once and never deleted, so the table stays usable from code that runs during
    // program exit.
    static auto *m = new std::unordered_map<HMENU, std::vector<Item>>;
    return *m;
}

/* Under the lock: the item by position or command (searching submenus). */
Item *find_item(HMENU menu, UINT item, UINT flags)
{
    // An unknown menu, including a submenu that was already destroyed, gives null.
    auto it = menus().find(menu);
    if (it == menus().end())
        return nullptr;
    std::vector<Item> &items = it->second;
    // By position, only this menu is searched; by command, the search is depth-first, so a command
    // inside an earlier submenu is found before a later item of this menu.
    if (flags & MF_BYPOSITION)
        return item < items.size() ? &items[item] : nullptr;
    for (Item &i : items) {
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item)
            return &i;
        if (i.flags & MF_POPUP) {
            Item *found = find_item(reinterpret_cast<HMENU>(i.id), item, flags);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

/* Under the lock: the QMenu's actions, each carrying its command. */
void build(QMenu *q, HMENU menu)
{
    auto it = menus().find(menu);
    if (it == menus().end())
        return;
    for (const Item &i : it->second) {
        if (i.flags & MF_SEPARATOR) {
            q->addSeparator();
            continue;
        }
        // A literal '&' is doubled so that Qt shows it instead of taking it as a shortcut marker.
        const QString text = QString::fromLatin1(i.text.c_str()).replace('&', "&&");
        QAction *a;
        if (i.flags & MF_POPUP) {
            QMenu *sub = q->addMenu(text);
            build(sub, reinterpret_cast<HMENU>(i.id));
            a = sub->menuAction();
        } else {
            a = q->addAction(text);
            // Only command items carry data; submenu and separator actions carry none, and
            // TrackPopupMenu turns that into 0.
            a->setData(QVariant::fromValue(static_cast<qulonglong>(i.id)));
            a->setCheckable((i.flags & MF_CHECKED) != 0);
            a->setChecked((i.flags & MF_CHECKED) != 0);
        }
        a->setEnabled((i.flags & (MF_GRAYED | MF_DISABLED)) == 0);
    }
}

void destroy_tree(HMENU menu)
{
    auto it = menus().find(menu);
    if (it == menus().end())
        return;
    // The items are moved out before erase invalidates the iterator; a submenu reached a second
    // time is skipped because it is already gone.
    std::vector<Item> items = std::move(it->second);
    menus().erase(it);
    for (const Item &i : items)
        if (i.flags & MF_POPUP)
            destroy_tree(reinterpret_cast<HMENU>(i.id));
}

} // namespace

extern "C" HMENU CreatePopupMenu(void)
{
    HMENU m = reinterpret_cast<HMENU>(plat_new_handle());
    std::lock_guard<std::mutex> g(menus_lock);
    // operator[] inserts an empty item list under the new handle.
    menus()[m];
    return m;
}

extern "C" BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    std::lock_guard<std::mutex> g(menus_lock);
    auto it = menus().find(menu);
    // A popup item must name a menu that already exists in the table.
    const bool bad_sub = (flags & MF_POPUP) && menus().count(reinterpret_cast<HMENU>(id)) == 0;
    if (it == menus().end() || bad_sub || (!(flags & MF_SEPARATOR) && text == nullptr)) {
        SetLastError(it == menus().end() || bad_sub ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    it->second.push_back({flags, id, (flags & MF_SEPARATOR) ? "" : text});
    return TRUE;
}

extern "C" DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard<std::mutex> g(menus_lock);
    // The check argument also carries MF_BYPOSITION, which decides how item is read.
    Item *i = find_item(menu, item, check);
    if (i == nullptr)
        return static_cast<DWORD>(-1);
    // Returns the previous MF_CHECKED bit, or -1 when no item matches.
    const DWORD before = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return before;
}

extern "C" int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> g(menus_lock);
    auto it = menus().find(menu);
    if (it == menus().end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(it->second.size());
}

extern "C" BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> g(menus_lock);
    if (menus().count(menu) == 0) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Submenus appended to this menu are destroyed with it.
    destroy_tree(menu);
    return TRUE;
}

extern "C" BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT *)
{
    {
        // The lock is released before on_owner and taken again only while the menu is built, so it
        // is not held while exec runs the menu's own event loop.
        std::lock_guard<std::mutex> g(menus_lock);
        if (menus().count(menu) == 0) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
    }
    // on_owner returns -1 when the owner window is gone or the call to its thread fails.
    const UINT_PTR chosen = ui::on_owner(owner, static_cast<UINT_PTR>(-1), [&](ui::Window &w) -> UINT_PTR {
        QMenu q(w.widget.data());
        {
            std::lock_guard<std::mutex> g(menus_lock);
            build(&q, menu);
        }
        QAction *a = q.exec(QPoint(x, y));
        return a != nullptr && a->data().isValid() ? static_cast<UINT_PTR>(a->data().value<qulonglong>()) : 0;
    });
    if (chosen == static_cast<UINT_PTR>(-1))
        return FALSE;
    // With TPM_RETURNCMD, the chosen command is the result, and 0 when the menu was dismissed.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen != 0 && !(flags & TPM_NONOTIFY))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}
