#include "assist/helper.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    return assist::Helper(QCoreApplication::applicationFilePath()).run();
}
