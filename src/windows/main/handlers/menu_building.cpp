#include "windows/main/handlers/menu_building.h"

#include "model/state/edit_state.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "windows/main/main_window.h"

namespace mainWindow {

Ref<DesktopMenuItem> addAction(DesktopMenuItem& menu, const QString& text, const QString& name,
                               std::function<void()> action)
{
    const auto item = menu.addItem(text, name);
    item->MenuItemSelected.connect([action = std::move(action)] {
        action();
        return true;
    });
    return item;
}

void startGroup(DesktopMenuItem& menu)
{
    if (menu.Count() > 0 && !menu.items().back()->isSeparator())
        menu.addSeparator();
}

bool offersMenus(const WindowMainClass& window)
{
    return imUI::isBrowsing() && !window.imWindowLinkIsVisible;
}

void setCellMenu(WindowMainClass& window, DesktopListBox& list, std::function<void(DesktopMenuItem&)> build)
{
    list.CellPressed.connect([&window, build](int, int, int, int) {
        if (!IsContextualClick() || !offersMenus(window))
            return false;
        const auto menu = makeRef<DesktopMenuItem>();
        build(*menu);
        menu->PopUp();
        return true;
    });
    // The Menu key. A click beside the cells is left to the box.
    list.ConstructContextualMenu.connect([&window, build](DesktopMenuItem& menu, int, int) {
        if (IsContextualClick() || !offersMenus(window))
            return false;
        build(menu);
        return true;
    });
}

} // namespace mainWindow
