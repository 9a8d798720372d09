/*
 * Turns a release string into numbers with one regular expression.
 */
#include "controls/helpers/os_version.h"

#include <QRegularExpression>
#include <QSysInfo>

OSVersionInfo OSVersion()
{
    return parseOSVersion(QSysInfo::kernelVersion());
}

OSVersionInfo parseOSVersion(const QString& release)
{
    static const QRegularExpression leadingNumbers(R"(^(\d+)(?:\.(\d+)(?:\.(\d+))?)?)");
    const auto match = leadingNumbers.match(release.trimmed());
    // A group that matched nothing captures an empty string, which toLongLong() makes 0: "6.1"
    // gives 6, 1, 0.
    return {match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong()};
}
