#include "platform/ui/accessibility/announcement.h"

#include "platform/ui/accessibility/event_gate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// How often a waiting announcement looks whether it can be heard, and how long it waits at most for the events to
// die down once its window is in front: a window that never stops telling would otherwise keep it for good.
constexpr int kLookEveryMilliseconds = 50;
constexpr int kLongestWaitMilliseconds = 10000;
// A screen reader starts to read a window as it comes in front, asking of it as it reads: what waits for a window that
// comes in front waits at least as long after that as the events must be quiet to count as died down, however quiet
// they were before, where it was told in the moment that the window came, before the reader had begun.
constexpr int kReadAfterComingMilliseconds = 750;

// Hidden, so that it takes no room, no click and no focus, and a walk over what is shown passes it by.
class Notification : public QWidget {
public:
    explicit Notification(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("announcement"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_DontShowOnScreen);
        hide();
    }

    QString text;
    // What waits until it can be heard, and what looks whether it can.
    QString waiting;
    QTimer* look = nullptr;
    // Since when the window has been in front while it waits, and whether it came in front meanwhile.
    QElapsedTimer inFront;
    bool came = false;
    // Whether the program was held between its looks.
    accessibility::HeldLooks looks;
};

class NotificationReader : public QAccessibleWidget {
public:
    explicit NotificationReader(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

    // A screen reader tells a notification of a dialog after the dialog's name and each label of the page shown that
    // labels no control, again for every notification: of the application, it tells the notification alone, as it
    // does in a window of any other kind.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<Notification*>(widget())->text : QString();
    }
};

Notification* notificationOf(QWidget* window)
{
    for (QObject* child : window->children())
        if (auto* kept = dynamic_cast<Notification*>(child))
            return kept;
    return new Notification(window);
}

void tell(Notification* notification, const QString& text)
{
    notification->text = text;
    QAccessibleEvent named(notification, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

bool inFront(const QWidget* window)
{
    return window->isActiveWindow() && !QApplication::activePopupWidget();
}

} // namespace

namespace accessibility {

void announce(QWidget* window, const QString& text, int delay)
{
    if (!window || text.isEmpty() || !QAccessible::isActive())
        return;
    QTimer::singleShot(delay, window, [window = QPointer<QWidget>(window->window()), text] {
        if (!window)
            return;
        tell(notificationOf(window), text);
    });
}

void announceOnceRead(QWidget* window, const QString& text)
{
    if (!window || text.isEmpty() || !QAccessible::isActive())
        return;
    Notification* notification = notificationOf(window->window());
    notification->waiting = text;
    if (!notification->look) {
        notification->look = new QTimer(notification);
        notification->look->setInterval(kLookEveryMilliseconds);
        QObject::connect(notification->look, &QTimer::timeout, notification, [notification] {
            notification->looks.held();
            if (!inFront(notification->window())) {
                notification->inFront.invalidate();
                notification->came = true;
                return;
            }
            if (!notification->inFront.isValid())
                notification->inFront.start();
            const bool read = accessibility::eventsHaveSettled() &&
                              (!notification->came || notification->inFront.hasExpired(kReadAfterComingMilliseconds));
            if (!read && !notification->inFront.hasExpired(kLongestWaitMilliseconds))
                return;
            notification->look->stop();
            tell(notification, std::exchange(notification->waiting, QString()));
        });
    }
    // Looked at first after the events of this turn of the event loop, which come before it.
    notification->inFront.invalidate();
    notification->looks.start();
    notification->came = !inFront(notification->window());
    notification->look->start();
}

bool announcementWaits(const QWidget* control)
{
    for (const QObject* child : control->window()->children())
        if (const auto* kept = dynamic_cast<const Notification*>(child))
            return !kept->waiting.isEmpty();
    return false;
}

QAccessibleInterface* makeAnnouncementReader(QWidget* widget)
{
    return dynamic_cast<Notification*>(widget) ? new NotificationReader(widget) : nullptr;
}

} // namespace accessibility
