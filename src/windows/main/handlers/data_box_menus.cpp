// The contextual menus of the data box: that of its lists, and that of the box itself, above all of a detail screen.
#include "controls/fields/lists/list_field.h"
#include "core/app/ui_constants.h"
#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "windows/lists/named_lists.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/handlers/menu_building.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/layout_menus.h"
#include "windows/shell/menus/menu_bars.h"

namespace mainWindow {

namespace {

using enum MenuItem;

// The items that the lists share with the box, which have names of their own in the lists.
struct SharedItems {
    MenuItem printLabel;
    MenuItem sendEmail;
    MenuItem modifyLayout;
};
constexpr SharedItems kBoxItems = {PrintLabel, SendEmail, ModifyScreenLayout};
constexpr SharedItems kListItems = {ListboxPrintLabel, ListboxSendEmail, ListboxModifyScreenLayout};

void addAddressItems(WindowMainClass& window, DesktopMenuItem& menu, const SharedItems& items)
{
    if (window.imDataBox1->imGetActiveModul() != imModul::address || !window.imDataBox1->imSelectedRecordAvailable())
        return;
    menu.addItem(imStrings::imPopUpDataBoxAddressesText3(), items.printLabel);
    menu.addItem(imStrings::imPopUpDataBoxAddressesText7(), items.sendEmail);
}

void addEditorAndScripts(WindowMainClass& window, DesktopMenuItem& menu, const SharedItems& items)
{
    if (imUI::imIsEnabledModifyLayout && imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin)) {
        startGroup(menu);
        menu.addItem(imStrings::imPopUpDataBoxEditLayout(), items.modifyLayout);
    }
    const imModul module = window.imDataBox1->imGetActiveModul();
    imPopUp::imContextMenuScripts(menu, {imUI::imBox::dataBox, module, moduleInfo(module).listBox}, false);
}

void buildListMenu(WindowMainClass& window, DesktopMenuItem& menu)
{
    if (window.imDataBox1->imHasRecords()) {
        menu.addItem(imStrings::imMenuMainEditShowRegistrations(), ListboxDataBoxShowRegistrations);
        menu.addItem(imStrings::imLinkedDataBoxExcelSaveAs(), ListboxDataBoxExcelExport);
        menu.addItem(imStrings::imListboxSaveAsTabDelimited(), ListboxDataBoxTabDelimitedExport);
        startGroup(menu);
        addAddressItems(window, menu, kListItems);
        menu.addItem(imStrings::imLinkedDataBoxCopyToLinkbox(), ListboxLinkBoxListAdd);
    }
    startGroup(menu);
    menu.addItem(imStrings::imLinkedDataBoxSelectListColumns(), ListboxDataBoxColumnSelect);
    imUI::imNamedLists(false).AppendMenu(menu);
    addEditorAndScripts(window, menu, kListItems);
}

void buildBoxMenu(WindowMainClass& window, DesktopMenuItem& menu)
{
    const imDataBox& box = *window.imDataBox1;
    addAddressItems(window, menu, kBoxItems);
    if (!box.imIsListView()) {
        menu.addItem(arbStrings::Add() + " " + box.imGetActiveModulName() + " " + arbStrings::to_Linkbox(),
                     LinkBoxListAdd)
            ->SetEnabled(box.imGetCurrentID() >= 1);
    }
    addEditorAndScripts(window, menu, kBoxItems);
}

void buildLayoutMenu(WindowMainClass& window, DesktopMenuItem& menu)
{
    using namespace imStrings;
    const auto addSwitch = [&](bool& shown, MenuItem name, const QString& hideText, const QString& showText) {
        addAction(menu, shown ? hideText : showText, name, [&window, &shown] {
            shown = !shown;
            window.Refresh();
        });
    };
    addSwitch(imUI::imLayoutShowGridlines, ModifyScreenLayoutShowGrid, imPopUpDataBoxLayoutHideGrid(),
              imPopUpDataBoxLayoutShowGrid());
    addSwitch(imUI::imLayoutShowRuler, ModifyScreenLayoutShowRuler, imPopUpDataBoxLayoutHideRuler(),
              imPopUpDataBoxLayoutShowRuler());
    menu.addSeparator();
    addAction(menu, imMenuMainAdminSelectAllControls(), ModifyScreenLayoutSelectAll,
              [] { imMenuToolbarActions::imModifyLayoutSelectAll(); });
    // One entry for each field of the screen shown, also those that the mouse cannot reach.
    const auto selectOne = menu.addItem(imMenuMainAdminSelectOneControl(), ModifyScreenLayoutSelectOne);
    imPopUp::imPopupSelectOverlay(*selectOne, window, window.imDataBox1->imGetActiveModulName());
    for (const auto& entry : selectOne->items()) {
        entry->MenuItemSelected.connect([name = entry->Text()] {
            imMenuToolbarActions::imModifyLayoutSelect(name);
            return true;
        });
    }
    if (imMenuToolbarActions::imModifyLayoutHasSelectedControl()) {
        addAction(menu, imMenuMainAdminClearControls(), ModifyScreenLayoutDeleteSelected,
                  [] { imMenuToolbarActions::imModifyLayoutDeleteSelected(); });
        addAction(menu, imMenuMainAdminClearSelection(), ModifyScreenLayoutClearSelection,
                  [] { imMenuToolbarActions::imModifyLayoutClearSelection(); });
    }
}

} // namespace

void connectDataBoxMenus(WindowMainClass& window)
{
    imDataBox& box = *window.imDataBox1;
    for (const auto& list : box.lists)
        setCellMenu(window, *list, [&window](DesktopMenuItem& menu) { buildListMenu(window, menu); });

    box.ConstructContextualMenu.connect([&window, &box](DesktopMenuItem& menu, int, int) {
        if (imUI::isLayouting() && imUI::imIsEnabledModifyLayout && !window.imWindowLinkIsVisible)
            buildLayoutMenu(window, menu);
        else if (offersMenus(window) && box.imHasRecords())
            buildBoxMenu(window, menu);
        return menu.Count() > 0;
    });

    box.TabClickedContextual.connect([&window, &box](int, int) {
        if (box.imIsListView())
            window.imAction->imViewSelectListColumns();
    });
    box.imListBoxHeaderContextualClick.connect(
        [&window](int, int, imModul) { window.imAction->imViewSelectListColumns(); });
}

} // namespace mainWindow
