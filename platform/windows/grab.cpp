/* PlatformGrabWindow on Windows: the window redrawn with its children, its
 * device context copied into a bitmap and written as a PNG file by GDI+.
 * (PrintWindow would leave out what the window procedures paint, as they
 * answer WM_PAINT and not WM_PRINTCLIENT.) */
#include "win32.h"

#include <gdiplus.h>

#include <string>

namespace {

/* GDI+'s PNG encoder */
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

BOOL save_png(HBITMAP bitmap, LPCSTR path)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0)
        return FALSE;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return FALSE;
    Gdiplus::GpBitmap *image = nullptr;
    BOOL saved = FALSE;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok) {
        saved = Gdiplus::DllExports::GdipSaveImageToFile(image, wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
        Gdiplus::DllExports::GdipDisposeImage(image);
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

} // namespace

extern "C" BOOL PlatformGrabWindow(HWND hwnd, LPCSTR png_path)
{
    RECT r;
    if (png_path == nullptr || !GetWindowRect(hwnd, &r) || r.right <= r.left || r.bottom <= r.top)
        return FALSE;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    ReleaseDC(nullptr, screen);
    BOOL ok = FALSE;
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ before = SelectObject(memory, bitmap);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        HDC window = GetWindowDC(hwnd);
        ok = window != nullptr && BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, window, 0, 0, SRCCOPY);
        if (window != nullptr)
            ReleaseDC(hwnd, window);
        SelectObject(memory, before);
        ok = ok && save_png(bitmap, png_path);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (memory != nullptr)
        DeleteDC(memory);
    return ok;
}
