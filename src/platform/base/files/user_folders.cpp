#include "platform/base/files/folder_item.h"

#include <QStandardPaths>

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
    return FolderItem(QDir::tempPath());
}

FolderItem Executable()
{
    // Read once: after an update has replaced the file, the link names a deleted one.
    static const FolderItem executable(QFile::symLinkTarget("/proc/self/exe"));
    return executable;
}

FolderItem Resources()
{
    return Executable().Parent().Parent().Child("Resources");
}

} // namespace SpecialFolder
