// Where tests find things, and how GoogleTest prints Qt's texts.
#pragma once

#include <QString>

#include <ostream>

namespace support {

// A path below HOME, which is a temporary folder and empty when a test starts.
QString inHome(const QString& relativePath);
void emptyHome();

// A path below the project's root, such as "tests/platform/basic/scripts".
QString inSources(const QString& relativePath);

// A built program, such as "run-script".
QString program(const QString& name);

} // namespace support

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
