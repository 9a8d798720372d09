#include "platform/ui/drag/drag_session.h"

#include "platform/base/timer.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/drag/drag_picture_window.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/input/mouse_router.h"
#include "platform/ui/window/window.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

namespace {

std::function<bool(const QMimeData&)> transport;
// While this program is the source: the very item, so that nothing is lost on the way, and the drop that waits for
// the drag's end.
DragItem* ownDrag = nullptr;
std::function<void()> ownDrop;

bool accepts(const DesktopControl& control, const DragItem& drag)
{
    // The layout editor drops new fields into boxes and pages that it has disabled.
    const bool holdsControls =
        dynamic_cast<const DesktopPagePanel*>(&control) || dynamic_cast<const DesktopGroupBox*>(&control);
    if (!control.isUsable() && !holdsControls)
        return false;

    const auto& wanted = control.acceptedDrops();
    const auto& held = drag.contents();
    const auto hasType = [&](const QString& type) { return held.rawTypes.contains(type); };
    return (wanted.text && held.text) || (wanted.files && held.files) || (wanted.pictures && held.pictures) ||
           std::ranges::any_of(wanted.rawTypes, hasType);
}

class DropReceiver : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() < QEvent::DragEnter || event->type() > QEvent::Drop || !watched->isWindowType())
            return false;
        const auto window = MouseRouter::windowOf(watched);
        if (!window)
            return false;
        if (event->type() == QEvent::DragLeave)
            end();
        else
            follow(*window, static_cast<QDropEvent&>(*event));
        return true;
    }

private:
    void follow(DesktopWindow& window, QDropEvent& event)
    {
        if (!ownDrag && (!m_foreignDrag || event.type() == QEvent::DragEnter))
            m_foreignDrag = std::make_shared<DragItem>(DragItem::fromMimeData(*event.mimeData()));
        const Keyboard::HeldModifiers held(event.modifiers());
        const auto inContent = window.pointInContent(event.position().toPoint());
        System::noteMousePosition(window.shell()->mapToGlobal(event.position().toPoint()));

        const bool welcome = inContent ? hover(window, *inContent) : (leaveTarget(), false);
        if (event.type() == QEvent::Drop) {
            if (welcome)
                scheduleDrop(event.modifiers());
            end();
        }
        // Never a move: the source would delete what it has dragged.
        const bool links = Cursors::pushed() == MouseCursor::DragLink && ownDrag;
        event.setDropAction(links ? Qt::LinkAction : Qt::CopyAction);
        event.setAccepted(welcome);
    }

    // A handler that runs the event loop may end the drag, so each call works on an item that it keeps alive.
    template <class Function>
    bool tell(const Ref<DesktopControl>& target, Function function)
    {
        const auto foreign = m_foreignDrag;
        DragItem* drag = ownDrag ? ownDrag : foreign.get();
        if (!target || !drag)
            return false;
        drag->FirstItem();
        drag->placeAt(m_point);
        return target->deliver([&] { return function(*drag); });
    }

    Ref<DesktopControl> targetAt(const DesktopWindow& window, QPoint point) const
    {
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window.shell())
            return {};
        for (const auto& control : window.controlsAt(point))
            if (accepts(*control, ownDrag ? *ownDrag : *m_foreignDrag))
                return control;
        return {};
    }

    // Whether a drop at that point would be taken.
    bool hover(const DesktopWindow& window, QPoint point)
    {
        const auto target = targetAt(window, point);
        const bool entering = target != m_target.lock();
        if (entering)
            leaveTarget();
        if (!target)
            return false;

        m_target = target;
        m_point = point - target->originInWindow();
        if (entering)
            m_admitted = tell(target, [&](DragItem& drag) { return !target->onDragEnter(drag, kAction); });
        return m_admitted && tell(target, [&](DragItem& drag) {
                   return !target->onDragOver(m_point.x(), m_point.y(), drag, kAction);
               });
    }

    void leaveTarget()
    {
        const auto target = std::exchange(m_target, {}).lock();
        tell(target, [&](DragItem& drag) {
            target->onDragExit(drag, kAction);
            return true;
        });
    }

    void scheduleDrop(Qt::KeyboardModifiers modifiers)
    {
        const auto target = std::exchange(m_target, {}).lock();
        if (!target)
            return;
        // The drop of this program's own drag runs before Drag() returns, on the very item: a drag of a million rows
        // would take seconds to copy.
        auto items = ownDrag ? std::shared_ptr<DragItem>(std::shared_ptr<DragItem>(), ownDrag) : m_foreignDrag;
        items->FirstItem();
        items->placeAt(m_point);
        auto drop = [target, items, modifiers, pointer = System::mousePosition()] {
            const Keyboard::HeldModifiers held(modifiers);
            System::noteMousePosition(pointer);
            target->deliver([&] { target->onDropObject(*items, kAction); });
        };
        if (ownDrag)
            ownDrop = drop;
        else
            callLater(0, drop);
    }

    void end()
    {
        leaveTarget();
        m_foreignDrag.reset();
        Cursors::popAll();
    }

    static constexpr int kAction = DragItem::DragActionCopy;

    std::shared_ptr<DragItem> m_foreignDrag;
    WeakRef<DesktopControl> m_target;
    QPoint m_point;
    bool m_admitted = false;
};

bool runOnDesktop(DragItem& item)
{
    const DragPictureWindow picture(item);
    // Qt deletes the drag once the receiver is done with it.
    auto* drag = new QDrag(qApp);
    drag->setMimeData(item.toMimeData().release());
    return drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction) != Qt::IgnoreAction;
}

} // namespace

void drags::startReceiving()
{
    qApp->installEventFilter(new DropReceiver(qApp));
}

void drags::setTransport(std::function<bool(const QMimeData&)> function)
{
    transport = std::move(function);
}

bool DragItem::isDragging()
{
    return ownDrag != nullptr;
}

bool DragItem::Drag()
{
    if (isDragging() || !hasContent())
        return false;
    bool taken = false;
    {
        const ScopedValue dragging(ownDrag, this);
        taken = transport ? transport(*toMimeData()) : runOnDesktop(*this);
    }
    Cursors::popAll();
    const auto drop = std::exchange(ownDrop, {});
    if (drop)
        drop();
    // Another program that took the drop may ask for the text after the drag has ended.
    endOffer(taken && !drop);
    return taken;
}
