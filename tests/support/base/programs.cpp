/*
 * Runs a tool for up to 30 seconds and returns its standard output, without its errors.
 */
#include "support/base/programs.h"

#include <QProcess>

namespace support {

QString outputOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace support
