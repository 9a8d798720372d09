// Lists A and B of the link window: filling them, their selection, search fields and buttons.
#include "controls/chrome/painting.h"
#include "controls/containers/box_buttons.h"
#include "controls/containers/splitter.h"
#include "controls/fields/field_scripts.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/db/session/session.h"
#include "core/pictures/pictures.h"
#include "core/texts/module_texts.h"
#include "core/texts/texts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"
#include "windows/link/address_pop_over.h"
#include "windows/link/link_list.h"
#include "windows/link/link_search.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"
#include "windows/shell/menus/menu_bars.h"

namespace {

void paintModuleIcon(const imListbox& list, Graphics& g, int row)
{
    constexpr int kIconSize = 16;
    if (const ModuleInfo* info = moduleByWord(list.RowTagAt(row).toString()))
        imUI::drawRowIcon(g, pictures::moduleIcon(info->module, kIconSize), list.RowSelectedAt(row));
}

// Without waiting for the hits of a search that are still to come. A list that fills is not empty: its rows, as they
// come, would close a search offered meanwhile and take away what was typed there.
bool isEmpty(const imLinkList& list)
{
    const auto listbox = list.imGetVisibleListbox();
    return !listbox->hasRows() && !listbox->isFilling();
}

void showSearchField(imLinkList& list)
{
    list.searchfield->SetVisible(true);
    list.imLinkButtons->SetVisible(false);
    list.searchfield->FocusSearch();
}

// Without waiting for the rows of a long selection that are still to come.
void selectFirstRow(imListbox& list)
{
    if (list.hasRows())
        list.SetSelectedRowIndex(0);
}

} // namespace

void WindowLinkClass::addLists()
{
    imLinkListA = add<imLinkList>({"imLinkListA", {530, 60, 450, 147}, Lock::LTR});
    imSplitterLinkHorizontal = add<imSplitter>({"imSplitterLinkHorizontal", {530, 207, 450, 10}, Lock::LTR});
    imLinkListB = add<imLinkList>({"imLinkListB", {530, 217, 450, 273}, Lock::All});

    imSplitterLinkHorizontal->MinBeforeArea = 150;
    imSplitterLinkHorizontal->MinAfterArea = 200;
    imSplitterLinkHorizontal->DockBeforeSize = imSplitterLinkHorizontal->DockAfterSize = 60;
    imSplitterLinkHorizontal->AddControl(imLinkListA, true);
    imSplitterLinkHorizontal->AddControl(imLinkListB, false);
    imSplitterLinkVertical->AddControl(imLinkListA, false);
    imSplitterLinkVertical->AddControl(imLinkListB, false);
    imSplitterLinkVertical->AddControl(imSplitterLinkHorizontal, false);

    connectList(*imLinkListA);
    connectList(*imLinkListB);

    // List A shows any module on its first page, and has no ticks.
    imLinkListA->hasScriptMenu = false;
    imLinkListA->imGetVisibleListbox()->SetColumnCount(imLinkList::kTickColumn);
    imLinkListA->imGetVisibleListbox()->GUID = "068978B8-B92F-412C-81FF-C9202EA4C3C8";
    imLinkListA->MouseDown.connect([this](int, int) {
        imLinkSearchCancel();
        return false;
    });
    // The window registers the pair of the selected rows, one at a time; so list B, like list A, lets one row be
    // selected, and no highlighted record is left that would not be registered.
    for (const auto& listbox : imLinkListB->imListboxLinks) {
        listbox->FocusReceived.connect([this] {
            if (!m_closingSearch && isEmpty(*imLinkListB))
                showSearchField(*imLinkListB);
        });
    }
}

void WindowLinkClass::connectList(imLinkList& list)
{
    list.imName = list.Name();
    list.ParentName = list.WindowName = kLinkWindowName;
    list.HasScript = true;

    list.imButtonPlusClicked.connect([this, &list] { plusPressed(list); });
    list.imButtonMinusClicked.connect([this, &list] {
        if (!imLinkRequestDiscard())
            return;
        imLinkClearFields();
        removeSelectedRows(*list.imGetVisibleListbox());
        imLinkSetButtons();
    });
    list.imButtonActionClicked.connect([this, &list](QPoint at) { showListActions(list, at); });
    list.searchfield->Cancelled.connect([this] { imLinkSearchCancel(); });
    list.searchfield->Searched.connect([this, &list] {
        tickLinkedRows();
        imLinkSetButtons();
        // The hits have closed the search field, which gave way to the buttons, no stops of the Tab round: a screen
        // reader is told the key that opens it again, once it has read the first hit, which takes the focus later
        // and which it would drop for what comes before.
        constexpr int kAfterTheFirstHit = 1000;
        if (!list.searchfield->Visible() && !isEmpty(list))
            Announce(imStrings::imLinkListKeys(), kAfterTheFirstHit);
    });
    list.imListboxSelectionChanged.connect(
        [this, &list](imListbox& listbox, int, int) { selectionChanged(list, listbox); });
    list.imListboxDoubleClick.connect([this](imListbox& listbox) { openInMainWindow(listbox); });
    list.imListboxRowsAdded.connect([this](imListbox&) { imLinkSearchCancel(); });
    list.imListboxMouseExit.connect([](imListbox&) { imCloseCurrentPopOver(); });
    list.imCellBackgroundPaint.connect([](Graphics& g, int row, int column, imListbox& listbox) {
        if (row < listbox.arrivedRowCount() && column == imLinkList::kIconColumn)
            paintModuleIcon(listbox, g, row);
        return true;
    });
    list.imListboxCellClick.connect([&list](int row, int column, int, int, imListbox& listbox) {
        if (list.imGetModul() == imModul::address && (Keyboard::OptionKey() || column == imLinkList::kIconColumn))
            showAddressPopOver(refTo(&listbox), row, column);
        return false;
    });
    for (const auto& listbox : list.imListboxLinks)
        connectListbox(list, *listbox);
}

