#include "core/app/program.h"
#include "core/pictures/pictures.h"
#include "core/settings/support.h"
#include "platform/base/loaded_library.h"
#include "windows/program_windows.h"

#include <QIcon>
#include <QThread>

namespace {
constexpr const char* kIdentity = "com.quimbel.pro.kalvora";
constexpr const char* kIcon = "kalvora256NoShade";

// What goes on beside the toolkit's start; what it loads waits until the toolkit has loaded its own libraries.
void beginAside()
{
    imSupport::beginOpening();
    DesktopApplication::beginClaiming(kIdentity);
}
} // namespace

int main(int argc, char** argv)
{
    // Opening the personal settings, with their key, taking the lock of the running instance and starting the toolkit
    // go on at once where they can. The toolkit takes the first thread that asks for its own as the main one.
    QThread::currentThread();
    installProgramWindows();
    if (DesktopToolkit::settleEnvironment()) {
        loaderTurns::holdUntilTheToolkitHasStarted();
        beginAside();
    }
    const DesktopToolkit toolkit(argc, argv);
    beginAside();
    Program program({.arguments = DesktopApplication::CommandLine()});
    program.setIdentity(kIdentity, "Kalvora Pro");
    // Drawn beside the start: the first window is shown when the personal settings have been read.
    pictures::drawAside(kIcon);
    Program::setIcon([] { return QIcon(QPixmap::fromImage(pictures::named(kIcon)->image())); });
    const int status = program.Run();
    imSupport::endOpening();
    pictures::endDrawingAside();
    return status;
}
