#include "core/app/program.h"
#include "core/pictures/pictures.h"

#include <QIcon>

int main(int argc, char** argv)
{
    const DesktopToolkit toolkit(argc, argv);
    Program program({.arguments = DesktopApplication::CommandLine()});
    program.setIdentity("com.quimbel.pro.kalvora", "Kalvora Pro");
    Program::setIcon(QPixmap::fromImage(pictures::named("kalvora256NoShade")->image()));
    return program.Run();
}
