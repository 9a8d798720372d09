/*
 * Polls the main window's data box and the edit state on a repeating timer and writes the answers
 * as text into three fields. Each tick runs CheckState, until closing turns the timer off.
 */
#include "windows/main/state_window.h"

#include "controls/dialogs/close_button.h"
#include "controls/state/edit_state.h"
#include "core/app/main_windows.h"
#include "platform/base/text.h"
#include "platform/ui/ui.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"

// The three rows exist before this body runs, because the member initializers call addRow.
WindowState::WindowState() : DesktopWindow({.title = "View current states", .size = {522, 168}})
{
    addCloseButton(*this, {"pbClose", {200, 128, 122, 20}, Lock::LB, "Close"}, ClosingKeys::returnOnly);
    m_timer.Action.connect([this] { CheckState(); });
    m_timer.SetRunMode(Timer::RunModes::Multiple);
}

Ref<DesktopTextField> WindowState::addRow(int top, const QString& caption, const QString& fieldName)
{
    add<DesktopLabel>({caption, {20, top, 100, 20}, Lock::LT, caption});
    return add<DesktopTextField>({fieldName, {168, top - 1, 334, 22}, Lock::LTR});
}

void WindowState::CheckState()
{
    // A tick without a main window leaves the last texts standing.
    if (!Main::WindowMain)
        return;
    m_listView->SetText(text::fromBool(Main::WindowMain->imDataBox1->imIsListView()));
    m_editMode->SetText(text::fromBool(imUI::imState->IsEditMode()));
    m_insertMode->SetText(text::fromBool(imUI::imState->IsInsertMode()));
}

void WindowState::onClosing()
{
    // Stopped first, so that no further tick updates a closed window.
    m_timer.SetRunMode(Timer::RunModes::Off);
    DesktopWindow::onClosing();
}
