/*
 * Fills and shows contextual menus for lists by two routes. A contextual click on a cell gets a
 * new menu, which the caller's `build` fills before it pops up; otherwise the menu that the list
 * hands over is emptied, filled by the same `build` and given sort items. Both routes ask
 * offersMenus first. Items are appended, so the order of the calls is the order on screen.
 */
#include "windows/main/handlers/menu_building.h"

#include "controls/state/edit_state.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "windows/main/main_window.h"

namespace mainWindow {

namespace {

// The keyboard's way to the headers.
void addSortItems(DesktopMenuItem& menu, DesktopListBox& list)
{
    // Leaves before startGroup, so that no separator is added without a submenu after it.
    if (!list.HasHeader() || !list.hasRows())
        return;
    startGroup(menu);
    const auto columns = menu.addItem("Sort By");
    for (int column = 0; column < list.ColumnCount(); ++column) {
        // The index stays the list's own: with widths 80, 0 and 60, the two items press headers 0
        // and 2.
        if (list.ColumnWidthActual(column) > 0)
            addAction(*columns, list.HeaderAt(column), {}, [&list, column] { list.PressHeader(column); });
    }
}

} // namespace

Ref<DesktopMenuItem> addAction(DesktopMenuItem& menu, const QString& text, const MenuName& name,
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
    list.ConstructContextualMenu.connect([&window, &list, build](DesktopMenuItem& menu, int, int) {
        if (IsContextualClick() || !offersMenus(window))
            return false;
        // The list has put in the items that it has as a field of a screen.
        menu.removeAll();
        build(menu);
        addSortItems(menu, list);
        return true;
    });
}

} // namespace mainWindow
