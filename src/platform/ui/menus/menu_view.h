// Shows menu items with Qt's menus, which are filled each time they open. Not for use outside the platform layer.
#pragma once

#include "platform/ui/menus/menu_item.h"

#include <QMenuBar>

class DesktopControl;
class QApplication;

// One window's view of a bar that several windows may share.
class MenuBarView : public QMenuBar {
public:
    MenuBarView(const Ref<DesktopMenuBar>& bar, QWidget& shell);
    ~MenuBarView() override;

private:
    struct Title {
        Ref<DesktopMenuItem> item;
        QMenu* menu;
    };

    void showTitles();
    QMenu* makeMenu(const Ref<DesktopMenuItem>& title);
    void choose(const Ref<DesktopMenuItem>& item);

    Ref<DesktopMenuBar> m_bar;
    EventBase::Connection m_connection;
    std::vector<Title> m_titles;
};

namespace menus {

// Watches whether the keys or the mouse came last, for the menus that they open: installed after every other filter
// of the application's input, so that it sees each key and click before they are handled.
void watchInput(QApplication& application);

// Shows the items of `menu` and waits. Nothing is carried out; nil if nothing was chosen. A menu without a caption of
// its own reads by the name of the control that it is for, or of the nearest control around it that has one.
Ref<DesktopMenuItem> askForItem(const DesktopMenuItem& menu, QPoint screenPoint,
                                const DesktopControl* openedFor = nullptr);

} // namespace menus
