// The four buttons under the link window's detail area. In layout mode they act on the layout.
#include "controls/fields/button_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/texts/texts.h"
#include "platform/ui/input/keyboard.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/layout_tools.h"
#include "windows/shell/menus/menu_bars.h"

#include <algorithm>
#include <array>

namespace {

// Only the left edge differs between the buttons here; placeButtons later changes left edges and
// widths and leaves top and height alone.
constexpr QRect buttonAt(int left)
{
    return {left, 521, 120, 24};
}

void set(DesktopButton& button, const QString& caption, bool enabled)
{
    button.SetCaption(caption);
    button.SetEnabled(enabled);
}

// Return and Enter press the button, and the handler returns true for these two keys alone. It
// holds the button by reference, which works because the connection belongs to that same button.
void pressOnReturn(DesktopButton& button)
{
    button.KeyDown.connect([&button](const QString& key) {
        if (Keys::isReturnOrEnter(key))
            button.Press();
        return Keys::isReturnOrEnter(key);
    });
}

// The count is tested first, so no cell is read when no row is selected.
bool selectedRowIsUnticked(const imListbox& list)
{
    return list.SelectedRowCount() > 0 && !list.CellCheckBoxValueAt(list.SelectedRowIndex(), imLinkList::kTickColumn);
}

} // namespace

void WindowLinkClass::addButtons()
{
    const auto addDisabled = [this](const QString& name, int left, const QString& caption) {
        return add<DesktopButton>(
            {.name = name, .bounds = buttonAt(left), .locks = Lock::LB, .text = caption, .enabled = false});
    };
    imLinkPushButtonCancel = addDisabled("imLinkPushButtonCancel", 22, arbStrings::Cancel());
    imLinkPushbuttonDelete = addDisabled("imLinkPushbuttonDelete", 152, arbStrings::Delete());
    imLinkPushButtonEditSave = addDisabled("imLinkPushButtonEditSave", 284, arbStrings::Edit_2());

    const auto close = add<imPushButton>({"imLinkPushButtonClose", buttonAt(860), Lock::RB, arbStrings::Close()});
    close->GUID = "7F95F941-4FDD-4DA9-9E46-446447CF6AD4";
    close->HasScript = true;
    close->imName = close->Name();
    close->imModul = close->ParentName = close->WindowName = kLinkWindowName;
    imLinkPushButtonClose = close;

    // The mode is read at each press, not when connecting, so one button serves both modes.
    // Outside layout mode the user may still choose to go on editing.
    imLinkPushButtonCancel->Pressed.connect([this] {
        if (imUI::isLayouting())
            imMenuToolbarActions::imModifyLayoutCancel();
        else
            imLinkRequestDiscard();
    });
    imLinkPushbuttonDelete->Pressed.connect([this] { deletePressed(); });
    // imLinkDoEdit splits once more: it saves while a link is being edited and otherwise begins an
    // edit.
    imLinkPushButtonEditSave->Pressed.connect([this] {
        if (imUI::isLayouting())
            imMenuToolbarActions::imModifyLayoutSave();
        else
            imLinkDoEdit();
    });
    imLinkPushButtonClose->Pressed.connect([this] { closePressed(); });
    // Delete is left out, so this handler never lets a stray Return delete a link.
    for (const auto& button : {imLinkPushButtonCancel, imLinkPushButtonEditSave, imLinkPushButtonClose})
        pressOnReturn(*button);
}

// Derives captions and enabled states afresh from mode, selection and CurrentRegistrationID, so it
// has to run after a change to one of these. The buttons are placed first because their widths
// depend on the mode too.
void WindowLinkClass::imLinkSetButtons()
{
    placeButtons();
    if (imUI::isLayouting())
        return setButtonsForLayouting();

    const bool editing = imUI::isEditingLink();
    // Without an edit state nothing may be linked, which leaves Delete disabled and, outside an
    // edit, the Edit button as well.
    const bool mayLink = imUI::imState && imUI::imState->LinkingOK();
    imLinkPushButtonClose->SetCaption(imStrings::imLinkButtonClose());
    set(*imLinkPushButtonCancel, imStrings::imLinkButtonCancel(), editing);
    // imLinkFillDetail leaves the id at 0 both for a pair without a link and for one that failed
    // to load, so there is nothing to delete then.
    imLinkPushbuttonDelete->SetEnabled(mayLink && CurrentRegistrationID > 0);
    if (editing)
        return set(*imLinkPushButtonEditSave, imStrings::imLinkButtonSave(), true);
    // Both signs must agree that the pair is new: no id loaded and no tick in the row. A ticked
    // row with id 0 keeps the caption Edit. The choice changes the caption only, but buttonOfItem
    // reads it back.
    const bool addsNew =
        mayLink && CurrentRegistrationID == 0 && selectedRowIsUnticked(*imLinkListB->imGetVisibleListbox());
    set(*imLinkPushButtonEditSave, addsNew ? imStrings::imLinkButtonAddNew() : imStrings::imLinkButtonEdit(),
        mayLink && imLinkListsHaveSelectedRecords());
}

