#include "support/ui/accessibility_events.h"

#include "platform/ui/controls/control.h"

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

std::vector<HeardEvents::Heard>& heardEvents()
{
    static std::vector<HeardEvents::Heard> events;
    return events;
}

void setListening(bool listening)
{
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

HeardEvents::HeardEvents()
{
    heardEvents().clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        std::string change;
        if (event->type() == QAccessible::TextUpdated) {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            change = QString("%1 -'%2' +'%3'")
                         .arg(update->changePosition())
                         .arg(update->textRemoved(), update->textInserted())
                         .toStdString();
        } else if (event->type() == QAccessible::TextCaretMoved) {
            change = std::to_string(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        }
        heardEvents().push_back({event->object(), event->type(), event->child(), change});
    });
    setListening(true);
}

HeardEvents::~HeardEvents()
{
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

bool HeardEvents::heard(QObject* object, QAccessible::Event type) const
{
    return std::any_of(heardEvents().begin(), heardEvents().end(),
                       [&](const Heard& event) { return event.object == object && event.type == type; });
}
