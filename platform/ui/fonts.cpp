/* Fonts: CreateFontA, the stock fonts and what WM_SETFONT shows. The GUI
 * font takes the room the dialog font takes on Windows at 96 dots an inch
 * (11 pixels of a narrow face): DejaVu Sans runs wider, so 10 of its pixels,
 * and the texts of small controls fit as they do on Windows. */
#include "gdi_objects.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <mutex>

namespace {

const char *const kFixedFamily = "DejaVu Sans Mono"; /* installed with the build's packages */

/* A fixed-pitch face asked for by name gets one even where that face is
 * missing: fontconfig may offer a proportional one in its place. */
void make_fixed(QFont *f)
{
    if (QGuiApplication::instance() == nullptr || QFontInfo(*f).fixedPitch())
        return;
    f->setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    if (!QFontInfo(*f).fixedPitch())
        f->setFamily(kFixedFamily);
}

} // namespace

extern "C" HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD strike_out,
                             DWORD, DWORD, DWORD, DWORD, DWORD pitch_and_family, LPCSTR face)
{
    ui::GdiObject o(ui::GdiObject::Font);
    QFont &f = o.font;
    if (face != nullptr && face[0] != '\0')
        f.setFamily(QString::fromLatin1(face));
    const bool fixed = (pitch_and_family & 0x03) == FIXED_PITCH || (pitch_and_family & 0xF0) == FF_MODERN;
    if (fixed) {
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
    }
    if (height != 0)
        f.setPixelSize(height < 0 ? -height : height * 4 / 5); /* a cell holds about a fifth of leading */
    if (fixed)
        make_fixed(&f);
    if (weight != FW_DONTCARE)
        f.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(italic != 0);
    f.setUnderline(underline != 0);
    f.setStrikeOut(strike_out != 0);
    return static_cast<HFONT>(ui::gdi_insert(o));
}

namespace ui {

bool font_of(HFONT h, QFont *out)
{
    GdiObject o(GdiObject::Font);
    if (h == nullptr || !gdi_get(h, &o) || o.kind != GdiObject::Font)
        return false;
    *out = o.font;
    return true;
}

HGDIOBJ stock_font(int which)
{
    static HGDIOBJ gui = nullptr, fixed = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        GdiObject g(GdiObject::Font);
        g.stock = true;
        g.font.setFamily("DejaVu Sans");
        g.font.setStyleHint(QFont::SansSerif);
        g.font.setPixelSize(10);
        gui = gdi_insert(g);
        GdiObject f(GdiObject::Font);
        f.stock = true;
        f.font.setFamily(kFixedFamily);
        f.font.setStyleHint(QFont::TypeWriter);
        f.font.setFixedPitch(true);
        f.font.setPixelSize(12);
        fixed = gdi_insert(f);
    });
    return which == DEFAULT_GUI_FONT ? gui : fixed;
}

} // namespace ui
