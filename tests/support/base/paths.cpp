#include "support/base/paths.h"

#include <QFileInfo>

namespace support {

QString inHome(const QString& relativePath)
{
    return QDir::home().filePath(relativePath);
}

void emptyHome()
{
    const QString home = QDir::homePath();
    // A test may have pointed HOME elsewhere; only our own temporary folder is ever emptied.
    if (!home.contains("/kalvora-test-"))
        return;
    QDir(home).removeRecursively();
    QDir().mkpath(home);
}

QString inSources(const QString& relativePath)
{
    return QDir(SOURCE_DIR).filePath(relativePath);
}

QString program(const QString& name)
{
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().filePath(name);
}

} // namespace support
