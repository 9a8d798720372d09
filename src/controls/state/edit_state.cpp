#include "controls/state/edit_state.h"

#include "core/app/main_windows.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "platform/sql/database.h"

namespace imUI {
namespace {

bool userMayEdit()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
}

bool mainWindowIsInFront()
{
    return Main::WindowMain && !mainWindowFacts->linkWindowIsVisible();
}

// An edit ends in a save, which the database's work behind the window is not to keep waiting.
void expectWritesWhile(bool editing)
{
    if (imDB::imDatabase)
        imDB::connection().ExpectOwnWrites(editing);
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
    return InsertingOK(box) && mainWindowFacts->selectedRecordAvailable();
}

bool imEditState::InsertingOK(imBox box) const
{
    return MainActionOK() && box == imBox::dataBox && userMayEdit() && moduleByPage(mainWindowFacts->activePage());
}

bool imEditState::LinkingOK() const
{
    return Main::WindowMain && !isAnyModeOn() && userMayEdit();
}

void imEditState::SetEditMode(imBox box, bool on)
{
    m_editMode = on;
    m_activeBox = box;
    expectWritesWhile(m_editMode || m_insertMode);
    if (Main::WindowMain)
        mainWindowFacts->showRecordMode(on);
}

void imEditState::SetInsertMode(imBox box, bool on)
{
    m_insertMode = on;
    m_activeBox = box;
    expectWritesWhile(m_editMode || m_insertMode);
    if (Main::WindowMain)
        mainWindowFacts->showRecordMode(on);
}

void imEditState::SetLinkMode(bool on)
{
    m_linkMode = on;
    if (Main::WindowMain)
        mainWindowFacts->showRecordMode(on);
}

// The trees are not disabled: the layout editor puts its own lists in their place.
void imEditState::SetIsLayoutMode(bool on)
{
    m_layoutMode = on;
    if (Main::WindowMain)
        mainWindowFacts->showLayoutMode(on);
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
    case 0: return imState->InsertingOK(imBox::dataBox);
    case 1: return imState->EditingOK(imBox::dataBox);
    case 2: return (imState->DataEditActionOK() || imState->LayoutFinishOK()) && userMayEdit();
    case 3: return (imState->DataFinishOK() || imState->LayoutFinishOK()) && userMayEdit();
    default: return false;
    }
}

} // namespace imUI