void WindowLinkClass::connectListbox(imLinkList& list, imListbox& listbox)
{
    listbox.RequiresSelection = true;
    listbox.SetFontName(imUI::imFontListMac);
    listbox.SetFontSize(imUI::imFontSizeMacLists);

    // Not on the container, which also hears what is typed into its search field.
    listbox.KeyDown.connect([this, &list, &listbox](const QString& key) {
        if (key == "+") {
            plusPressed(list);
        } else if (key == "-" && imLinkRequestDiscard()) {
            removeSelectedRows(listbox);
            imLinkSetButtons();
        }
        return key == "+" || key == "-";
    });
    // The bar's action button takes no keys: the list's own menu, which the menu key opens where the keys are, offers
    // what it offers, ahead of the list's scripts.
    listbox.ConstructContextualMenu.connect([this, &list](DesktopMenuItem& base, int, int) {
        if (imUI::isLayouting() || isEmpty(list))
            return false;
        if (base.Count() > 0)
            base.addSeparator();
        addListActions(list, base);
        return false;
    });
}

void WindowLinkClass::fillLists()
{
    const ScopedValue filling(mLinkRestoringSelection, true);
    const auto listA = imLinkListA->imGetVisibleListbox();
    imLinkListA->fixedModule = imLinkFrom;
    imLinkListA->imLabelHeader->SetText("FROM DATABOX : " + moduleTexts::singular(imLinkFrom));
    imLinkListA->imSetSearchScope(listA, imLinkFrom);
    listA->DeleteAllRows();
    imLink::imLinkListA_AddRows(*listA);
    selectFirstRow(*listA);

    for (const auto& listbox : imLinkListB->imListboxLinks)
        listbox->DeleteAllRows();
    imLink::imLinkListB_AddRows();
    for (const auto& listbox : imLinkListB->imListboxLinks)
        selectFirstRow(*listbox);
}

void WindowLinkClass::imLinkListB_Switch()
{
    imLinkListB->imLabelHeader->SetText("FROM LINKBOX : " + moduleTexts::plural(imLinkTo));
    imLinkListB->ppLists->SetSelectedPanelIndex(moduleInfo(imLinkTo).index);
    imLinkListB->imSetSearchScope(imLinkListB->imGetVisibleListbox(), imLinkTo);
}

bool WindowLinkClass::imLinkListsHaveSelectedRecords() const
{
    return imLinkListA->imGetVisibleListbox()->SelectedRowCount() > 0 &&
           imLinkListB->imGetVisibleListbox()->SelectedRowCount() > 0;
}

std::optional<RecordPair> WindowLinkClass::selectedPair() const
{
    if (!imLinkListsHaveSelectedRecords())
        return std::nullopt;
    return RecordPair{ListedRecord::selectedIn(*imLinkListA->imGetVisibleListbox()),
                      ListedRecord::selectedIn(*imLinkListB->imGetVisibleListbox())};
}

void WindowLinkClass::selectionChanged(imLinkList& list, imListbox& listbox)
{
    if (!imLinkBeforeSelectionChange(listbox) || !ScreenWindow::main() || !ScreenWindow::main()->imWindowLinkIsVisible)
        return;
    imLinkSearchCancel();
    if (&list == imLinkListA.get() && imLinkListB->imGetVisibleListbox()->SelectedRowCount() == 1)
        tickLinkedRows();
    showSelectedPair();

    const bool runsScript = &list == imLinkListA.get() ? imLinkListsHaveSelectedRecords()
                                                       : imLinkListA->imGetVisibleListbox()->SelectedRowCount() > 0;
    if (runsScript && listbox.hasRows() && !IsContextualClick())
        list.runScript({.trigger = ScriptTrigger::keyUpOrSelection});
}

