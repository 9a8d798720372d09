#include "platform/ui/controls/canvas.h"

#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/control_host.h"

DesktopCanvas::DesktopCanvas() : DesktopCanvas(new PaintedWidget, {}) {}

DesktopCanvas::DesktopCanvas(PaintedWidget* widget, Behaviour behaviour) : DesktopControl(widget, behaviour)
{
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
    releaseOnClose(Paint, DoublePressed);
}

void DesktopCanvas::SetBackdrop(const Ref<Picture>& picture)
{
    if (std::exchange(m_backdrop, picture).get() != picture.get())
        Refresh();
}

bool DesktopCanvas::AllowFocus() const
{
    return widget()->focusPolicy() != Qt::NoFocus;
}

void DesktopCanvas::SetAllowFocus(bool allow)
{
    widget()->setFocusPolicy(allow ? Qt::StrongFocus : Qt::NoFocus);
}

void DesktopCanvas::SetPassesMouse(bool passes)
{
    if (std::exchange(m_passesMouse, passes) != passes)
        showUsable(isUsable());
}

void DesktopCanvas::showUsable(bool usable)
{
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents, m_passesMouse || !usable);
    Refresh();
}

DesktopControl::MouseRole DesktopCanvas::mouseRole() const
{
    if (!isUsable())
        return MouseRole::Absent;
    return m_passesMouse ? MouseRole::MenuOnly : MouseRole::Solid;
}

// An overlay in a disabled group box or panel must still take the mouse.
bool DesktopCanvas::isDisabledBy(const DesktopControl& ancestor) const
{
    return !ancestor.Enabled() && dynamic_cast<const ControlHost*>(&ancestor);
}

void DesktopCanvas::paint(QPainter& painter)
{
    Graphics graphics(painter, QSizeF(widget()->size()));
    graphics.DrawPicture(m_backdrop, 0, 0);
    onPaint(graphics);
}
