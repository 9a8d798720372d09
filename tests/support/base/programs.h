// Running the tools that read back what a test wrote, such as pdftotext.
#pragma once

#include <QString>
#include <QStringList>

namespace support {

// What the program wrote to its output, once it has ended; empty if it could not be started.
QString outputOf(const QString& program, const QStringList& arguments);

} // namespace support
