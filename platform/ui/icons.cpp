/* Icons: .ico files carried as RT_GROUP_ICON resources, decoded into
 * images (uncompressed 1, 4, 8, 24 and 32 bits per pixel with their AND
 * mask, or PNG entries). */
#include "gdi_objects.h"

#include <QPainter>

#include <string.h>

namespace {

// Little-endian reads that do not depend on the host's byte order, as .ico and BMP headers store
// their fields.
uint16_t u16(const BYTE *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

/* One icon image: a BITMAPINFOHEADER of twice the height, palette, colour
 * rows and mask rows, both bottom-up. */
QImage decode_dib(const BYTE *p, uint32_t size)
{
    // 40 is the size of a BITMAPINFOHEADER; the header's own size field may be larger, and the
    // palette then starts after it.
    if (size < 40 || u32(p) < 40)
        return QImage();
    const int w = static_cast<int>(u32(p + 4));
    // The stored height covers both the colour rows and the mask rows, so the image is half of it:
    // a 32x32 entry stores 64.
    const int h = static_cast<int>(u32(p + 8)) / 2;
    const int bpp = u16(p + 14);
    // Offset 16 is the compression field: only uncompressed (zero) entries are decoded, and each
    // side is limited to 256.
    if (w <= 0 || h <= 0 || w > 256 || h > 256 || u32(p + 16) != 0)
        return QImage();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return QImage();
    // A zero colours-used count means the full palette of 1 << bpp entries: 16 for 4 bits, 256 for
    // 8.
    uint32_t colors = bpp <= 8 ? (u32(p + 32) ? u32(p + 32) : 1u << bpp) : 0;
    if (colors > 256)
        return QImage();
    const uint32_t header = u32(p);
    const uint32_t palette = header;
    const uint32_t xor_at = palette + colors * 4;
    // Rows are padded to whole 32-bit words: for w = 13 at 4 bits, 52 bits round up to 64, so 8
    // bytes; the 1-bit mask row of the same width takes 4.
    const uint32_t xor_stride = ((static_cast<uint32_t>(w) * bpp + 31) / 32) * 4;
    const uint32_t and_at = xor_at + xor_stride * static_cast<uint32_t>(h);
    const uint32_t and_stride = ((static_cast<uint32_t>(w) + 31) / 32) * 4;
    // A missing or short mask is tolerated and then makes nothing transparent; only colour data
    // running past size rejects the entry.
    const bool has_mask = and_at + and_stride * static_cast<uint32_t>(h) <= size;
    if (and_at > size)
        return QImage();
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; y++) {
        // Row h - 1 - y is read because both blocks are stored bottom-up, while QImage row 0 is
        // the top.
        const BYTE *row = p + xor_at + xor_stride * static_cast<uint32_t>(h - 1 - y);
        const BYTE *mrow = p + and_at + and_stride * static_cast<uint32_t>(h - 1 - y);
        for (int x = 0; x < w; x++) {
            uint32_t b = 0, g = 0, r = 0, a = 255;
            if (bpp <= 8) {
                unsigned bitpos = static_cast<unsigned>(x * bpp);
                // Pixels sit from the high bits down: at 4 bits, x = 3 gives bit position 12, byte
                // 1 and shift 8 - 4 - 4 = 0, so the low nibble.
                unsigned idx = (row[bitpos / 8] >> (8 - bpp - bitpos % 8)) & ((1u << bpp) - 1);
                // An index past the palette leaves the pixel black instead of reading beyond the
                // palette.
                if (idx < colors) {
                    const BYTE *c = p + palette + idx * 4;
                    b = c[0], g = c[1], r = c[2];
                }
            } else {
                const BYTE *c = row + x * (bpp / 8);
                b = c[0], g = c[1], r = c[2];
                if (bpp == 32)
                    a = c[3];
            }
            // A set mask bit makes the pixel transparent; 32-bit entries keep their own alpha byte
            // and ignore the mask.
            if (bpp != 32 && has_mask && (mrow[x / 8] >> (7 - x % 8) & 1))
                a = 0;
            img.setPixel(x, y,
                         qRgba(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(a)));
        }
    }
    return img;
}

/* The entry closest in size to cx x cy, scaled to it. */
QImage decode_ico(const BYTE *data, DWORD size, int cx, int cy)
{
    // The ICONDIR header: a reserved zero word, type 1 for icons, then the entry count.
    if (size < 6 || u16(data) != 0 || u16(data + 2) != 1)
        return QImage();
    const int count = u16(data + 4);
    QImage best;
    int best_diff = 1 << 30;
    for (int i = 0; i < count; i++) {
        // Entries are 16 bytes each after the 6-byte header; bytes 8 and 12 of an entry hold the
        // image's length and its offset from data.
        const BYTE *e = data + 6 + 16 * i;
        // A count larger than the data is cut short at the first entry that does not fit.
        if (6 + 16 * static_cast<DWORD>(i + 1) > size)
            break;
        uint32_t len = u32(e + 8), off = u32(e + 12);
        // Written as len > size - off so that off + len cannot wrap around.
        if (off >= size || len > size - off)
            continue;
        // An entry that begins with the PNG signature goes to Qt's PNG reader; any other entry is
        // read as a bottom-up DIB.
        QImage img = len >= 8 && memcmp(data + off, "\x89PNG", 4) == 0
                         ? QImage::fromData(data + off, static_cast<int>(len), "PNG")
                         : decode_dib(data + off, len);
        if (img.isNull())
            continue;
        // On a tie the earlier entry is kept: asked for 24x24 with 16x16 then 32x32, both differ
        // by 16, so the 16x16 one is chosen and scaled up.
        int diff = abs(img.width() - cx) + abs(img.height() - cy);
        if (diff < best_diff) {
            best = img;
            best_diff = diff;
        }
    }
    if (!best.isNull() && (best.width() != cx || best.height() != cy))
        best = best.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return best.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

namespace ui {

QImage icon_image(HICON icon)
{
    GdiObject o(GdiObject::Icon);
    return gdi_get(icon, &o) && o.kind == GdiObject::Icon ? o.image : QImage();
}

} // namespace ui

using ui::GdiObject;

extern "C" HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    (void)flags;
    if (type != IMAGE_ICON || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    DWORD size = 0;
    const BYTE *data = PlatformFindResource(module, RT_GROUP_ICON, LOWORD(name), &size);
    if (data == nullptr)
        return nullptr;
    // A zero or negative size asks for 16 pixels on that side, so LoadIconA always gets 16x16.
    QImage img = decode_ico(data, size, cx > 0 ? cx : 16, cy > 0 ? cy : 16);
    if (img.isNull()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    GdiObject o(GdiObject::Icon);
    o.image = img;
    return ui::gdi_insert(o);
}

extern "C" HICON LoadIconA(HINSTANCE module, LPCSTR name)
{
    return static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

extern "C" BOOL DestroyIcon(HICON icon)
{
    GdiObject o(GdiObject::Icon);
    // Stock icons cannot be destroyed and are refused as invalid handles.
    if (!ui::gdi_get(icon, &o) || o.kind != GdiObject::Icon || o.stock) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return ui::gdi_erase(icon) ? TRUE : FALSE;
}

extern "C" BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    QImage img = ui::icon_image(icon);
    if (img.isNull() || info == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Each call inserts two new bitmaps into the GDI table: a colour bitmap without alpha and a
    // mask made from the icon's alpha.
    GdiObject color(GdiObject::Bitmap);
    color.image = img.convertToFormat(QImage::Format_RGB32);
    GdiObject mask(GdiObject::Bitmap);
    mask.image = img.createAlphaMask();
    info->fIcon = TRUE;
    info->xHotspot = static_cast<DWORD>(img.width() / 2);
    info->yHotspot = static_cast<DWORD>(img.height() / 2);
    info->hbmColor = static_cast<HBITMAP>(ui::gdi_insert(color));
    info->hbmMask = static_cast<HBITMAP>(ui::gdi_insert(mask));
    return TRUE;
}

extern "C" BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker_free, UINT flags)
{
    (void)step;
    (void)flicker_free;
    QImage img = ui::icon_image(icon);
    if (img.isNull()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    QPainter *p = ui::dc_painter(dc);
    // A DC without a painter (a window DC from GetDC) draws nothing now; if it is a real DC, the
    // window is repainted later on its own thread and the call still succeeds.
    if (p == nullptr) {
        GdiObject o(GdiObject::Dc);
        if (!ui::gdi_get(dc, &o) || o.kind != GdiObject::Dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ui::dc_repaint_later(dc);
        return TRUE;
    }
    // With no DI_NORMAL bit set nothing is drawn, yet the call succeeds.
    if ((flags & DI_NORMAL) == 0)
        return TRUE;
    // A zero or negative cx or cy uses the icon's own width or height.
    QRect target(x, y, cx > 0 ? cx : img.width(), cy > 0 ? cy : img.height());
    p->drawImage(target, img);
    return TRUE;
}
