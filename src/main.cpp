#include "core/app/program.h"
#include "core/pictures/pictures.h"
#include "core/settings/support.h"

#include <QIcon>
#include <QThread>

int main(int argc, char** argv)
{
    // Deriving the key of the personal settings takes longer than starting the toolkit; both go on at once. The toolkit
    // takes the first thread that asks for its own as the main one.
    QThread::currentThread();
    imSupport::beginOpening();
    const DesktopToolkit toolkit(argc, argv);
    Program program({.arguments = DesktopApplication::CommandLine()});
    program.setIdentity("com.quimbel.pro.kalvora", "Kalvora Pro");
    Program::setIcon(QPixmap::fromImage(pictures::named("kalvora256NoShade")->image()));
    const int status = program.Run();
    imSupport::endOpening();
    return status;
}
