/* The Qt side of ordinary windows: painting through WM_PAINT, closing
 * through WM_CLOSE, and mouse buttons and key presses delivered to window
 * procedures before Qt handles them. */
#include "ui_internal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QPainter>

namespace {

HWND own_hwnd(const QObject *o)
{
    QVariant v = o->property("platform_hwnd");
    return v.isValid() ? reinterpret_cast<HWND>(v.value<qulonglong>()) : nullptr;
}

UINT mouse_message(QEvent::Type type, Qt::MouseButton button)
{
    const bool left = button == Qt::LeftButton;
    if (!left && button != Qt::RightButton)
        return 0;
    switch (type) {
    case QEvent::MouseButtonPress:
        return left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    case QEvent::MouseButtonRelease:
        return left ? WM_LBUTTONUP : WM_RBUTTONUP;
    case QEvent::MouseButtonDblClick:
        return left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
    default:
        return 0;
    }
}

/* The virtual key of a Qt key, 0 for keys without one here. */
WPARAM virtual_key(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Space:
        return VK_SPACE;
    default:
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            return static_cast<WPARAM>(key); /* Qt's codes are the ASCII ones, as the virtual keys */
        return 0;
    }
}

/* Qt goes on with the event only when the procedure chain reached
 * DefWindowProcA (a built-in control's procedure passes it on there). */
class InputFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QEvent::Type t = event->type();
        if (t == QEvent::KeyPress) { /* WM_KEYDOWN to the window with the focus */
            const WPARAM key = virtual_key(static_cast<QKeyEvent *>(event)->key());
            HWND hwnd = own_hwnd(watched);
            return key != 0 && hwnd != nullptr && !ui::deliver_input(hwnd, WM_KEYDOWN, key, 1);
        }
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        UINT msg = mouse_message(t, me->button());
        HWND hwnd = own_hwnd(watched);
        if (msg == 0 || hwnd == nullptr)
            return false;
        /* An event a child left unhandled goes on to its parents; on Windows
         * only the window under the mouse is told. */
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget != nullptr && widget->childAt(me->position().toPoint()) != nullptr)
            return false;
        WPARAM keys = 0;
        if (me->buttons() & Qt::LeftButton)
            keys |= MK_LBUTTON;
        if (me->buttons() & Qt::RightButton)
            keys |= MK_RBUTTON;
        /* client coordinates of the window: a viewport's are moved by the
         * header and frame around it */
        QPoint p = me->position().toPoint();
        std::shared_ptr<ui::Window> w = ui::find(hwnd);
        if (widget != nullptr && w && w->widget && w->widget != widget && w->widget->isAncestorOf(widget))
            p = widget->mapTo(w->widget.data(), p);
        return !ui::deliver_input(hwnd, msg, keys, MAKELPARAM(p.x(), p.y()));
    }
};

class HostWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        HWND hwnd = own_hwnd(this);
        std::shared_ptr<ui::Window> w = ui::find(hwnd);
        if (!w)
            return;
        QPainter painter(this);
        HDC dc = ui::make_paint_dc(hwnd, &painter);
        w->paint_dc = dc;
        w->in_paint = true;
        ui::deliver(hwnd, WM_PAINT, 0, 0);
        w->in_paint = false;
        w->paint_dc = nullptr;
        ui::release_paint_dc(dc);
    }
    void closeEvent(QCloseEvent *event) override
    {
        /* the procedure decides: DefWindowProcA destroys the window */
        event->ignore();
        ui::deliver(own_hwnd(this), WM_CLOSE, 0, 0);
    }
};

} // namespace

namespace ui {

void watch_input(QObject *o, HWND hwnd)
{
    static InputFilter *filter = new InputFilter(QCoreApplication::instance());
    o->setProperty("platform_hwnd", QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(hwnd))));
    o->installEventFilter(filter);
}

QWidget *make_host_widget(DWORD style, QWidget *parent)
{
    (void)style;
    return new HostWidget(parent);
}

} // namespace ui
