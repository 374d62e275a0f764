/* Dialogs from RT_DIALOG templates in this layer's text format (see
 * win32/user.h): the dialog window class "#32770", modeless and modal
 * dialogs, EndDialog. */
#include "ui_internal.h"

#include <ctype.h>
#include <stdlib.h>

#include <vector>

namespace {

// Holds the values of one CONTROL line: class name, id, position and size, style and text.
struct ControlItem {
    std::string cls;
    long id = 0, x = 0, y = 0, w = 0, h = 0;
    DWORD style = 0;
    std::string text;
};

// Holds the single DIALOG line's values, plus the controls in the order their lines appear.
struct DialogLayout {
    long x = 0, y = 0, w = 0, h = 0;
    DWORD style = 0;
    std::string caption;
    std::vector<ControlItem> controls;
};

/* Splits one line into words and quoted texts; false on an unclosed quote. */
bool tokens(const std::string &line, std::vector<std::string> *out)
{
    size_t i = 0;
    while (i < line.size()) {
        if (isspace(static_cast<unsigned char>(line[i]))) {
            i++;
            continue;
        }
        std::string t;
        if (line[i] == '"') {
            // Inside quotes, a backslash makes the next character literal, so "a\"b" yields a"b.
            // The quote marks themselves are dropped.
            for (i++; i < line.size() && line[i] != '"'; i++) {
                if (line[i] == '\\' && i + 1 < line.size())
                    i++;
                t += line[i];
            }
            // The line ended before a closing quote.
            if (i >= line.size())
                return false;
            i++;
        } else {
            // An unquoted word runs to the next whitespace; a quote inside it stays part of the
            // word.
            while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])))
                t += line[i++];
        }
        out->push_back(t);
    }
    return true;
}

// Base 0 lets strtol read 0x as hex and a leading 0 as octal, so "010" is 8. Empty text and
// trailing characters make it fail.
bool number(const std::string &s, long *out)
{
    char *end = nullptr;
    *out = strtol(s.c_str(), &end, 0);
    return !s.empty() && *end == '\0';
}

bool parse(const BYTE *data, DWORD size, DialogLayout *d)
{
    // The resource data carries no terminator; size bounds the copy.
    std::string text(reinterpret_cast<const char *>(data), size);
    bool have_dialog = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A trailing '\r' from CRLF lines is whitespace to tokens, so such lines parse the same.
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        std::vector<std::string> t;
        if (!tokens(line, &t))
            return false;
        // Blank lines, and lines whose first token starts with '#', are skipped.
        if (t.empty() || t[0][0] == '#')
            continue;
        long style = 0;
        // Exactly one seven-token DIALOG line must come before any CONTROL line. A second DIALOG
        // line, an early CONTROL line or any other line fails the whole parse. Example: DIALOG 0 0
        // 200 100 0x80000000 "Title".
        if (t[0] == "DIALOG" && t.size() == 7 && !have_dialog) {
            if (!number(t[1], &d->x) || !number(t[2], &d->y) || !number(t[3], &d->w) || !number(t[4], &d->h) ||
                !number(t[5], &style))
                return false;
            d->style = static_cast<DWORD>(style);
            d->caption = t[6];
            have_dialog = true;
        } else if (t[0] == "CONTROL" && t.size() == 9 && have_dialog) {
            ControlItem c;
            c.cls = t[1];
            if (!number(t[2], &c.id) || !number(t[3], &c.x) || !number(t[4], &c.y) || !number(t[5], &c.w) ||
                !number(t[6], &c.h) || !number(t[7], &style))
                return false;
            c.style = static_cast<DWORD>(style);
            c.text = t[8];
            d->controls.push_back(c);
        } else {
            return false;
        }
    }
    // Text without a DIALOG line is rejected even when it holds no errors.
    return have_dialog;
}

} // namespace

