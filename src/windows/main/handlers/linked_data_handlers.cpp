// The linked-data box: refilling it, opening its records and registrations, and its contextual menus.
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/input/keyboard.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/lists/list_sorting.h"
#include "windows/lists/named_lists.h"
#include "windows/main/handlers/column_widths.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/handlers/menu_building.h"
#include "windows/main/main_window.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace mainWindow {

namespace {

// The clear comes before the sync, which then starts on emptied lists. The sync takes its module
// from the data box, since the linked lists follow the module shown there and not the tab of this
// box.
void refill(WindowMainClass& window)
{
    window.imLinkedDataBox1->imClearListboxes();
    imUI::imSetOSXToolbar();
    imLink::imSyncLinkedData(window.imDataBox1->imGetActiveModul(), false);
}

// Serves both the double click and Return or Enter, so the setting read below decides for the keys
// as well as for the mouse.
void openSelectedRows(const imListboxLinkData& list, imModul module)
{
    // The tests run from left to right and stop at the first that ends the method. The discard
    // request thus comes only after a selected row has been found, and a key pressed on an
    // unselected list never reaches it. Browsing is tested last, in the state that the request
    // leaves behind.
    if (imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked) || list.SelectedRowCount() == 0 ||
        !Main::WindowLink->imLinkRequestDiscard() || !imUI::isBrowsing())
        return;
    if (imDB::SUPRT->ShowRegistration_OnDoubleClick)
        Main::WindowLink->Show(module, true);
    else
        imLink::imLoadLinkedRecordsToDataBox(module, list);
}

void addColumnItems(DesktopMenuItem& menu, const QString& text)
{
    menu.addItem(text, MenuItem::ListboxLinkedDataBoxColumnSelect);
    imUI::imNamedLists(true).AppendMenu(menu);
}

// The two modules are read while the menu is being built, so the scripts are chosen for the pair
// shown at that moment: the data box's module and the linked tab's.
void addScripts(const WindowMainClass& window, DesktopMenuItem& menu)
{
    imPopUp::imContextMenuScripts(menu,
                                  {.box = imUI::imBox::linkedDataBox,
                                   .module = window.imDataBox1->imGetActiveModul(),
                                   .linkedModule = window.imLinkedDataBox1->imGetActiveModul()},
                                  true);
}

// Expects a selection, which buildListMenu has checked. With an address list and a user below the
// required level, the groups hold two items, then three, then the check-marked one; the delete
// item is left out, not disabled.
void addSelectionItems(DesktopMenuItem& menu, imModul module)
{
    using namespace imStrings;
    if (module == imModul::address) {
        startGroup(menu);
        menu.addItem(imPopUpDataBoxAddressesText7(), MenuItem::ListboxSendEmailFromLinkedDataBox);
        menu.addItem(imPopUpDataBoxAddressesText3(), MenuItem::ListboxPrintLabelFromLinkedDataBox);
    }
    if (imDB::imUserMeetsMinimumPermission(imPermissions::level::user)) {
        startGroup(menu);
        menu.addItem(imLinkedDataBoxDeleteRegistration(), MenuItem::Listbox_DeleteRegistration_FromLinkedDataBox);
    }
    startGroup(menu);
    menu.addItem(imLinkedDataBoxShowRegistration(), MenuItem::Listbox_ShowRegistration_FromLinkedDataBox);
    menu.addItem(imLinkedDataBoxShowRecordDetails(), MenuItem::ListboxDataBoxListAdd_FromLinkedDataBox);
    menu.addItem(imLinkedDataBoxCopyToLinkbox(), MenuItem::ListboxLinkBoxListAdd_FromLinkedDataBox);
    startGroup(menu);
    // The mark is read afresh whenever the menu is built, and shows the same setting by which
    // openSelectedRows chooses.
    menu.addItem(imLinkedDataBoxShowRegistrationOnDoubleClick(), MenuItem::Listbox_ShowRegistration_OnDoubleClick)
        ->SetHasCheckMark(imDB::SUPRT->ShowRegistration_OnDoubleClick);
}

