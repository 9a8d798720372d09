// The link window's menu bar, the commands of its lists' menus, and its contextual menu in layout mode.
#include "controls/screens/field.h"
#include "core/app/ui_constants.h"
#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/buttons.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_list.h"
#include "windows/link/link_viewport.h"
#include "windows/link/link_window.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/script_menus.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/layout_tools.h"
#include "windows/shell/menus/layout_menus.h"
#include "windows/shell/menus/menu_bars.h"

using Actions = imMenuToolbarActions;
using Page = WindowScriptClass::Page;
using enum MenuItem;

namespace {

// For scripts of this window. The user's entries leave the Script menu until it is next opened.
void manageScripts(Page page)
{
    imScriptProperties record;
    record.RunWindowName = kLinkWindowName;
    WindowScriptClass::open(record, page);
    // onMenuBarSelected() builds these entries anew each time it runs, so nothing has to be put
    // back here after the manager has opened.
    imPopUp::imMenuScript_DynamicMenusRemove(*MenuBarLink());
}

// Each item here is handled by way of buttonOfItem(): addMenuHandlers() makes its command press
// that button, and onMenuBarSelected() greys the item while there is none. An item added to the
// list gets both.
constexpr MenuItem kRecordItems[] = {EditInsertNew, EditModify, EditSave, EditCancel, EditDelete};

} // namespace

// Handlers outlive this call, so what they need from its locals is captured by value. What can
// change later, such as the button of an item or the tabs shown, is looked up when the command
// runs.
void WindowLinkClass::addMenuHandlers()
{
    // The flag is taken by reference because the change must reach the imUI setting itself;
    // onConstructContextualMenu() reads the same flag to choose between the Show and Hide texts.
    const auto toggle = [this](bool& shown) {
        shown = !shown;
        CanvasBorder->Refresh();
        // With the rulers the screen's room to scroll changes.
        imLinkViewport->arrange();
    };
    // The Admin items serve the menu bar and the ModifyScreenLayout items the contextual menu.
    // Where both offer a command, such as saving the layout, they share one action, so the two
    // ways behave alike.
    const std::pair<MenuItem, std::function<void()>> handlers[] = {
        {ScriptManageScripts, [] { manageScripts(Page::script); }},
        {ScriptManageTemplates, [] { manageScripts(Page::templates); }},
        {ScriptManageProperties, [] { manageScripts(Page::properties); }},
        {AdminModifyScreenLayoutEdit, Actions::imModifyLayout},
        {AdminModifyScreenLayoutCancel, Actions::imModifyLayoutCancel},
        {AdminModifyScreenLayoutSave, Actions::imModifyLayoutSave},
        {AdminSelectAllControls, Actions::imModifyLayoutSelectAll},
        {AdminDeleteSelected, Actions::imModifyLayoutDeleteSelected},
        {AdminScreenFieldsExport, Actions::imAdminExportScreenSettingsDatabase},
        {ViewWindowCloseAll, Actions::imWindowScriptsCloseAll},
        {HelpHomepage, Actions::showHomePage},
        {HelpCheckforUpdates, Actions::checkForUpdates},
        {HelpAboutkalvoraPro, Actions::showAbout},

        {LinkListA_Clear, [this] { clearList(*imLinkListA); }},
        {LinkListA_ShowRegistrations, [this] { showRegistrations(); }},
        {LinkListB_Clear, [this] { clearList(*imLinkListB); }},

        {ModifyScreenLayoutSave, Actions::imModifyLayoutSave},
        {ModifyScreenLayoutCancel, Actions::imModifyLayoutCancel},
        {ModifyScreenLayoutShowGrid, [toggle] { toggle(imUI::imLayoutShowGridlines); }},
        {ModifyScreenLayoutShowRuler, [toggle] { toggle(imUI::imLayoutShowRuler); }},
        {ModifyScreenLayoutSelectAll, Actions::imModifyLayoutSelectAll},
        {ModifyScreenLayoutDeleteSelected, Actions::imModifyLayoutDeleteSelected},
        {ModifyScreenLayoutClearSelection, Actions::imModifyLayoutClearSelection},
    };
    for (const auto& handler : handlers) {
        // The function is copied out of the table, which is gone once this method returns.
        AddMenuHandler(handler.first, [run = handler.second] {
            run();
            return true;
        });
    }
    // The Edit menu's commands of records press the buttons, which the keys of those items reach so without Tab.
    for (const MenuItem item : kRecordItems) {
        AddMenuHandler(item, [this, item] {
            // Without a button the command does nothing, yet still counts as handled.
            if (const auto button = buttonOfItem(item))
                button->Press();
            return true;
        });
    }
    // The keys of the Window menu's modules turn to a module's tab as a click on it does; the tabs take no keys.
    for (const ModuleInfo& info : modules()) {
        AddMenuHandler(moduleItems(info.module).view, [this, module = info.module] {
            // A module without a tab has no index to pass on. With tabs for modules A and B, the
            // key of B clicks tab 1 and the key of a third module does nothing.
            if (m_tabModules.contains(module))
                tabClicked(int(m_tabModules.indexOf(module)));
            return true;
        });
    }
    ContextualMenuItemSelected.connect([](DesktopMenuItem& item) {
        // The control is found by the entry's text alone, so that text must stay what
        // imModifyLayoutSelect() looks for.
        if (item.is(ModifyScreenLayoutSelectOne))
            Actions::imModifyLayoutSelect(item.Text());
        return true;
    });
}

