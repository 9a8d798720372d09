#include "platform/ui/accessibility/announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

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
};

class NotificationReader : public QAccessibleWidget {
public:
    explicit NotificationReader(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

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

} // namespace

namespace accessibility {

void announce(QWidget* window, const QString& text, int delay)
{
    if (!window || text.isEmpty() || !QAccessible::isActive())
        return;
    QTimer::singleShot(delay, window, [window = QPointer<QWidget>(window->window()), text] {
        if (!window)
            return;
        Notification* notification = notificationOf(window);
        notification->text = text;
        QAccessibleEvent named(notification, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent shown(notification, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

QAccessibleInterface* makeAnnouncementReader(QWidget* widget)
{
    return dynamic_cast<Notification*>(widget) ? new NotificationReader(widget) : nullptr;
}

} // namespace accessibility
