/*
 * Builds the pages of lists and turns what happens in them into events of this one field, with the
 * list concerned as an extra argument. The constructor makes the page panel before the lists that
 * sit on it, and the lists before the search field, which starts out pointing at the first of
 * them. From then on the selected page decides which list counts as visible and, unless
 * fixedModule is set, which module. The button bar follows the rows of the visible list, through
 * that list's row events or through imSetSearchScope.
 */
#include "windows/link/link_list.h"

#include "controls/chrome/picture_button.h"
#include "controls/containers/box_buttons.h"
#include "controls/fields/field_menu.h"
#include "controls/fields/lists/list_field.h"
#include "controls/state/edit_state.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"
#include "windows/link/link_search.h"

using enum imUI::imBtnStatus;
using imUI::imBoxButton;

namespace {

// In the field of 200 by 200 this leaves one point free at the left and right for the frame, and
// ends at 20 + 155 = 175, where the button bar begins.
constexpr QRect kListBounds(1, 20, 198, 155);
constexpr int kRowHeight = 18;

} // namespace

imLinkList::imLinkList() : Field(200, 200)
{
    imLabelHeader = add<DesktopLabel>({"imLabelHeader", {4, 0, 196, 20}, Lock::LTR});
    imLabelHeader->SetTextColor(Qt::black);
    // Read at opening and not here, so that an owner can still set imListTitleTextSize after
    // construction.
    imLabelHeader->Opening.connect([this] { imLabelHeader->SetFontSize(imListTitleTextSize); });
    ppLists = add<DesktopPagePanel>({"ppLists", kListBounds, Lock::All}, kModuleCount);
    for (int page = 0; page < kModuleCount; ++page)
        addList(page);
    addButtons();
    // Lies within the strip of the button bar (177 to 197 inside 175 to 199), so only one of the
    // two should show at a time; it starts hidden.
    searchfield = add<imLinkSearchContainer>(
        {.name = "searchfield", .bounds = {3, 177, 194, 20}, .locks = Lock::LRB, .visible = false});
    searchfield->imCurrentListbox = imListboxLinks.front();
    releaseOnClose(imButtonPlusClicked, imButtonMinusClicked, imButtonActionClicked, imButtonHelpClicked,
                   imCellBackgroundPaint, imLinkListGotFocus, imListboxCellClick, imListboxDoubleClick,
                   imListboxMouseDown, imListboxMouseExit, imListboxRowsAdded, imListboxRowsCleared,
                   imListboxSelectionChanged, Open);
}

void imLinkList::onOpening()
{
    Field::onOpening();
    Open();
}

void imLinkList::addList(int page)
{
    // Names count from 1 and pages from 0: page 0 holds imListboxLinks1.
    const QString name = QString("imListboxLinks%1").arg(page + 1);
    const auto list = add<imListbox>({name, kListBounds, Lock::All, {}, ppLists, page});
    list->imName = name;
    list->ParentName = "WindowLink";
    list->imReadOnly = true;
    list->SetColumnCount(kTickColumn + 1);
    // The width 0 hides the id but keeps it readable as cell text; the star gives the record's
    // text whatever the icon and the tick leave.
    list->SetColumnWidths("0,20,*,20");
    // No heading row shows; the tools name the tick by its heading.
    list->SetHeaderAt(kTickColumn, arbStrings::Registered());
    list->SetDefaultRowHeight(kRowHeight);
    list->SetGridLinesVertical(DesktopListBox::GridLines::ThinDotted);
    list->SetHasBorder(false);
    list->SetAccessibleLabel(*imLabelHeader);
    // Its search field gives way to the buttons once a search has added rows, and the buttons are no stops of the Tab
    // round: the keys that open the search again are told with the list.
    list->SetAccessibleDescription(imStrings::imLinkListKeys());

    list->CellPressed.connect([](int, int column, int, int) { return column == kTickColumn; });
    // Rows may also change in a list on a hidden page, which must not alter buttons that stand for
    // the visible one. The handler uses imListboxLinks and imLinkButtons, so no list may gain or
    // lose rows before the constructor has filled both.
    const auto followRows = [this, page] {
        if (ppLists->SelectedPanelIndex() == page)
            updateButtons(*imListboxLinks[page]);
    };
    list->imRowsAdded.connect(followRows);
    list->imRowsCleared.connect(followRows);
    // Connected after the handlers above, so that the host finds the buttons already set when it
    // hears of the rows.
    passOnEvents(*list);
    imListboxLinks.push_back(list);
}

