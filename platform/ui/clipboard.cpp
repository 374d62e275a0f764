/* The clipboard, for text: Qt's clipboard behind OpenClipboard and the CF_TEXT
 * calls. One window holds it open at a time; the block GetClipboardData
 * hands out is the clipboard's and is freed when it closes. */
#include "ui_internal.h"

#include <QClipboard>
#include <QGuiApplication>

#include <string.h>

#include <mutex>

namespace {

std::mutex clip_lock; /* guards the three below */
bool is_open = false;
DWORD opener = 0;         /* the thread that opened it */
HGLOBAL handed = nullptr; /* GetClipboardData's block, freed at close */

/* Runs f on the GUI thread (Qt's clipboard lives there). */
template <typename F> void on_gui(F f)
{
    if (ui::on_gui_thread() || ui::gui_thread() == 0) {
        f();
        return;
    }
    plat_call_on_thread(
        ui::gui_thread(), [](void *p) { (*static_cast<F *>(p))(); }, &f);
}

bool held_by_caller()
{
    if (is_open && opener == GetCurrentThreadId())
        return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

} // namespace

extern "C" BOOL OpenClipboard(HWND)
{
    std::lock_guard<std::mutex> g(clip_lock);
    if (is_open && opener != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    is_open = true;
    opener = GetCurrentThreadId();
    return TRUE;
}

extern "C" BOOL CloseClipboard(void)
{
    std::lock_guard<std::mutex> g(clip_lock);
    if (!held_by_caller())
        return FALSE;
    is_open = false;
    GlobalFree(handed);
    handed = nullptr;
    return TRUE;
}

extern "C" BOOL EmptyClipboard(void)
{
    std::lock_guard<std::mutex> g(clip_lock);
    if (!held_by_caller() || !ui::ensure_app())
        return FALSE;
    on_gui([] { QGuiApplication::clipboard()->clear(); });
    return TRUE;
}

extern "C" HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    std::lock_guard<std::mutex> g(clip_lock);
    if (!held_by_caller() || !ui::ensure_app())
        return nullptr;
    const char *text = memory != nullptr ? static_cast<const char *>(GlobalLock(memory)) : nullptr;
    if (format != CF_TEXT || text == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const QString copy = QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, GlobalSize(memory))));
    GlobalUnlock(memory);
    GlobalFree(memory); /* the system's from now on: nothing else may use it */
    on_gui([&] { QGuiApplication::clipboard()->setText(copy); });
    return memory;
}

extern "C" HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> g(clip_lock);
    if (!held_by_caller() || !ui::ensure_app())
        return nullptr;
    if (format != CF_TEXT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string text;
    on_gui([&] { text = ui::to_ansi(QGuiApplication::clipboard()->text()); });
    if (text.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block == nullptr)
        return nullptr;
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    GlobalFree(handed);
    handed = block;
    return block;
}