void WindowLinkClass::onMenuBarSelected()
{
    DesktopMenuItem& bar = *MenuBar();
    // The shortcuts of a hidden menu are dead too.
    bar.Child(AdminMenu)->SetVisible(imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin));
    bar.find(AdminScreenFieldsExport)->SetTooltip(imStrings::imMenuMainAdminExportScreenDatabaseToolTip());
    // Follows the same test as the key handlers: a module's item shows only while the module has a
    // tab.
    for (const ModuleInfo& info : modules())
        itemOf(bar, moduleItems(info.module).view)->SetVisible(m_tabModules.contains(info.module));
    enableLayoutItems(bar);
    for (const MenuItem item : kRecordItems)
        bar.find(item)->SetEnabled(bool(buttonOfItem(item)));

    updateScriptItems(bar);
    // Removing comes before adding; otherwise each run would append the user's scripts again, and
    // three entries would become six.
    imPopUp::imMenuScript_DynamicMenusRemove(bar);
    imPopUp::imContextMenuScripts(*bar.Child(ScriptMenu),
                                  {.box = imUI::imBox::menuBarLink, .module = imLinkFrom, .linkedModule = imLinkTo},
                                  false);
    ScreenWindow::onMenuBarSelected();
}

// Outside layout mode only Edit can be enabled. In it Edit is off, while Cancel, Save and Select
// All are on; Delete needs a selected control as well.
void WindowLinkClass::enableLayoutItems(const DesktopMenuItem& bar) const
{
    const bool layouting = imUI::isLayouting();
    bar.find(AdminModifyScreenLayoutEdit)->SetEnabled(!layouting && imUI::imIsEnabledModifyLayout);
    for (const MenuItem item : {AdminModifyScreenLayoutCancel, AdminModifyScreenLayoutSave, AdminSelectAllControls})
        bar.find(item)->SetEnabled(layouting);
    bar.find(AdminDeleteSelected)->SetEnabled(layouting && Actions::imModifyLayoutHasSelectedControl());
    // Without layout tools the history items keep the state they had.
    if (const auto tools = LayoutTools::current.get())
        tools->enableHistoryItems(bar);
}

bool WindowLinkClass::onConstructContextualMenu(DesktopMenuItem& base, int x, int y)
{
    using namespace imStrings;
    // All three conditions must hold for the layout menu; in every other case the base class
    // builds its own.
    if (!imUI::isLayouting() || imUI::isEditingLink() || !imUI::imIsEnabledModifyLayout)
        return ScreenWindow::onConstructContextualMenu(base, x, y);

    base.addItem(imPopUpDataBoxSaveLayout(), ModifyScreenLayoutSave);
    base.addItem(imPopUpDataBoxCancelLayout(), ModifyScreenLayoutCancel);
    // The text names what a click will do, so it is the reverse of the present state: a visible
    // grid offers Hide.
    base.addItem(imUI::imLayoutShowGridlines ? imPopUpDataBoxLayoutHideGrid() : imPopUpDataBoxLayoutShowGrid(),
                 ModifyScreenLayoutShowGrid);
    base.addItem(imUI::imLayoutShowRuler ? imPopUpDataBoxLayoutHideRuler() : imPopUpDataBoxLayoutShowRuler(),
                 ModifyScreenLayoutShowRuler);
    base.addSeparator();
    base.addItem(imMenuMainAdminSelectAllControls(), ModifyScreenLayoutSelectAll);
    imPopUp::imPopupSelectOverlay(*base.addItem(imMenuMainAdminSelectOneControl(), ModifyScreenLayoutSelectOne), *this,
                                  imLinkGetActiveModulName());
    // These two are left out when nothing is selected, whereas the menu bar keeps its Delete item
    // and greys it.
    if (Actions::imModifyLayoutHasSelectedControl()) {
        base.addItem(imMenuMainAdminClearControls(), ModifyScreenLayoutDeleteSelected);
        base.addItem(imMenuMainAdminClearSelection(), ModifyScreenLayoutClearSelection);
    }
    return true;
}
