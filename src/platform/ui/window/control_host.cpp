/*
 * Keeps the list of owned controls and takes them through opening and closing with the host. A
 * control enters by adopt() and then passes openIfDue(), which does nothing until the host has
 * opened; raiseOpening() opens those listed by then. The list holds references, while a control
 * points back with a bare pointer, so both must change together.
 */
#include "platform/ui/window/control_host.h"

#include "platform/base/text.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/window.h"

#include <QPainter>

ControlHost::ControlHost() : DesktopControl(new PaintedWidget, {})
{
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
    releaseOnClose(Paint, Resizing, Resized, DoublePressed);
}

ControlHost::~ControlHost()
{
    for (const auto& control : m_controls)
        control->detach();
    // Controls can outlive the host through references held elsewhere, and must not keep a pointer
    // to it.
    for (const auto& control : m_controls)
        control->m_owner = nullptr;
}

void ControlHost::adopt(const Ref<DesktopControl>& control, const ControlDesign& design, int index)
{
    control->SetName(design.name);
    control->m_index = index;
    // Counted before the control is listed: with three controls there, the next one gets 3.
    control->TabIndex = design.tabIndex < 0 ? ControlCount() : design.tabIndex;
    control->SetLocks(design.locks);
    control->SetBounds(design.bounds);
    control->SetPanelIndex(design.page);
    control->SetVisible(design.visible);
    control->SetEnabled(design.enabled);
    if (!design.text.isEmpty())
        control->setInitialText(design.text);
    control->SetTooltip(design.tooltip);
    // A closed host lists nothing more: the control is closed at once, and add() still returns it.
    if (m_closed) {
        control->Close();
        return;
    }
    control->m_owner = this;
    m_controls.push_back(control);
    control->SetParent(design.parent);
}

void ControlHost::openIfDue(DesktopControl& control)
{
    if (m_opened)
        control.raiseOpening();
}

void ControlHost::release(const DesktopControl& control)
{
    std::erase_if(m_controls, [&](const auto& owned) { return owned.get() == &control; });
}

void ControlHost::raiseOpening()
{
    // Set before the walk, which runs over a copy: a control added by an opening handler is not in
    // it, and opens through openIfDue() instead.
    if (std::exchange(m_opened, true))
        return;
    for (const auto& control : Controls())
        control->raiseOpening();
    deliver([this] { onOpening(); });
}

void ControlHost::closeContents()
{
    for (const auto& control : Controls())
        control->Close();
    DesktopControl::closeContents();
}

Ref<DesktopControl> ControlHost::ControlAt(int index) const
{
    return at(m_controls, index);
}

Ref<DesktopControl> ControlHost::ControlByName(const QString& name, int index) const
{
    // A negative index matches any member, so the earliest in the list wins.
    for (const auto& control : m_controls)
        if ((index < 0 || control->Index() == index) && text::same(control->Name(), name))
            return control;
    return {};
}

Ref<DesktopControl> ControlHost::Focus() const
{
    const auto window = Window();
    const auto holder = window ? window->m_focus.lock() : nullptr;
    if (holder)
        for (const auto& ancestor : holder->withAncestors())
            if (ancestor.get() == this)
                return holder;
    return {};
}

void ControlHost::SetBackgroundColor(const QColor& color)
{
    if (std::exchange(m_background, color) != color)
        Refresh();
}

void ControlHost::SetBackdrop(const Ref<Picture>& picture)
{
    // Compares the object, not its content: setting the same picture after a change to it repaints
    // nothing.
    if (std::exchange(m_backdrop, picture).get() != picture.get())
        Refresh();
}

void ControlHost::sizeChanged()
{
    // A size set before the host is open raises neither event.
    if (!isOpen())
        return;
    deliver([this] { onResizing(); });
    deliver([this] { onResized(); });
}

void ControlHost::showUsable(bool)
{
    Refresh();
}

void ControlHost::paint(QPainter& painter)
{
    if (m_background.isValid())
        painter.fillRect(widget()->rect(), m_background);
    Graphics graphics(painter, QSizeF(widget()->size()));
    graphics.DrawPicture(m_backdrop, 0, 0);
    paintBeneath(graphics);
    onPaint(graphics);
}
