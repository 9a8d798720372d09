// The two lists of the script menu editor and their button bars: selecting, renaming in place, reordering, adding and
// removing folders and entries.
#include "controls/chrome/picture_button.h"
#include "controls/containers/box_buttons.h"
#include "controls/fields/lists/list_field.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/script/menu_editor/list_side.h"

using imUI::imBoxButton;
using imUI::imBtnStatus;

Ref<imMenuItemTag> WindowScriptMenuClass::ListSide::tag(int row) const
{
    if (row < 0 || row >= list->RowCount())
        return {};
    return list->rowTag<imMenuItemTag>(row);
}

Ref<imMenuItemTag> WindowScriptMenuClass::ListSide::selected() const
{
    return tag(list->SelectedRowIndex());
}

void WindowScriptMenuClass::ListSide::fill(const std::vector<imMenuItemTag>& tags) const
{
    list->RemoveAllRows();
    for (const imMenuItemTag& row : tags)
        append(row);
}

int WindowScriptMenuClass::ListSide::append(const imMenuItemTag& tag) const
{
    list->AddRow(tag.MenuName);
    const int row = list->LastAddedRowIndex();
    list->SetRowTagAt(row, makeRef<imMenuItemTag>(tag));
    return row;
}

void WindowScriptMenuClass::imListboxFolders_Change()
{
    // The order that the entries were dragged into is written before they leave the list.
    if (m_listHasBeenReordered) {
        imUpdateMenuIndex();
        m_listHasBeenReordered = false;
    }
    clearDetails();
    const auto folder = m_folders->selected();
    imListboxMenus->SetHeaderAt(0, folder ? "Submenus of " + folder->MenuName : QString("Top Menus"));
    im04_LoadMenusToListbox(folder ? folder->id : 0);
    imSetBoxButtons(*m_folders);
    imSetBoxButtons(*m_menus);
    if (folder)
        showDetails(*m_folders, folder);
}

void WindowScriptMenuClass::imListboxMenus_Change()
{
    imSetBoxButtons(*m_menus);
    if (const auto entry = m_menus->selected()) {
        showDetails(*m_menus, entry);
        return;
    }
    // Back to the folder, when one is selected above.
    if (m_current && !m_current->IsMenuFolder) {
        clearDetails();
        if (const auto folder = m_folders->selected())
            showDetails(*m_folders, folder);
    }
}

bool WindowScriptMenuClass::cellClick(ListSide& side, int row)
{
    const auto tag = side.tag(row);
    if (!tag)
        return false;
    if (IsContextualClick()) {
        side.editMode = !side.editMode;
        side.list->SetCellTypeAt(row, 0, side.editMode ? ListSide::CellType::TextField : ListSide::CellType::Normal);
        if (side.editMode)
            side.list->EditCellAt(row, 0);
        imSetBoxButtons(side);
        return false;
    }
    // A click on the row that is selected already changes no selection, but makes its entry the one in hand again,
    // and shows whether the script manager has stored a script for it meanwhile.
    if (row == side.list->SelectedRowIndex())
        showDetails(side, tag);
    return false;
}

void WindowScriptMenuClass::cellAction(ListSide& side, int row)
{
    const auto tag = side.tag(row);
    if (!tag || !side.editMode)
        return;
    side.list->SetCellTypeAt(row, 0, ListSide::CellType::Normal);
    side.editMode = false;
    imSetBoxButtons(side);
    const QString name = side.list->CellTextAt(row, 0).trimmed();
    side.list->SetCellTextAt(row, 0, name);
    if (name != tag->MenuName)
        imContentsChanged();
    tag->MenuName = name;
    m_copy->setName(tag->GUID_Script, name, side.isFolders);
    if (side.isFolders && m_folders->selected() == tag)
        imListboxMenus->SetHeaderAt(0, "Submenus of " + name);
    if (m_current == tag)
        showDetails(side, tag);
}

void WindowScriptMenuClass::imSetBoxButtons(const ListSide& side)
{
    using enum imBtnStatus;
    if (side.list->SelectedRowCount() <= 0)
        side.bar->imSetButton(MinusDisabled, PlusEnabled, ActionDisabled, EditDisabled, HelpEnabled);
    else if (side.editMode)
        side.bar->imSetButton(MinusDisabled, PlusDisabled, ActionDisabled, SaveEnabled, HelpEnabled);
    else
        side.bar->imSetButton(MinusEnabled, PlusEnabled, ActionDisabled, EditEnabled, HelpEnabled);
}