namespace ui {

LRESULT CALLBACK dialog_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    std::shared_ptr<Window> w = find(hwnd);
    if (w && w->dlgproc != nullptr) {
        // A nonzero return from the dialog procedure counts as handled and is passed back. Zero
        // lets the default handling below run.
        INT_PTR r = w->dlgproc(hwnd, msg, wparam, lparam);
        if (r != 0)
            return r;
    }
    // A WM_CLOSE the procedure left unhandled becomes an IDCANCEL click, so the procedure decides
    // whether to call EndDialog. The window is not destroyed here.
    if (msg == WM_CLOSE) { /* a dialog is closed by its procedure (EndDialog), not here */
        deliver(hwnd, WM_COMMAND, MAKEWPARAM(2 /* IDCANCEL */, BN_CLICKED), 0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

} // namespace ui

extern "C" HWND CreateDialogParamA(HINSTANCE module, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param)
{
    // Only integer resource ids are looked up; named templates fail with ERROR_NOT_SUPPORTED.
    if (!IS_INTRESOURCE(template_name)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    DWORD size = 0;
    const BYTE *data = PlatformFindResource(module, RT_DIALOG, LOWORD(template_name), &size);
    if (data == nullptr)
        return nullptr;
    DialogLayout layout;
    if (!parse(data, size, &layout)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The dialog is created hidden, so its controls exist and WM_INITDIALOG runs before anything
    // is shown.
    HWND dlg = CreateWindowExA(0, "#32770", layout.caption.c_str(), layout.style & ~static_cast<DWORD>(WS_VISIBLE),
                               static_cast<int>(layout.x), static_cast<int>(layout.y), static_cast<int>(layout.w),
                               static_cast<int>(layout.h), parent, nullptr, module, nullptr);
    std::shared_ptr<ui::Window> w = ui::find(dlg);
    if (!w)
        return nullptr;
    // The procedure is attached only after creation, so messages sent during CreateWindowExA get
    // the default handling alone.
    w->dlgproc = proc;
    HWND first = nullptr;
    for (const ControlItem &c : layout.controls) {
        // WS_CHILD is forced on, and the control id travels as the HMENU. A control that fails to
        // create is skipped, so the first successful control becomes WM_INITDIALOG's wparam.
        HWND h = CreateWindowExA(0, c.cls.c_str(), c.text.c_str(), c.style | WS_CHILD, static_cast<int>(c.x),
                                 static_cast<int>(c.y), static_cast<int>(c.w), static_cast<int>(c.h), dlg,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), module, nullptr);
        if (first == nullptr)
            first = h;
    }
    if (proc != nullptr)
        proc(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may destroy the dialog inside WM_INITDIALOG, hence the IsWindow checks before
    // showing and before returning.
    if ((layout.style & WS_VISIBLE) && IsWindow(dlg))
        ShowWindow(dlg, SW_SHOW);
    return IsWindow(dlg) ? dlg : nullptr;
}

extern "C" INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param)
{
    HWND dlg = CreateDialogParamA(module, template_name, parent, proc, param);
    std::shared_ptr<ui::Window> w = ui::find(dlg);
    // Returns -1 when the dialog could not be created.
    if (!w)
        return -1;
    // The parent stays disabled until the loop ends, which makes the dialog modal to it.
    if (parent != nullptr)
        EnableWindow(parent, FALSE);
    // An EndDialog during WM_INITDIALOG leaves the dialog unshown.
    if (!w->dialog_ended)
        ShowWindow(dlg, SW_SHOW);
    bool quit = false;
    int quit_code = 0;
    MSG m;
    // Messages for every window of the thread are dispatched until EndDialog marks the dialog
    // ended or it is destroyed.
    while (!w->dialog_ended && IsWindow(dlg)) {
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        // A WM_QUIT stops the loop. Its code is kept and posted again after cleanup, so the
        // caller's own loop still sees it.
        if (r == 0) {
            quit = true;
            quit_code = static_cast<int>(m.wParam);
            break;
        }
        if (r < 0)
            break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Gives 0 when the dialog was destroyed without EndDialog, or when WM_QUIT ended the loop.
    INT_PTR result = w->dialog_ended && !quit ? w->dialog_result : 0;
    if (parent != nullptr)
        EnableWindow(parent, TRUE);
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    if (quit)
        PostQuitMessage(quit_code);
    return result;
}

extern "C" BOOL EndDialog(HWND dialog, INT_PTR result)
{
    // Only records the result and hides the window; the dialog is not destroyed here.
    // DialogBoxParamA destroys it once its loop sees dialog_ended. Gives FALSE when on_owner falls
    // back to its default.
    return ui::on_owner<BOOL>(dialog, FALSE, [&](ui::Window &w) {
        w.dialog_result = result;
        w.dialog_ended = true;
        if (w.widget)
            w.widget->hide();
        return TRUE;
    });
}
