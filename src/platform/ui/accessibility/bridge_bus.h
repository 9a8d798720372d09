// How the toolkit's bridge to the desktop's assistive tools is reached on their bus: the connection that it speaks on,
// the paths of its nodes, and a reference to a node as the tools are given one.
#pragma once

class QAccessibleInterface;
class QDBusConnection;
class QString;
class QVariant;

namespace accessibility::bridge {

// The name of the bridge's connection to the tools' bus.
QString connectionName();
// The path under which the bridge answers for every node, that of the application among them.
QString nodesPath();
// The path of a node: that of its id, the application's own, or the path of none for a node that is not there.
QString pathOf(QAccessibleInterface* node);
// The bridge's name on the bus and the path, as the tools are given a node.
QVariant reference(const QDBusConnection& bus, const QString& path);

} // namespace accessibility::bridge