void buildListMenu(const WindowMainClass& window, DesktopMenuItem& menu)
{
    const auto list = window.imLinkedDataBox1->imGetActiveListbox();
    // Export asks for rows, and the items below for a selection. With neither, the menu starts at
    // the column items, because startGroup adds nothing to an empty menu.
    if (list->hasRows()) {
        menu.addItem(imStrings::imLinkedDataBoxExcelSaveAs(), MenuItem::ListboxLinkedDataBoxExcelExport);
        menu.addItem(imStrings::imListboxSaveAsTabDelimited(), MenuItem::ListboxLinkedDataBoxTabDelimitedExport);
    }
    if (list->hasSelection())
        addSelectionItems(menu, window.imLinkedDataBox1->imGetActiveModul());
    startGroup(menu);
    addColumnItems(menu, imStrings::imLinkedDataBoxSelectListColumns());
    addScripts(window, menu);
}

void buildBoxMenu(const WindowMainClass& window, DesktopMenuItem& menu)
{
    addColumnItems(menu, arbStrings::Select_List_Columns());
    addAction(menu, "Reset Sorting", MenuItem::ListboxLinkedDataBoxClearSorting,
              imUI::imLinkedListSort::imClearSortSettings);
    addScripts(window, menu);
}

// The handlers keep references to the window and the list, so both must outlive the connections.
// The module is copied, as it stays the same for a list.
void connectList(WindowMainClass& window, imListboxLinkData& list, imModul module)
{
    list.DoublePressed.connect([&list, module] { openSelectedRows(list, module); });
    list.KeyUp.connect([&list, module](const QString& key) {
        if (Keys::isReturnOrEnter(key))
            openSelectedRows(list, module);
    });
    list.HeaderPressed.connect([&window, &list, module](int column) {
        // A press that comes while a sorted column is being marked is answered here, so that
        // marking cannot set off another sort or refill.
        if (lists::isMarkingSortedColumn())
            return true;
        // A list whose rows still come is read again in the new order, which its reader makes: sorting it here would
        // take every row first.
        const bool readsAgain = list.isFilling() && imUI::isBrowsing();
        // The press is handled before the refill, so that the reader finds the new order. A list
        // still filling while browsing gets false here and is then read again; a filled one gets
        // true and no refill.
        imUI::imLinkedListSort::headerPressed(module, list, column, !readsAgain);
        if (readsAgain)
            refill(window);
        return true;
    });
    list.ColumnsResized.connect([&window, &list, module] {
        // Asked at each resize, because the data box can change its module while the list keeps
        // its own. The widths are thus stored for the pair, under the table of their link.
        const imModul main = window.imDataBox1->imGetActiveModul();
        storeColumnWidths(list, linkKind(main, module).table, moduleInfo(main).word, moduleInfo(module).word);
    });
    setCellMenu(window, list, [&window](DesktopMenuItem& menu) { buildListMenu(window, menu); });
}

} // namespace

void connectLinkedDataBox(WindowMainClass& window)
{
    imLinkedDataBox& box = *window.imLinkedDataBox1;
    // The lists are indexed by module and dereferenced unchecked, so the box must hold one for
    // each entry of modules() before this runs.
    for (const ModuleInfo& info : modules())
        connectList(window, *box.lists[info.module], info.module);

    box.TabClick.connect([&window](int) {
        // The refill has to come first: whether the list is filling, asked just below, depends on
        // the reading that it starts.
        refill(window);
        // A long list that fills comes in the stored order from its reader already; sorting it would take every row.
        imUI::imLinkedListSort::imApplySort(!window.imLinkedDataBox1->imGetActiveListbox()->isFilling());
    });
    box.SearchControl1->Search.connect([&window] { refill(window); });

    box.ConstructContextualMenu.connect([&window](DesktopMenuItem& menu, int, int) {
        if (offersMenus(window))
            buildBoxMenu(window, menu);
        // Where no menus are offered, nothing is added, and the answer depends on what the menu
        // already held.
        return menu.Count() > 0;
    });
    box.TabClickedContextual.connect([&window](int, int) { window.imAction->imViewSelectLinkedListColumns(); });
    box.imListBoxHeaderContextualClick.connect(
        [&window](int, int, imModul) { window.imAction->imViewSelectLinkedListColumns(); });
}

} // namespace mainWindow
