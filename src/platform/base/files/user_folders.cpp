#include "platform/base/files/folder_item.h"

#include "platform/base/exception.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace SpecialFolder {

namespace {

// A folder that cannot be made is still named, so that the caller's own failure tells the user which it is.
FolderItem made(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    QDir().mkpath(path);
    return FolderItem(path);
}

FolderItem existingOrHome(QStandardPaths::StandardLocation location)
{
    const FolderItem folder(QStandardPaths::writableLocation(location));
    return folder.IsFolder() ? folder : UserHome();
}

} // namespace

FolderItem ApplicationData()
{
    return made(QStandardPaths::GenericDataLocation);
}

FolderItem State()
{
    // The toolkit knows no such location. The rules ignore a relative path.
    QString path = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(path))
        path = QDir::homePath() + "/.local/state";
    QDir().mkpath(path);
    return FolderItem(path);
}

FolderItem Configuration()
{
    return made(QStandardPaths::GenericConfigLocation);
}

FolderItem Documents()
{
    return made(QStandardPaths::DocumentsLocation);
}

FolderItem Desktop()
{
    return existingOrHome(QStandardPaths::DesktopLocation);
}

FolderItem Pictures()
{
    return existingOrHome(QStandardPaths::PicturesLocation);
}

FolderItem UserHome()
{
    return FolderItem(QDir::homePath());
}

FolderItem Temporary()
{
    // The system's temporary folder is open to every user, so the program keeps a folder of its own there.
    const QString path = QDir::tempPath() + QString("/kalvora-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native, S_IRWXU) != 0 && errno != EEXIST)
        throw IOException(QString("Could not make the folder \"%1\": %2").arg(path, qt_error_string(errno)), errno);
    // Another user's folder, or a link to one, would hand that user whatever is put in it.
    struct stat status;
    if (::lstat(native, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        throw IOException(QString("The temporary folder \"%1\" belongs to somebody else.").arg(path), EPERM);
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(native, S_IRWXU) != 0)
        throw IOException(QString("Could not protect \"%1\": %2").arg(path, qt_error_string(errno)), errno);
    return FolderItem(path);
}

FolderItem Executable()
{
    // Read once: after an update has replaced the file, the link names a deleted one.
    static const FolderItem executable(QFile::symLinkTarget("/proc/self/exe"));
    return executable;
}

FolderItem Resources()
{
    const FolderItem beside = Executable().Parent().Parent().Child("Resources");
    if (beside.Exists())
        return beside;
    const FolderItem installed(QStringLiteral(KALVORA_INSTALLED_RESOURCES));
    return installed.Exists() ? installed : beside;
}

} // namespace SpecialFolder
