#include "model/state/edit_state.h"

namespace imUI {

Ref<imEditState> imState;

void imEditState::SetEditMode(imBox box, bool on)
{
    m_editMode = on;
    m_activeBox = box;
}

void imEditState::SetInsertMode(imBox box, bool on)
{
    m_insertMode = on;
    m_activeBox = box;
}

void imEditState::SetLinkMode(bool on)
{
    m_linkMode = on;
}

void imEditState::SetIsLayoutMode(bool on)
{
    m_layoutMode = on;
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

} // namespace imUI
