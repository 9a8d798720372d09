// What the desktop's assistive tools read of a control, and the events that they hear, for the tests of controls.
#pragma once

#include <QAccessible>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class DesktopControl;
class QWidget;

// The interface that the tools read for a control's widget; throws where there is none.
QAccessibleInterface* readerOf(const DesktopControl& control);
std::string nameOf(const QAccessibleInterface& reader);
std::string nameOf(const DesktopControl& control);
std::string descriptionOf(const DesktopControl& control);
// The control's widget, as the events name it.
QObject* objectOf(const DesktopControl& control);
// The shown nodes of the window, the window itself included, that a reader must call by a name and that have none:
// windows, buttons, boxes, fields, lists, tables, trees, tab lists and bars. Each as its role and its object's name.
std::vector<std::string> namelessIn(QWidget& window);

// Hears the events raised while it lives: the toolkit raises them only while the tools listen, which it is made to
// believe meanwhile.
class HeardEvents {
public:
    struct Heard {
        QObject* object;
        QAccessible::Event type;
        int child;
        // Of a change of a text: where, what went and what came, as "4 -', Ben' +' all'" of an update, "4 +','" of
        // an insertion and "4 -','" of a removal; of a notification that shows, what it tells, read as it shows,
        // since the window that held it may be gone when the events are looked at.
        std::string change = {};
        bool operator==(const Heard&) const = default;
    };

    friend void PrintTo(const Heard& heard, std::ostream* out);

    HeardEvents();
    ~HeardEvents();
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    // What was heard since the last call.
    std::vector<Heard> take();
    // Whether an event of that type was heard of the object since the last call to take().
    bool heard(QObject* object, QAccessible::Event type) const;
    // What the notifications told since the last call to take() that ends so, once one has, or none after a few
    // seconds; takes what was heard meanwhile.
    std::vector<std::string> told(std::string_view ending = "");
    // The pages told, as "USER page".
    std::vector<std::string> pagesTold() { return told(" page"); }
};
