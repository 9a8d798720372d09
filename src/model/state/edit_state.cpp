/*
 * Keeps which of the layout, edit, insert and link modes are on and which box is being edited, and
 * derives from them what the user may do now. The setters record the mode first and only then
 * refresh the toolbar and the record browser, so a refresh that asks back gets the new state. The
 * free functions at the end take a missing imState as no mode being on, except the toolbar's,
 * which needs it to exist.
 */
#include "model/state/edit_state.h"

#include "controls/helpers/record_scroller.h"
#include "db/session/permissions.h"
#include "model/folders/folder_tree.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/tree_box.h"
#include "windows/main/main_window.h"
#include "windows/main/toolbar/main_toolbar.h"

namespace imUI {
namespace {

bool userMayEdit()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
}

// False without a main window, so a condition that tests this first may dereference
// Main::WindowMain after it.
bool mainWindowIsInFront()
{
    return Main::WindowMain && !Main::WindowMain->imWindowLinkIsVisible;
}

void showRecordBrowser(bool modeIsOn)
{
    imDataBox& box = *Main::WindowMain->imDataBox1;
    if (modeIsOn)
        box.imRecordBrowser->Set(0, 0);
    else
        box.updateRecordBrowser();
}

// Without a main window only the caller's flag changes. Switching one mode off enables the trees
// again, without asking whether another is still on.
void showRecordMode(bool on)
{
    if (!Main::WindowMain)
        return;
    for (const auto& box : {Main::WindowMain->imTreeViewBox1, Main::WindowMain->imTreeViewBox2})
        for (const auto& tree : box->trees)
            tree->SetEnabled(!on);
    imSetOSXToolbar();
    showRecordBrowser(on);
}

} // namespace

Ref<imEditState> imState;

bool imEditState::MainActionOK() const
{
    return mainWindowIsInFront() && !isAnyModeOn();
}

bool imEditState::LayoutFinishOK() const
{
    return mainWindowIsInFront() && m_layoutMode && !m_editMode && !m_insertMode && !m_linkMode;
}

bool imEditState::DataFinishOK() const
{
    return mainWindowIsInFront() && (m_editMode || m_insertMode) && !m_layoutMode && !m_linkMode &&
           m_activeBox == imBox::dataBox;
}

bool imEditState::DataEditActionOK() const
{
    return DataFinishOK() || EditingOK(imBox::dataBox);
}

bool imEditState::EditingOK(imBox box) const
{
    // InsertingOK has to stand first: through MainActionOK it rules out a null main window, which
    // the record check dereferences.
    return InsertingOK(box) && Main::WindowMain->imDataBox1->imSelectedRecordAvailable();
}

bool imEditState::InsertingOK(imBox box) const
{
    return MainActionOK() && box == imBox::dataBox && userMayEdit() &&
           moduleByPage(Main::WindowMain->imDataBox1->imGetActivePanelValue());
}

// Does not ask for imWindowLinkIsVisible to be false, as MainActionOK does.
bool imEditState::LinkingOK() const
{
    return Main::WindowMain && !isAnyModeOn() && userMayEdit();
}

void imEditState::SetEditMode(imBox box, bool on)
{
    m_editMode = on;
    // Set on leaving the mode too, and shared with insert mode; DataFinishOK compares it.
    m_activeBox = box;
    showRecordMode(on);
}

void imEditState::SetInsertMode(imBox box, bool on)
{
    m_insertMode = on;
    m_activeBox = box;
    showRecordMode(on);
}

void imEditState::SetLinkMode(bool on)
{
    m_linkMode = on;
    showRecordMode(on);
}

// The trees are not disabled: the layout editor puts its own lists in their place.
void imEditState::SetIsLayoutMode(bool on)
{
    m_layoutMode = on;
    if (!Main::WindowMain)
        return;
    imSetOSXToolbar();
    showRecordBrowser(on);
}

bool isBrowsing()
{
    return !isEditingRecordOrLink() && !isLayouting();
}

bool isEditingRecord()
{
    return imState && (imState->IsEditMode() || imState->IsInsertMode());
}

bool isEditingLink()
{
    return imState && imState->IsLinkMode();
}

bool isEditingRecordOrLink()
{
    return isEditingRecord() || isEditingLink();
}

bool isLayouting()
{
    return imState && imState->IsLayoutMode();
}

bool imDataToolbarActionEnabled(int segment)
{
    switch (segment) {
    case MainToolbar::kInsert: return imState->InsertingOK(imBox::dataBox);
    case MainToolbar::kDelete: return imState->EditingOK(imBox::dataBox);
    case MainToolbar::kModifyOrCancel:
        // DataFinishOK and LayoutFinishOK do not ask for the permission, so it is tested here.
        return (imState->DataEditActionOK() || imState->LayoutFinishOK()) && userMayEdit();
    case MainToolbar::kSave: return (imState->DataFinishOK() || imState->LayoutFinishOK()) && userMayEdit();
    default: return false;
    }
}

} // namespace imUI
