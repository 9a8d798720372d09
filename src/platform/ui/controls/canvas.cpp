#include "platform/ui/controls/canvas.h"

#include "platform/base/timer.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/window/control_host.h"

#include <QAccessible>
#include <QWidget>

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

void DesktopCanvas::SetHiddenFromTools(bool hidden)
{
    if (std::exchange(m_hiddenFromTools, hidden) == hidden)
        return;
    // The tools' interface of the canvas is made anew, of the kind that the setting asks for.
    if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(widget()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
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

DesktopCanvasButton::DesktopCanvasButton()
{
    widget()->setFocusPolicy(Qt::TabFocus);
}

void DesktopCanvasButton::onPaint(Graphics& g)
{
    DesktopCanvas::onPaint(g);
    if (!HasFocus() || !AllowFocusRing())
        return;
    // Round at the ends, so that it follows a round button as it does a long one.
    constexpr double kRingWidth = 2;
    const double corner = std::min(Width(), Height());
    g.SetDrawingColor(SystemColors::HighlightColor());
    g.SetPenSize(kRingWidth);
    g.DrawRoundRectangle(0, 0, Width(), Height(), corner, corner);
}

bool DesktopCanvasButton::onKeyDown(const QString& key)
{
    if (DesktopCanvas::onKeyDown(key))
        return true;
    if (key != " " && !Keys::isReturnOrEnter(key))
        return false;
    press();
    return true;
}

void DesktopCanvasButton::onFocusReceived()
{
    Refresh();
    DesktopCanvas::onFocusReceived();
}

void DesktopCanvasButton::onFocusLost()
{
    Refresh();
    DesktopCanvas::onFocusLost();
}

// The tools wait for the answer to their press: a window that the press opens and holds open must not hold them.
void DesktopCanvasButton::pressAccessiblePart(int)
{
    callLater(0, this, [this] { deliver([this] { press(); }); });
}

void DesktopCanvasButton::press()
{
    if (!isUsable() || !isShown())
        return;
    const int x = Width() / 2, y = Height() / 2;
    if (onMouseDown(x, y))
        onMouseUp(x, y);
}
