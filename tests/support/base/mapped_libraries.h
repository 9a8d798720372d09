// Which libraries this process has loaded, for tests of those that it loads only when first used.
#pragma once

#include "support/base/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <stdexcept>

namespace support {

// Whether a library whose file name begins so is mapped into this process.
inline bool isMapped(const QString& fileName)
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(maps.readAll()).contains("/" + fileName);
}

// While it lives, the loader finds first an empty file of that name, which it cannot load, as a damaged installation
// leaves a library. Only a process started meanwhile, as a death test's, sees it.
class UnloadableLibrary {
public:
    explicit UnloadableLibrary(const QString& fileName) : m_before(qgetenv("LD_LIBRARY_PATH"))
    {
        const QString folder = inHome("unloadable libraries");
        QDir().mkpath(folder);
        if (QFile library(folder + '/' + fileName); !library.open(QIODevice::WriteOnly))
            throw std::runtime_error("The stand-in library cannot be made: " + library.errorString().toStdString());
        qputenv("LD_LIBRARY_PATH", QFile::encodeName(folder));
    }
    UnloadableLibrary(const UnloadableLibrary&) = delete;
    UnloadableLibrary& operator=(const UnloadableLibrary&) = delete;
    ~UnloadableLibrary() { qputenv("LD_LIBRARY_PATH", m_before); }

private:
    QByteArray m_before;
};

} // namespace support