void WindowLinkClass::setButtonsForLayouting()
{
    set(*imLinkPushButtonCancel, Changed() ? imStrings::imLinkDiscardChanges() : imStrings::imLinkCancelLayout(), true);
    imLinkPushbuttonDelete->SetEnabled(false);
    // Without layout tools there is no history to ask, and Save stays disabled.
    const LayoutTools* tools = LayoutTools::current.get();
    set(*imLinkPushButtonEditSave, imStrings::imLinkSaveLayout(), Changed() && tools && tools->historyCanSave());
    imLinkPushButtonClose->SetCaption(Changed() ? imStrings::imLinkDiscardClose() : imStrings::imLinkButtonClose());
}

// The captions of layout mode are longer.
void WindowLinkClass::placeButtons()
{
    const bool wide = imUI::isLayouting();
    // Cancel's left edge is the fixed point of the row. From 22, the normal mode gives Delete 152
    // and Save 284, as in addButtons; layout mode gives 212 and 342. Widths are set anew each
    // time, so an earlier narrowing does not add up.
    const int left = imLinkPushButtonCancel->Left();
    imLinkPushButtonCancel->SetWidth(wide ? 180 : 120);
    imLinkPushbuttonDelete->SetLeft(left + (wide ? 190 : 130));
    imLinkPushbuttonDelete->SetWidth(120);
    imLinkPushButtonEditSave->SetLeft(left + (wide ? 320 : 262));
    imLinkPushButtonEditSave->SetWidth(wide ? 160 : 120);

    // Close keeps to the right edge, and gives up width rather than cover Save in a narrow window.
    constexpr int kGap = 10;
    constexpr int kNarrowest = 120;
    QRect close = imLinkPushButtonClose->Bounds();
    const int right = close.left() + close.width();
    const int saveEnds = imLinkPushButtonEditSave->Left() + imLinkPushButtonEditSave->Width();
    // Moving the left edge keeps the right one. In layout mode Save ends at 502: with right at 980
    // Close starts at 680 and is 300 wide, with 700 it starts at 512 and is 188 wide, with 600 it
    // starts at 480 and would lie too close to Save.
    close.setLeft(std::max(right - (wide ? 300 : 120), std::min(saveEnds + kGap, right - kNarrowest)));
    imLinkPushButtonClose->SetBounds(close);
    if (close.left() < saveEnds + kGap)
        shareTheButtonRow(right, kGap, kNarrowest);
}

// A window narrower than the row, as on a small screen at double size, has the four share it, each narrowed by the
// same share and the gaps kept, rather than Close lying over Save and Delete.
void WindowLinkClass::shareTheButtonRow(int right, int gapBeforeClose, int closeWidth)
{
    const std::array<DesktopButton*, 4> row{imLinkPushButtonCancel.get(), imLinkPushbuttonDelete.get(),
                                            imLinkPushButtonEditSave.get(), imLinkPushButtonClose.get()};
    std::array<int, 4> widths{};
    std::array<int, 4> gaps{};
    int wanted = 0;
    for (size_t index = 0; index < row.size(); ++index) {
        const bool last = index + 1 == row.size();
        // Close's width and gap come from the caller, since it already lies too near Save for its
        // own position to give a usable gap.
        widths[index] = last ? closeWidth : row[index]->Width();
        if (index > 0)
            gaps[index] = last ? gapBeforeClose : row[index]->Left() - row[index - 1]->Left() - row[index - 1]->Width();
        wanted += widths[index];
    }
    int at = row.front()->Left();
    // The gaps come off before the widths are shared, and the floor of 0 prevents negative widths.
    const int room = std::max(right - at - gaps[1] - gaps[2] - gaps[3], 0);
    for (size_t index = 0; index < row.size(); ++index) {
        at += gaps[index];
        // Division rounds down, so Close takes what is left and still ends at the right edge. With
        // right at 600 in layout mode, room is 548 of 580 wanted: 170, 113 and 151, then 114 for
        // Close.
        const int width = index + 1 < row.size() ? widths[index] * room / wanted : std::max(right - at, 0);
        row[index]->SetBounds({at, row[index]->Top(), width, row[index]->Height()});
        at += width;
    }
}

// Gives the button that a menu item stands for at the moment, or an empty reference in layout
// mode, for other items and while the button is disabled.
Ref<DesktopButton> WindowLinkClass::buttonOfItem(MenuItem item) const
{
    if (imUI::isLayouting())
        return {};
    const bool editing = imUI::isEditingLink();
    // Add New and Edit share one button, so its caption, last set by imLinkSetButtons, tells which
    // of the two items applies.
    const QString& caption = imLinkPushButtonEditSave->Caption();
    const struct {
        MenuItem item;
        const Ref<DesktopButton>& button;
        bool applies;
    } items[] = {
        {MenuItem::EditInsertNew, imLinkPushButtonEditSave, !editing && caption == imStrings::imLinkButtonAddNew()},
        {MenuItem::EditModify, imLinkPushButtonEditSave, !editing && caption == imStrings::imLinkButtonEdit()},
        {MenuItem::EditSave, imLinkPushButtonEditSave, editing},
        {MenuItem::EditCancel, imLinkPushButtonCancel, editing},
        {MenuItem::EditDelete, imLinkPushbuttonDelete, true},
    };
    for (const auto& each : items)
        if (item == each.item && each.applies && each.button->Enabled())
            return each.button;
    return {};
}
