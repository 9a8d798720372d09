// How the desktop's assistive tools read a menu, held by the item or window that it opens from, and an item of a menu:
// by its caption, with its key apart. The menus show the key
// of an item after a tab in the item's text, and do not give it to Qt as the item's shortcut, because the program's
// own key handling runs the shortcuts, after the items have been enabled; Qt's reader would read the key as a part of
// the name ("New Database…\tCtrl+N"), and none as the item's key.
#pragma once

#include <QList>

class QAccessibleInterface;
class QAction;
class QMenu;
class QObject;
class QString;
class QWidget;

namespace menus {

// The menus popped up on their own over the window, from it or a control in it, which its reader holds.
QList<QMenu*> popUpsOver(const QWidget& window);
// The caption of an item as the tools read it: without its key and the mark of its access key.
QString spokenCaption(const QAction& action);
// The interface of a menu or of an item of a menu or a menu bar; null for any other object, which keeps Qt's own.
QAccessibleInterface* makeItemReader(QObject* object);

} // namespace menus
