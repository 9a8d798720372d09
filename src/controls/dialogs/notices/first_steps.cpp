#include "controls/dialogs/notices/first_steps.h"

#include "controls/dialogs/close_button.h"
#include "core/app/app.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/text/text_controls.h"

WindowFirstSteps::WindowFirstSteps()
    : DesktopWindow({.title = arbStrings::First_Steps(),
                     .size = {582, 324},
                     .resizeable = true,
                     .minimumSize = {300, 150},
                     .hasMinimizeButton = false,
                     .hasZoomButton = false})
{
    const auto guide =
        add<DesktopTextArea>({"TextArea1", {20, 19, 542, 253}, Lock::All, arbStrings::Right_Click_onto_the()});
    guide->SetFontName("SmallSystem");
    // The window holds the guide alone, and its title tells what it is.
    guide->SetAccessibleName(Title());
    // Escape too: in the guide, which may be edited, Return starts a new line.
    addCloseButton(*this, {"PushButton1", {442, 284, 120, 20}, Lock::RB, arbStrings::OK()})->SetFocus();
}

bool WindowFirstSteps::onCancelClosing(bool appQuitting)
{
    m_closedByUser = !appQuitting;
    return false;
}

void WindowFirstSteps::onClosing()
{
    App().imAwaitingFirstSteps = false;
    if (m_closedByUser)
        App().imProcessPendingImports();
    DesktopWindow::onClosing();
}
