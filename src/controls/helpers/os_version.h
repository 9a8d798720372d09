// The version of the running system as three numbers, for code that adapts to what the system can do. On Linux that is
// the kernel's release, the one part of the system that every distribution numbers alike.
#pragma once

#include <QString>

struct OSVersionInfo {
    qint64 majorVersion = 0;
    qint64 minorVersion = 0;
    qint64 patchVersion = 0;

    friend bool operator==(const OSVersionInfo&, const OSVersionInfo&) = default;
};

// Asks the system each time.
OSVersionInfo OSVersion();
// From a release such as "6.1.0-18-amd64": the leading numbers of its first three fields; what is missing counts as 0.
OSVersionInfo parseOSVersion(const QString& release);
