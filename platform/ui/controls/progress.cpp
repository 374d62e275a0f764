/* "msctls_progress32": a progress bar with a range (0 to 100 at first) and
 * a position kept inside it. */
#include "../ui_internal.h"

#include <QProgressBar>

namespace ui {

// The style bits are ignored. The bar starts with range 0 to 100 and position 0, and draws no
// percentage text.
QWidget *make_progress(DWORD style, QWidget *parent)
{
    (void)style;
    auto *p = new QProgressBar(parent);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    return p;
}

LRESULT CALLBACK progress_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto *p = control_widget<QProgressBar>(hwnd);
    if (p == nullptr)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    // A value below the minimum (as QProgressBar holds after reset) is reported as the minimum, so
    // every reply here lies inside the range.
    const int old_pos = p->value() < p->minimum() ? p->minimum() : p->value();
    switch (msg) {
    case PBM_SETRANGE: {
        // The old range is packed with the minimum in the low word and the maximum in the high
        // word; 0 to 100 gives 0x00640000.
        LRESULT old = MAKELONG(p->minimum(), p->maximum());
        // LOWORD and HIWORD are unsigned, so this message can only set limits from 0 to 65535.
        p->setRange(LOWORD(lparam), HIWORD(lparam));
        return old;
    }
    case PBM_SETRANGE32: {
        LRESULT old = MAKELONG(p->minimum(), p->maximum());
        p->setRange(static_cast<int>(wparam), static_cast<int>(lparam));
        return old;
    }
    case PBM_SETPOS:
        // Positions outside the range are clamped: with range 0 to 100, a wparam of 150 sets 100.
        // The previous position is returned.
        p->setValue(qBound(p->minimum(), static_cast<int>(wparam), p->maximum()));
        return old_pos;
    case PBM_DELTAPOS:
        // wparam is taken as a signed step: position 90 plus 20 clamps to 100.
        p->setValue(qBound(p->minimum(), old_pos + static_cast<int>(wparam), p->maximum()));
        return old_pos;
    case PBM_GETPOS:
        return old_pos;
    case PBM_GETRANGE:
        if (lparam != 0)
            *reinterpret_cast<PBRANGE *>(lparam) = PBRANGE{p->minimum(), p->maximum()};
        // A nonzero wparam asks for the low limit; zero asks for the high one.
        return wparam ? p->minimum() : p->maximum();
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

} // namespace ui
