/*
 * Turns a node into what names it on the tools' bus: a path by its role or id, then a structure of
 * the bus name and that path.
 */
#include "platform/ui/accessibility/bridge_bus.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

QString accessibility::bridge::connectionName()
{
    return QStringLiteral("a11y");
}

QString accessibility::bridge::nodesPath()
{
    return QStringLiteral("/org/a11y/atspi/accessible");
}

QString accessibility::bridge::pathOf(QAccessibleInterface* node)
{
    if (!node || !node->isValid())
        return QStringLiteral("/org/a11y/atspi/null");
    if (node->role() == QAccessible::Application)
        return nodesPath() + QStringLiteral("/root");
    // The toolkit gives an interface its id when first asked, so a node of id 2147483650 is at
    // /org/a11y/atspi/accessible/2147483650.
    return nodesPath() + '/' + QString::number(QAccessible::uniqueId(node));
}

QVariant accessibility::bridge::reference(const QDBusConnection& bus, const QString& path)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << bus.baseService() << QDBusObjectPath(path);
    argument.endStructure();
    return QVariant::fromValue(argument);
}
