// Which libraries this process has loaded, for tests of those that it loads only when first used.
#pragma once

#include <QFile>
#include <QString>

namespace support {

// Whether a library whose file name begins so is mapped into this process.
inline bool isMapped(const QString& fileName)
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(maps.readAll()).contains("/" + fileName);
}

} // namespace support
