/*
 * Runs the whole program within a test: construction starts it and opens the launch's documents,
 * and destruction quits it and waits for its end.
 */
#include "support/running_app.h"

#include "core/app/program.h"
#include "support/driver.h"
#include "windows/program_windows.h"

namespace support {

RunningApp::RunningApp(Launch launch)
{
    Driver::startToolkit();
    // Only the windows are moved out of the launch, so its other members can still be read below.
    resetApp(launch.windows ? std::move(launch.windows) : std::make_unique<ProgramWindows>());
    m_program = std::make_unique<Program>(KalvoraApp::Options{launch.arguments, launch.helper});
    m_program->start(launch.documents);
    Driver::settle();
}

RunningApp::~RunningApp()
{
    // Asking settles pending events first, so a quit already under way can finish here and is not
    // begun again.
    if (hasEnded())
        return;
    App().imQuitHasBeenCalled = true;
    for (const auto& window : DesktopWindow::all())
        window->closeWithoutAsking();
    m_program->Quit();
    EXPECT_TRUE(Driver::waitUntil([this] { return m_program->hasEnded(); })) << "The program did not end.";
}

void RunningApp::open(const FolderItem& document) const
{
    m_program->onDocumentOpened(document);
    Driver::settle();
}

bool RunningApp::hasEnded() const
{
    Driver::settle();
    return m_program->hasEnded();
}

int RunningApp::exitCode() const
{
    return m_program->exitCode();
}

} // namespace support