void WindowLinkClass::showSelectedPair()
{
    const auto pair = selectedPair();
    if (pair && imLinkListB->imGetVisibleListbox()->SelectedRowCount() == 1)
        imLinkFillDetail(*pair);
    else
        imLinkClearFields();
    imLinkSetButtons();
}

void WindowLinkClass::tickLinkedRows()
{
    const auto listA = imLinkListA->imGetVisibleListbox();
    const auto listB = imLinkListB->imGetVisibleListbox();
    if (listA->SelectedRowCount() == 0 || listB->RowCount() == 0)
        return;
    const QSet<QString> linked =
        imDB::linkController(imLinkFrom, imLinkTo)->linkedIDs(ListedRecord::selectedIn(*listA).id, imLinkFrom);
    // A record without links reads no id.
    for (int row = 0; row < listB->RowCount(); ++row)
        listB->SetCellCheckBoxValueAt(row, imLinkList::kTickColumn,
                                      !linked.isEmpty() &&
                                          linked.contains(listB->CellTextAt(row, imLinkList::kIdColumn)));
}

void WindowLinkClass::imLinkSearchOpen()
{
    if (!imLinkRequestDiscard() || imUI::isLayouting())
        return;
    if (isEmpty(*imLinkListA))
        showSearchField(*imLinkListA);
    else if (isEmpty(*imLinkListB))
        showSearchField(*imLinkListB);
}

// The rooms below the window read the ids of its lists' rows through its face.
static_assert(imLinkList::kIdColumn == LinkWindowFace::kIdColumn);

Ref<imListbox> WindowLinkClass::shownList(LinkListSide side) const
{
    return (side == LinkListSide::A ? imLinkListA : imLinkListB)->imGetVisibleListbox();
}

imModul WindowLinkClass::shownModule(LinkListSide side) const
{
    return (side == LinkListSide::A ? imLinkListA : imLinkListB)->imGetModul();
}

Ref<imListbox> WindowLinkClass::listOfModule(LinkListSide side, imModul module) const
{
    return at((side == LinkListSide::A ? imLinkListA : imLinkListB)->imListboxLinks, moduleInfo(module).index);
}

void WindowLinkClass::imLinkSearchCancel()
{
    // An empty list B would answer the focus by opening its search field again.
    const ScopedValue closing(m_closingSearch, true);
    for (const auto& list : {imLinkListB, imLinkListA}) {
        if (!list->searchfield->Visible())
            continue;
        list->searchfield->SetVisible(false);
        list->imLinkButtons->SetVisible(true);
        list->imGetVisibleListbox()->SetFocus();
    }
}

void WindowLinkClass::plusPressed(imLinkList& list)
{
    if (!imLinkRequestDiscard())
        return;
    imLinkSearchCancel();
    showSearchField(list);
}

void WindowLinkClass::addListActions(imLinkList& list, DesktopMenuItem& menu)
{
    const bool isListA = &list == imLinkListA.get();
    menu.addItem(imStrings::imLinkListButtonClear(), isListA ? MenuItem::LinkListA_Clear : MenuItem::LinkListB_Clear);
    if (isListA && list.imGetVisibleListbox()->SelectedRowCount() > 0)
        menu.addItem(imStrings::imLinkListButtonShowRegistrations(), MenuItem::LinkListA_ShowRegistrations);
}

void WindowLinkClass::showListActions(imLinkList& list, QPoint at)
{
    if (isEmpty(list))
        return;
    const auto menu = makeRef<DesktopMenuItem>();
    addListActions(list, *menu);
    // Just left of the button, and clear of the bar.
    menu->PopUp(at.x() - 3, at.y() + 5);
}

void WindowLinkClass::clearList(imLinkList& list)
{
    if (!imLinkRequestDiscard())
        return;
    list.imGetVisibleListbox()->DeleteAllRows();
    const auto listB = imLinkListB->imGetVisibleListbox();
    for (int row = 0; row < listB->RowCount(); ++row)
        listB->SetCellCheckBoxValueAt(row, imLinkList::kTickColumn, false);
    showSelectedPair();
}

void WindowLinkClass::showRegistrations()
{
    if (!imLinkRequestDiscard())
        return;
    imLinkListB->imGetVisibleListbox()->DeleteAllRows();
    imLink::imLinkListB_AddRows_Registrations();
    showSelectedPair();
}

void WindowLinkClass::openInMainWindow(const imListbox& listbox)
{
    if (imUI::isEditingLink() || listbox.SelectedRowCount() == 0)
        return;
    const auto record = ListedRecord::selectedIn(listbox);
    if (!record.isComplete())
        return;
    imLinkHide();
    imLink::openInDataBox(record.info->module, record.id, false);
}
