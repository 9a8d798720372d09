/*
 * Reads controls through the interfaces that the toolkit gives to assistive tools, and records the
 * events raised for them. A HeardEvents empties one list shared by the whole program, sets an
 * update handler that appends to it and then switches the platform's accessibility on; its end
 * switches that off and takes the handler away. The looks at what was heard work on the same
 * shared list, so one recorder at a time can be alive.
 */
#include "support/ui/accessibility_events.h"

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/controls/control.h"
#include "support/driver.h"

#include <QMetaEnum>
#include <QSet>
#include <QWidget>

#include <stdexcept>

// The toolkit's own accessibility of a display without assistive tools, which only its private interface switches
// on: these are its exported functions, declared as it declares them.
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace {

// The update handler is a plain function pointer and can capture nothing, so what it hears goes
// into this static list.
std::vector<HeardEvents::Heard>& heardEvents()
{
    static std::vector<HeardEvents::Heard> events;
    return events;
}

// The control's widget and the index of its part that the event is of, whether the event tells the part's place among
// the control's children or is the part's own, as one that another part holds.
std::pair<QObject*, int> partOf(QAccessibleEvent& event)
{
    if (event.object()) {
        const auto* control = dynamic_cast<ControlAccessible*>(QAccessible::queryAccessibleInterface(event.object()));
        // A negative child means the object itself. Otherwise the child number is turned into the
        // control's part index, so that a part is recorded by the same number whether its event
        // came by child number or by interface.
        if (!control || event.child() < 0)
            return {event.object(), event.child()};
        return {event.object(), control->partIndexOf(control->child(event.child()))};
    }
    // An event without an object is of a part alone: its holders are searched from the nearest
    // outwards for the control, so a part nested in another part is still told as the control's.
    QAccessibleInterface* part = event.accessibleInterface();
    for (QAccessibleInterface* holder = part ? part->parent() : nullptr; holder; holder = holder->parent())
        if (const auto* control = dynamic_cast<ControlAccessible*>(holder))
            return {control->object(), control->partIndexOf(part)};
    return {nullptr, -1};
}

void setListening(bool listening)
{
    // Null where the platform offers no accessibility; the switch then does nothing.
    if (auto* accessibility = QGuiApplicationPrivate::platform_integration->accessibility())
        accessibility->setActive(listening);
}

} // namespace

QAccessibleInterface* readerOf(const DesktopControl& control)
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control.widget());
    if (!reader)
        throw std::runtime_error("no accessible interface");
    return reader;
}

std::string nameOf(const QAccessibleInterface& reader)
{
    return reader.text(QAccessible::Name).toStdString();
}

std::string nameOf(const DesktopControl& control)
{
    return nameOf(*readerOf(control));
}

std::string descriptionOf(const DesktopControl& control)
{
    return readerOf(control)->text(QAccessible::Description).toStdString();
}

QObject* objectOf(const DesktopControl& control)
{
    return control.widget();
}

std::vector<std::string> namelessIn(QWidget& window)
{
    static const QSet<QAccessible::Role> named{
        QAccessible::Window,      QAccessible::Dialog,       QAccessible::PushButton,  QAccessible::CheckBox,
        QAccessible::RadioButton, QAccessible::EditableText, QAccessible::ComboBox,    QAccessible::SpinBox,
        QAccessible::Slider,      QAccessible::List,         QAccessible::Table,       QAccessible::Tree,
        QAccessible::PageTabList, QAccessible::PageTab,      QAccessible::ProgressBar, QAccessible::Link,
        QAccessible::ToolBar,     QAccessible::ButtonMenu};
    std::vector<std::string> nameless;
    std::vector<QAccessibleInterface*> waiting{QAccessible::queryAccessibleInterface(&window)};
    while (!waiting.empty()) {
        QAccessibleInterface* node = waiting.back();
        waiting.pop_back();
        // A hidden node is dropped with everything below it, since its children are never put on
        // the stack.
        if (!node || node->state().invisible)
            continue;
        // A name of spaces alone counts as none. A node whose role is not in the set is not
        // reported, but its children are still visited.
        if (named.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject* object = node->object();
            nameless.push_back(std::string(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())) + " " +
                               (object ? object->objectName().toStdString() : std::string("(a part)")));
        }
        for (int index = 0; index < node->childCount(); ++index)
            waiting.push_back(node->child(index));
    }
    return nameless;
}

HeardEvents::HeardEvents()
{
    // What an earlier recorder left is dropped first, and the handler is set before listening
    // starts, so that nothing raised in between is missed.
    heardEvents().clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        std::string change;
        if (event->type() == QAccessible::TextUpdated) {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            // Both texts go in by one arg() call, so that a removed text such as "50%3" is not
            // taken for the place of the inserted one.
            change = QString("%1 -'%2' +'%3'")
                         .arg(update->changePosition())
                         .arg(update->textRemoved(), update->textInserted())
                         .toStdString();
        } else if (event->type() == QAccessible::TextInserted) {
            const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
            change = QString("%1 +'%2'").arg(insert->changePosition()).arg(insert->textInserted()).toStdString();
        } else if (event->type() == QAccessible::TextRemoved) {
            const auto* removal = static_cast<QAccessibleTextRemoveEvent*>(event);
            change = QString("%1 -'%2'").arg(removal->changePosition()).arg(removal->textRemoved()).toStdString();
        } else if (event->type() == QAccessible::TextCaretMoved) {
            change = std::to_string(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        } else if (event->type() == QAccessible::ObjectShow) {
            if (QAccessibleInterface* shown = event->accessibleInterface();
                shown && shown->role() == QAccessible::Notification)
                change = nameOf(*shown);
        }
        const auto [object, part] = partOf(*event);
        heardEvents().push_back({object, event->type(), part, change});
    });
    setListening(true);
}

HeardEvents::~HeardEvents()
{
    // Listening stops while the handler is still set, the reverse of the constructor's order.
    setListening(false);
    QAccessible::installUpdateHandler(nullptr);
}

void PrintTo(const HeardEvents::Heard& heard, std::ostream* out)
{
    *out << "{" << heard.object << ", 0x" << std::hex << int(heard.type) << std::dec << ", " << heard.child << ", \""
         << heard.change << "\"}";
}

std::vector<HeardEvents::Heard> HeardEvents::take()
{
    return std::exchange(heardEvents(), {});
}

std::vector<std::string> HeardEvents::told(std::string_view ending)
{
    std::vector<std::string> texts;
    Driver::waitUntil(
        [&] {
            // Each round empties the list, so events that do not match are gone for heard() too.
            // All matches of one round come back together: for " page", "USER page" and "GROUP
            // page" are kept and "Saved" is dropped.
            for (const Heard& one : take())
                if (one.type == QAccessible::ObjectShow && !one.change.empty() && one.change.ends_with(ending))
                    texts.push_back(one.change);
            return !texts.empty();
        },
        6000);
    return texts;
}

bool HeardEvents::heard(QObject* object, QAccessible::Event type) const
{
    // Looks once, without waiting or emptying the list.
    return std::any_of(heardEvents().begin(), heardEvents().end(),
                       [&](const Heard& event) { return event.object == object && event.type == type; });
}
