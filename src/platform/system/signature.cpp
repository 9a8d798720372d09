#include "platform/system/signature.h"

#include "platform/system/process.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace signature {
namespace {

constexpr int kLongestCheckMs = 60'000;

// Only a good signature of an unexpired, unrevoked key gets this status line.
bool reportsValidSignature(const QByteArray& status)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("[GNUPG:] VALIDSIG "))
            return true;
    return false;
}

} // namespace

Verdict checkDetached(const QString& file, const QString& signatureFile, const QString& keyring)
{
    for (const QString& path : {file, signatureFile, keyring})
        if (!QFileInfo(path).isFile())
            return {.problem = "missing: " + path};
    // A home of its own, so that gpgv reads none of the user's keys and writes nothing of the user's.
    const QTemporaryDir home;
    // A path without a slash would be looked up in that home.
    const QStringList arguments = {"--homedir", home.path(),   "--status-fd",
                                   "1",         "--keyring",   QFileInfo(keyring).absoluteFilePath(),
                                   "--",        signatureFile, file};
    const process::Result result = process::run("gpgv", arguments, kLongestCheckMs);
    if (!result.finished)
        return {.problem = "gpgv did not finish: " + result.error};
    if (result.exitCode != 0 || !reportsValidSignature(result.output))
        return {.problem = "gpgv: " + result.error.trimmed()};
    return {.holds = true};
}

} // namespace signature