// After the list's own handlers, which come first.
void imLinkList::passOnEvents(imListbox& list)
{
    // A plain pointer is enough, as the handlers belong to the list's own events; a Ref held in
    // them would keep the list alive through itself.
    imListbox* const from = &list;
    list.PaintCellBackground.connect(
        [this, from](Graphics& g, int row, int column) { return imCellBackgroundPaint(g, row, column, *from); });
    list.FocusReceived.connect([this, from] { imLinkListGotFocus(*from); });
    list.CellPressed.connect(
        [this, from](int row, int column, int x, int y) { return imListboxCellClick(row, column, x, y, *from); });
    list.DoublePressed.connect([this, from] { imListboxDoubleClick(*from); });
    list.MouseDown.connect([this, from](int x, int y) { return imListboxMouseDown(x, y, *from); });
    list.MouseExit.connect([this, from] { imListboxMouseExit(*from); });
    list.imRowsAdded.connect([this, from] { imListboxRowsAdded(*from); });
    list.imRowsCleared.connect([this, from] { imListboxRowsCleared(*from); });
    list.SelectionChanged.connect([this, from] { imRaiseListboxSelectionChanged(*from); });
}

void imLinkList::imRaiseListboxSelectionChanged(imListbox& list)
{
    imListboxSelectionChanged(list, list.SelectedRowIndex(), list.SelectedRowCount());
}

void imLinkList::addButtons()
{
    imLinkButtons = add<imBoxButtons>({"imLinkButtons", {1, 175, 198, 24}, Lock::LRB});
    imLinkButtons->imButtonBoxHasLineTop = true;
    imLinkButtons->imSetButton(MinusDisabled, PlusEnabled, ActionEnabled, NoButton, NoButton);
    // A menu is to open below its button, so the point is the button's lower left corner: with its
    // origin at (300, 400) on the screen and a height of 20, the event carries (300, 420).
    imLinkButtons->ButtonClick.connect([this](imBoxButton position) {
        if (position == imBoxButton::Plus)
            imButtonPlusClicked();
        else if (position == imBoxButton::Minus)
            imButtonMinusClicked();
        else if (position == imBoxButton::Edit)
            imButtonHelpClicked();
        else if (const auto button = imLinkButtons->button(position); position == imBoxButton::Action)
            imButtonActionClicked(button->originOnScreen() + QPoint(0, button->Height()));
    });
}

// Goes by whether there are rows, not by whether one is selected. Plus stays enabled in both
// cases, since an empty list can still be added to.
void imLinkList::updateButtons(const imListbox& list)
{
    if (list.hasRows())
        imLinkButtons->imSetButton(MinusEnabled, PlusEnabled, ActionEnabled, NoButton, NoButton);
    else
        imLinkButtons->imSetButton(MinusDisabled, PlusEnabled, ActionDisabled, NoButton, NoButton);
}

imModul imLinkList::imGetModul() const
{
    // The argument of value_or is evaluated even when fixedModule is set, so the panel index must
    // be valid in either case.
    return fixedModule.value_or(at(modules(), ppLists->SelectedPanelIndex()).module);
}

Ref<imListbox> imLinkList::imGetVisibleListbox() const
{
    return at(imListboxLinks, ppLists->SelectedPanelIndex());
}

void imLinkList::imSetSearchScope(const Ref<imListbox>& list, ::imModul module)
{
    searchfield->imCurrentListbox = list;
    // Empties the typed text only if the module differs from the last one; pointing at another
    // list of the same module keeps it.
    searchfield->SetimCurrentModul(module);
    updateButtons(*list);
}

void imLinkList::buildMenu(FieldMenu& menu)
{
    if (hasScriptMenu)
        menu.addScriptItems(FieldMenu::EditItem::directlyBelow);
}

bool imLinkList::onKeyDown(const QString& key)
{
    // Emptying the list would drop the link that is being edited without a question.
    if (Keyboard::CommandKey() && text::same(key, "y") && !imUI::isEditingLink())
        imGetVisibleListbox()->DeleteAllRows();
    // The key goes on to the base class even when it has just emptied the list.
    return Field::onKeyDown(key);
}

void imLinkList::onPaint(Graphics& g)
{
    g.SetDrawingColor(imFrameColor);
    g.DrawRectangle(0, 0, Width(), Height());
    Field::onPaint(g);
}
