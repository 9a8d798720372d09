#include "core/app/program.h"
#include "core/pictures/pictures.h"
#include "core/settings/support.h"
#include "windows/app_windows.h"

#include <QIcon>
#include <QThread>

int main(int argc, char** argv)
{
    // Opening the personal settings, with their key, and starting the toolkit go on at once where they can. The
    // toolkit takes the first thread that asks for its own as the main one.
    QThread::currentThread();
    installProgramWindows();
    if (DesktopToolkit::settleEnvironment())
        imSupport::beginOpening();
    const DesktopToolkit toolkit(argc, argv);
    imSupport::beginOpening();
    Program program({.arguments = DesktopApplication::CommandLine()});
    program.setIdentity("com.quimbel.pro.kalvora", "Kalvora Pro");
    Program::setIcon(QPixmap::fromImage(pictures::named("kalvora256NoShade")->image()));
    const int status = program.Run();
    imSupport::endOpening();
    return status;
}
