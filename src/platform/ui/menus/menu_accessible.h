// How the desktop's assistive tools read an item of a menu: by its caption, with its key apart. The menus show the key
// of an item after a tab in the item's text, and do not give it to Qt as the item's shortcut, because the program's
// own key handling runs the shortcuts, after the items have been enabled; Qt's reader would read the key as a part of
// the name ("New Database…\tCtrl+N"), and none as the item's key.
#pragma once

class QAccessibleInterface;
class QObject;

namespace menus {

// The interface of an item of a menu or a menu bar; null for any other object, which keeps Qt's own.
QAccessibleInterface* makeItemReader(QObject* object);

} // namespace menus