void WindowScriptMenuClass::buttonClick(ListSide& side, imBoxButton button)
{
    switch (button) {
    case imBoxButton::Plus: plusClicked(side); break;
    case imBoxButton::Minus: minusClicked(side); break;
    case imBoxButton::Edit: editClicked(side); break;
    // The action button is never enabled here, and the help has nothing to open.
    case imBoxButton::Action:
    case imBoxButton::Help: break;
    }
}

bool WindowScriptMenuClass::listKeyDown(ListSide& side, const QString& key)
{
    const auto pressIfEnabled = [&](imBoxButton button) {
        if (side.bar->button(button)->Enabled())
            buttonClick(side, button);
        return true;
    };
    if (key == "+")
        return pressIfEnabled(imBoxButton::Plus);
    if (key == Keys::Delete || key == Keys::Backspace)
        return pressIfEnabled(imBoxButton::Minus);
    if (Keys::isReturnOrEnter(key))
        return pressIfEnabled(imBoxButton::Edit);
    return false;
}

void WindowScriptMenuClass::plusClicked(ListSide& side)
{
    imContentsChanged();
    const auto folder = m_folders->selected();
    const imMenuItemTag tag =
        m_copy->add(side.isFolders, !side.isFolders && folder ? folder->id : 0, side.list->RowCount());
    // Selecting it makes the new row the one in hand, and Return then renames it.
    side.list->SetSelectedRowIndex(side.append(tag));
    side.list->SetFocus();
}

void WindowScriptMenuClass::editClicked(ListSide& side)
{
    const int row = side.list->SelectedRowIndex();
    if (row >= 0 && !side.editMode) {
        side.editMode = true;
        side.list->SetCellTypeAt(row, 0, ListSide::CellType::TextField);
        side.list->EditCellAt(row, 0);
    } else if (row >= 0) {
        // Ending the edit takes the name, as Return does.
        if (side.list->isEditing())
            side.list->endEditing();
        side.editMode = false;
        side.list->SetCellTypeAt(row, 0, ListSide::CellType::Normal);
        side.list->SetFocus();
    }
    imSetBoxButtons(side);
}

void WindowScriptMenuClass::minusClicked(ListSide& side)
{
    const int row = side.list->SelectedRowIndex();
    const auto tag = side.tag(row);
    if (!tag || tag->GUID_Script.isEmpty())
        return;
    // Also entries hidden from this user's level keep their folder.
    if (const qint64 children = m_copy->childCount(tag->GUID_Script); children > 0) {
        im::imMessageBox(arbStrings::Folder_cannot_be_deleted() + im::nl2() + arbStrings::Number_of_Menus_assigned() +
                         " " + QString::number(children));
        return;
    }
    if (ScriptMenuCopy::imScriptExists(tag->GUID_Script) &&
        im::imMessageBox(arbStrings::Do_you_want_to_delete_th_3(), im::kOkCancel + im::kCautionIcon,
                         arbStrings::Delete_Menu_with_Script()) != im::kOk)
        return;
    imContentsChanged();
    m_copy->remove(tag->GUID_Script);
    const int scrolled = side.list->ScrollPosition();
    side.list->RemoveRowAt(row);
    if (side.list->RowCount() == 0) {
        // No selection changes: the details of the removed row go by hand.
        if (side.isFolders)
            imListboxFolders_Change();
        else
            imListboxMenus_Change();
        return;
    }
    const int next = std::max(0, row - 1);
    side.list->SetSelectedRowIndex(next);
    side.list->SetScrollPosition(std::min(scrolled, next));
}

void WindowScriptMenuClass::imUpdateMenuIndex()
{
    for (const ListSide* side : {m_folders.get(), m_menus.get()})
        for (int row = 0; row < side->list->RowCount(); ++row)
            if (const auto tag = side->tag(row))
                m_copy->setIndex(tag->GUID_Script, row, side->isFolders);
}
