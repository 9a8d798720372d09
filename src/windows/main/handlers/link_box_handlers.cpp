// Clicks in the link box, and its contextual menu.
#include "controls/fields/lists/list_field.h"
#include "core/texts/texts.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/links/link.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/handlers/menu_building.h"
#include "windows/main/main_window.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/menus/menu_bars.h"

namespace mainWindow {

namespace {

// Words the entry by what would be collected: the record shown in the detail view, or the selected
// rows in the list view.
void addItemThatCollects(const imDataBox& source, DesktopMenuItem& menu)
{
    const QString what = " " + source.imGetActiveModulName() + " " + arbStrings::from_Databox();
    // Counting up to 2 is enough to tell none, one and several apart.
    const int selected = source.imGetActiveListbox()->selectedRowCountUpTo(2);
    const QString text = !source.imIsListView() ? arbStrings::Add() + what
                         : selected == 1        ? arbStrings::Add_selected() + what
                                                : arbStrings::Copy_Selected_Records_Fr();
    // In the list view at least one row must be selected. With none the text is the one for
    // several records, but the entry is disabled. In the detail view the record shown needs an ID
    // of 1 or more.
    menu.addItem(text, MenuItem::LinkBoxListAdd)
        ->SetEnabled(source.imIsListView() ? selected > 0 : source.imGetCurrentID() >= 1);
}

void buildMenu(WindowMainClass& window, DesktopMenuItem& menu)
{
    const imLinkBox& box = *window.imLinkBox1;
    addItemThatCollects(*window.imDataBox1, menu);
    // With an empty list the menu holds only the entry that collects and the scripts.
    if (box.ListboxLinkBox->hasRows()) {
        startGroup(menu);
        // Only an item that is not a folder can be opened in a registration window, so the entry
        // and its separator are left out for folders.
        const auto selected = box.itemAt(box.ListboxLinkBox->SelectedRowIndex());
        if (selected && !selected->isFolder) {
            menu.addItem(arbStrings::Open_In_Registration_Win(), MenuItem::LinkBoxOpenRegistration);
            startGroup(menu);
        }
        // Removing needs a selection, while clearing needs only rows.
        if (box.ListboxLinkBox->hasSelection())
            menu.addItem(arbStrings::Remove_Selected_Item(), MenuItem::LinkBoxListRemove);
        menu.addItem(arbStrings::Clear_List(), MenuItem::LinkBoxListClear);
    }
    imPopUp::imContextMenuScripts(menu, {imUI::imBox::linkBox, window.imDataBox1->imGetActiveModul()}, true);
}

// While a record or the layout is being edited the press ends here with true, before it can change
// the selection or open anything.
bool handleCellPress(WindowMainClass& window, int row, int column)
{
    if (imUI::isEditingRecord() || imUI::isLayouting())
        return true;
    // The menu's entries act on the selected rows, so a contextual click on a row outside the selection selects it
    // alone first; one inside the selection keeps it, for removing several rows.
    imListbox& list = *window.imLinkBox1->ListboxLinkBox;
    // The row is checked against the rows that have arrived before its selection is asked for, so
    // a click below the last row leaves the selection alone.
    if (IsContextualClick() && row >= 0 && row < list.arrivedRowCount() && !list.RowSelectedAt(row))
        list.SetSelectedRowIndex(row);
    // A plain click on the icon, or an Alt-click in any column, opens the item. The row is
    // selected first, because the menu handler is not told which one was clicked. A folder is
    // selected but not opened.
    if (!IsContextualClick() && (column == imLinkBox::kIconColumn || Keyboard::AltKey())) {
        list.SetSelectedRowIndex(row);
        if (const auto item = window.imLinkBox1->itemAt(row); item && !item->isFolder)
            window.runMenuHandler(MenuItem::LinkBoxOpenRegistration);
    }
    return false;
}

// After the tick has changed, so that the two cannot disagree.
void keepOrForget(const imListbox& list, int row)
{
    // The ID and the tag together identify the item in both calls. The text is needed only for
    // saving.
    const QString id = list.CellTextAt(row, imLinkBox::kIdColumn);
    const QString tag = list.RowTagAt(row).toString();
    if (list.CellCheckBoxValueAt(row, imLinkBox::kKeepColumn))
        imLink::imLinkBox_ItemSave(id, list.CellTextAt(row, imLinkBox::kTextColumn), tag);
    else
        imLink::imLinkBox_ItemRemove(id, tag);
}

// Double clicks and Return or Enter both end here, and outside browsing they do nothing. The
// record browser is updated last, after the record has been loaded.
void openSelectedItem(WindowMainClass& window)
{
    if (!imUI::isBrowsing())
        return;
    window.imLinkBox1->imLoadRecord(true);
    window.imDataBox1->updateRecordBrowser();
}

} // namespace

void connectLinkBox(WindowMainClass& window)
{
    imListbox& list = *window.imLinkBox1->ListboxLinkBox;
    list.CellPressed.connect([&window](int row, int column, int, int) { return handleCellPress(window, row, column); });
    // Actions in other columns are ignored, so only a change of the keep box saves or removes an
    // item.
    list.CellAction.connect([&list](int row, int column) {
        if (column == imLinkBox::kKeepColumn)
            keepOrForget(list, row);
    });
    list.DoublePressed.connect([&window] { openSelectedItem(window); });
    // Space ticks the row's keep box, as a click on it does, for the keys alone.
    list.KeyDown.connect([&list](const QString& key) {
        // The conditions are tested from left to right, so the box is pressed only for a space
        // without Alt. For other keys the result is false.
        return key == " " && !Keyboard::AltKey() && list.pressCheckBoxAt(list.currentRow(), imLinkBox::kKeepColumn);
    });
    list.KeyUp.connect([&window](const QString& key) {
        if (Keys::isReturnOrEnter(key))
            openSelectedItem(window);
    });

    // The same menu is built from two places, the cells of the list and the box around it, so that
    // it is also offered where there is no row.
    setCellMenu(window, list, [&window](DesktopMenuItem& menu) { buildMenu(window, menu); });
    window.imLinkBox1->ConstructContextualMenu.connect([&window](DesktopMenuItem& menu, int, int) {
        if (offersMenus(window))
            buildMenu(window, menu);
        return menu.Count() > 0;
    });
}

} // namespace mainWindow
