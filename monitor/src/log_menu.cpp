/* The log list's menu (a right click on the list): copy a row or all rows,
 * save them to a file, show time stamps, the ways of sending, clear. A
 * chosen item comes back to the panel as WM_COMMAND with its id. */
#include "monitor.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

xwidget *log_list() { return g_monitor->controls[ROW_LOG].w; }

/* The log column's text of a row, as shown. */
std::string row_text(int row)
{
    // The zeroed buffer gives "" when the list fills nothing; longer text comes back cut to 2047
    // characters. Sub-item 1 is the log column, since column 0 holds the row number.
    char buf[2048] = "";
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessageA(log_list()->hwnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

/* Every row's text, each ended by eol. */
std::string all_rows(const char *eol)
{
    std::string all;
    // The count is read once, and each row is then fetched by its own message. Copying all rows
    // passes "\r\n" as eol, while saving to a file passes "\n".
    const int n = log_list()->ops->lv_count(log_list());
    for (int i = 0; i < n; i++)
        all += row_text(i) + eol;
    return all;
}

void to_clipboard(const std::string &text)
{
    HWND owner = g_monitor->panel->hwnd;
    // One extra byte is allocated for the terminating nul. A null bytes covers both a failed
    // allocation and a failed lock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char *bytes = block != nullptr ? static_cast<char *>(GlobalLock(block)) : nullptr;
    if (bytes == nullptr) {
        GlobalFree(block);
        log_row("Log", "nothing copied: out of memory");
        return;
    }
    memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        log_row("Log", "nothing copied: the clipboard is in use");
        return;
    }
    // EmptyClipboard drops the previous contents and makes the owner window the clipboard's owner.
    EmptyClipboard();
    // Once SetClipboardData succeeds the clipboard owns the block, so it is freed here only on
    // failure.
    if (SetClipboardData(CF_TEXT, block) == nullptr)
        GlobalFree(block);
    CloseClipboard();
}

/* The row the menu was opened on, else the selected one. */
void copy_row(int clicked)
{
    // A click that hit no row, or a menu opened from the keyboard, leaves clicked at -1.
    // LVM_GETNEXTITEM from -1 then finds the first selected row, or -1 when none is selected, in
    // which case nothing is copied.
    const int row =
        clicked >= 0
            ? clicked
            : static_cast<int>(SendMessageA(log_list()->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row >= 0)
        to_clipboard(row_text(row));
}

void save_rows()
{
    // The buffer carries the suggested name into the dialog and the chosen path back out.
    char path[1024] = "trafview-log.txt";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_monitor->panel->hwnd;
    // The filter is a list of name and pattern pairs, each ending in a nul; the literal's own nul
    // ends the list.
    ofn.lpstrFilter = "Text files\0*.txt\0All files\0*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrDefExt = "txt";
    ofn.lpstrTitle = "Save rows as";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn))
        return;
    const std::string rows = all_rows("\n");
    FILE *f = fopen(path, "w");
    bool written = f != nullptr && fwrite(rows.data(), 1, rows.size(), f) == rows.size();
    // errno is taken before fclose can change it: from fopen when it failed, otherwise from the
    // write.
    const int error = errno;
    if (f != nullptr && fclose(f) != 0)
        written = false;
    // The list's count is taken again here, which on the window thread matches the rows just
    // written.
    const int n = log_list()->ops->lv_count(log_list());
    if (written)
        log_row("Log", std::to_string(n) + " rows saved to " + path);
    else
        log_row("Log", std::string("cannot save the rows to ") + path + ": " + strerror(error));
}

UINT check(bool on) { return MF_STRING | (on ? MF_CHECKED : MF_UNCHECKED); }

} // namespace

void log_menu(MonitorState *m, LPARAM at)
{
    POINT p = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // The row is reset first, so a menu opened from the keyboard copies the selected row.
    m->menu_row = -1;
    if (static_cast<DWORD>(at) == 0xFFFFFFFF) { /* from the keyboard: the list's corner */
        RECT r = {};
        GetWindowRect(log_list()->hwnd, &r);
        p = {r.left + 10, r.top + 10};
    } else { /* the row under the click, whichever column */
        LVHITTESTINFO hit = {};
        hit.pt = p;
        // A sub-item hit test finds the row whichever column was clicked, or gives -1.
        if (ScreenToClient(log_list()->hwnd, &hit.pt))
            m->menu_row =
                static_cast<int>(SendMessageA(log_list()->hwnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    const Choices &c = m->choices;
    // Each ending's id is LOG_MENU_EOL plus its EOL value; CR LF, for example, is 3707 + 3 = 3710.
    HMENU endings = CreatePopupMenu();
    AppendMenuA(endings, check(c.line_ending == EOL_NONE), LOG_MENU_EOL + EOL_NONE, "None");
    AppendMenuA(endings, check(c.line_ending == EOL_CR), LOG_MENU_EOL + EOL_CR, "CR");
    AppendMenuA(endings, check(c.line_ending == EOL_LF), LOG_MENU_EOL + EOL_LF, "LF");
    AppendMenuA(endings, check(c.line_ending == EOL_CRLF), LOG_MENU_EOL + EOL_CRLF, "CR LF");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, LOG_MENU_COPY_ROW, "Copy row");
    AppendMenuA(menu, MF_STRING, LOG_MENU_COPY_ALL, "Copy all rows");
    AppendMenuA(menu, MF_STRING, LOG_MENU_SAVE, "Save rows as...");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, check(c.show_times), LOG_MENU_TIMES, "Show time stamps");
    AppendMenuA(menu, check(c.show_sent), LOG_MENU_SENT, "Show sent data");
    AppendMenuA(menu, check(c.hex_writes), LOG_MENU_HEX_WRITES, "HEX for serial and packet writes");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(endings), "Line ending for serial and socket writes");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, LOG_MENU_CLEAR, "Clear");
    // Without TPM_RETURNCMD the chosen item goes to the panel as WM_COMMAND. DestroyMenu then
    // frees the endings submenu along with the menu.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, m->panel->hwnd, nullptr);
    DestroyMenu(menu);
}

bool log_menu_command(MonitorState *m, UINT id)
{
    Choices &c = m->choices;
    switch (id) {
    case LOG_MENU_COPY_ROW:
        copy_row(m->menu_row);
        return true;
    case LOG_MENU_COPY_ALL:
        to_clipboard(all_rows("\r\n"));
        return true;
    case LOG_MENU_SAVE:
        save_rows();
        return true;
    case LOG_MENU_TIMES:
        // The toggles only flip a choice; show_times affects rows applied from then on.
        c.show_times = !c.show_times;
        return true;
    case LOG_MENU_SENT:
        c.show_sent = !c.show_sent;
        return true;
    case LOG_MENU_HEX_WRITES:
        c.hex_writes = !c.hex_writes;
        return true;
    case LOG_MENU_CLEAR:
        // The panel window's own handler does the clearing.
        SendMessageA(m->panel->hwnd, MON_CLEAR_LOG, 0, 0);
        return true;
    default:
        // Ids outside the endings range return false, so other handlers can take them; for
        // example, 3710 sets line_ending to 3.
        if (id < LOG_MENU_EOL || id >= LOG_MENU_EOL + EOL_COUNT)
            return false;
        c.line_ending = static_cast<int>(id - LOG_MENU_EOL);
        return true;
    }
}
