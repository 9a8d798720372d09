/*
 * Implements paths as values, the file operations on them, and the replacing of a file in one
 * step. Operations that need a path take it from path(), which throws for nil, while the yes-or-no
 * questions answer false instead. Failed system calls go through fail(), which turns errno into an
 * IOException. A FileAside locks the target's folder, lets others fill a file there and hands it
 * to replace(); removeLeftBehind() relies on that lock to tell abandoned files from those in use.
 */
#include "platform/base/files/folder_item.h"

#include "platform/base/exception.h"
#include "platform/base/files/streams.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/guard.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The default argument reads errno at the call, before building the message can change it.
[[noreturn]] void fail(const char* action, const QString& path, int error = errno)
{
    throw IOException(QString("Could not %1 \"%2\": %3").arg(action, path, qt_error_string(error)), error);
}

QDateTime wholeSeconds(const QDateTime& time)
{
    return time.isValid() ? QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch()) : QDateTime();
}

// Returns a result instead of throwing, because replace() must fail for the file but not for the
// folder. Opening for reading is enough for fsync, and works for folders too.
bool flushToDisk(const QString& path)
{
    const int file = ::open(native(path), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool flushed = ::fsync(file) == 0;
    ::close(file);
    return flushed;
}

// A link to a file stays a link when the file is replaced.
FolderItem behindLinks(const FolderItem& item)
{
    // A link whose target is missing is returned as it is, so replacing it puts a file where the
    // link was.
    return item.IsAlias() && item.Exists() ? FolderItem(QFileInfo(item.NativePath()).canonicalFilePath()) : item;
}

} // namespace

// cleanPath works on the text alone: with "/home" as the current folder, "a/../b/" becomes
// "/home/b". Without the trailing slash, Name() and the comparison of two items work on one form.
FolderItem::FolderItem(const QString& path)
    : m_path(path.isEmpty() ? QString()
                            : QDir::cleanPath(path.startsWith('/') ? path : QDir::currentPath() + '/' + path))
{}

FolderItem FolderItem::TemporaryFile()
{
    QTemporaryFile file;
    // Otherwise the file would be deleted when `file` goes out of scope.
    file.setAutoRemove(false);
    if (!file.open())
        fail("make a file in", QDir::tempPath());
    return FolderItem(file.fileName());
}

bool FolderItem::isValidName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar::Null);
}

const QString& FolderItem::path() const
{
    if (m_path.isEmpty())
        throwNilObject();
    return m_path;
}

QString FolderItem::URLPath() const
{
    return QUrl::fromLocalFile(path()).toString(QUrl::FullyEncoded);
}

QString FolderItem::Name() const
{
    return path().section('/', -1);
}

QString FolderItem::NameWithoutExtension() const
{
    const QString name = Name();
    const qsizetype dot = name.lastIndexOf('.');
    // A dot at the start marks a hidden file and begins no extension: ".profile" stays whole,
    // while "a.tar.gz" gives "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

QString FolderItem::Extension() const
{
    // Skips the dot. Without an extension the start lies past the end, which gives an empty
    // string.
    return Name().mid(NameWithoutExtension().size() + 1);
}

FolderItem FolderItem::Parent() const
{
    // The constructor resolves the "..", so "/a/b" gives "/a".
    return path() == "/" ? FolderItem() : FolderItem(m_path + "/..");
}

FolderItem FolderItem::Child(const QString& name) const
{
    if (!isValidName(name))
        throw InvalidArgumentException(QString("\"%1\" cannot be the name of a file.").arg(name));
    return FolderItem(path() + '/' + name);
}

std::vector<FolderItem> FolderItem::Children() const
{
    // System brings in broken links, sockets and the like. If they were left out,
    // RemoveFolderAndContents() would fail on a folder that still holds one.
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    std::vector<FolderItem> children;
    for (const QString& name : QDir(path()).entryList(everything, QDir::Name | QDir::IgnoreCase))
        children.push_back(Child(name));
    return children;
}

bool FolderItem::Exists() const
{
    // Nil gives false without a throw. Links are followed, so a broken link does not exist here
    // although IsAlias() is true for it.
    return *this && QFileInfo::exists(m_path);
}

bool FolderItem::IsFolder() const
{
    return *this && QFileInfo(m_path).isDir();
}

bool FolderItem::IsAlias() const
{
    return *this && QFileInfo(m_path).isSymLink();
}

bool FolderItem::IsReadable() const
{
    return *this && QFileInfo(m_path).isReadable();
}

bool FolderItem::IsWriteable() const
{
    return *this && QFileInfo(m_path).isWritable();
}

qint64 FolderItem::Length() const
{
    return IsFolder() ? 0 : QFileInfo(path()).size();
}

QDateTime FolderItem::CreationDateTime() const
{
    // Not every file system records when a file was made.
    const QDateTime birth = QFileInfo(path()).birthTime();
    return birth.isValid() ? wholeSeconds(birth) : ModificationDateTime();
}

QDateTime FolderItem::ModificationDateTime() const
{
    return wholeSeconds(QFileInfo(path()).lastModified());
}

void FolderItem::SetModificationDateTime(const QDateTime& time) const
{
    if (!time.isValid())
        fail("set the date of", path(), EINVAL);
    // UTIME_OMIT leaves the time of last access as it is.
    const timespec times[] = {{0, UTIME_OMIT}, {time.toSecsSinceEpoch(), 0}};
    if (::utimensat(AT_FDCWD, native(path()), times, 0) != 0)
        fail("set the date of", m_path);
}

void FolderItem::CreateFolder() const
{
    std::error_code error;
    // The form with an error code throws no filesystem_error, so callers see only IOException.
    std::filesystem::create_directories(native(path()).toStdString(), error);
    if (error)
        fail("make the folder", m_path, error.value());
}

void FolderItem::makePrivate() const
{
    struct stat status;
    // Keeps just the owner's bits: 0755 becomes 0700, and 0644 becomes 0600.
    if (::stat(native(path()), &status) != 0 || ::chmod(native(m_path), status.st_mode & S_IRWXU) != 0)
        fail("protect", m_path);
}

void FolderItem::Remove() const
{
    if (std::remove(native(path())) != 0 && errno != ENOENT)
        fail("remove", m_path);
}

void FolderItem::RemoveFolderAndContents() const
{
    removeContents();
    Remove();
}

void FolderItem::removeContents() const
{
    // The link test is essential: IsFolder() follows links, so without it a link to a folder would
    // have the contents of that folder removed.
    if (IsAlias() || !IsFolder())
        return;
    for (const FolderItem& child : Children())
        child.RemoveFolderAndContents();
}

void FolderItem::CopyTo(const FolderItem& target) const
{
    constexpr qint64 kChunkSize = 1 << 20;
    InputStream input(*this);
    OutputStream output(target);
    while (!input.EndOfFile())
        output.Write(input.Read(kChunkSize));
    // Not reached if a read or write throws, so an incomplete copy is not closed as a finished
    // one.
    output.Close();
}

void FolderItem::MoveTo(const FolderItem& target)
{
    if (target == *this)
        return;
    // Exists() is false for a broken link, so IsAlias() is needed to keep that from being
    // overwritten too.
    if (target.Exists() || target.IsAlias())
        fail("move a file to", target.m_path, EEXIST);
    // Qt refuses to overwrite, and copies where the volumes differ.
    if (!QDir().rename(path(), target.path()))
        fail("move", m_path);
    m_path = target.m_path;
}

void FolderItem::SetName(const QString& name)
{
    // Child() checks the name, so an item can be renamed but not moved to another folder this way.
    MoveTo(Parent().Child(name));
}

void FolderItem::replace(const FolderItem& target) const
{
    // The contents must be on the disk before the name changes; otherwise a power loss could leave
    // the target's name on an incomplete file.
    if (!flushToDisk(path()))
        fail("write", target.path());
    // Taken over before the rename, so the new file never stands under the target's name with
    // other permissions.
    if (target.Exists())
        QFile::setPermissions(m_path, QFile::permissions(target.m_path));
    if (std::rename(native(m_path), native(target.path())) != 0)
        fail("replace", target.m_path);
    // Some file systems cannot flush a folder; the new name is in place all the same.
    flushToDisk(target.Parent().path());
}

void FolderItem::createAliasAt(const FolderItem& alias) const
{
    // The link holds an absolute path, so it still works if the link itself is moved. An existing
    // item at `alias` makes this fail.
    if (::symlink(native(path()), native(alias.path())) != 0)
        fail("make the link", alias.m_path);
}

QByteArray FolderItem::readAll() const
{
    return InputStream(*this).Read(Length());
}

QString FolderItem::readText() const
{
    const QByteArray bytes = readAll();
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

void FolderItem::writeAll(const QByteArray& bytes) const
{
    OutputStream output(*this);
    output.Write(bytes);
    output.Close();
}

void FolderItem::writeText(const QString& text) const
{
    writeAll(text.toUtf8());
}

void FolderItem::append(const QByteArray& bytes) const
{
    OutputStream output(*this, OutputStream::Mode::Append);
    output.Write(bytes);
    output.Close();
}

namespace {

// The name of a file aside, and of a journal beside one: a dot, a new identifier, ".part" and perhaps "-journal".
bool isNameAside(const QString& name)
{
    // Anchored at both ends and limited to this exact form, so that a download named "film.part"
    // is not taken for a file aside.
    static const QRegularExpression kAside(
        R"(^\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.part(-journal)?$)");
    return kAside.match(name).hasMatch();
}

// The folder opened for its lock, which the kernel lets go of however the program ends. -1 where it cannot be opened.
int openedForItsLock(const FolderItem& folder)
{
    return ::open(native(folder.NativePath()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

// The order of the members matters: links are resolved first, as the other two use the result.
// Being in the target's own folder puts the file on the same volume, which the rename needs. The
// shared lock allows several files aside at once and is asked for before the file can exist.
FileAside::FileAside(const FolderItem& target)
    : m_target(behindLinks(target)), m_aside(m_target.Parent().Child("." + newGuid() + ".part")),
      m_folderLock(openedForItsLock(m_target.Parent()))
{
    // Waits only while another program takes away what a killed one left, which is a few removals.
    while (m_folderLock >= 0 && ::flock(m_folderLock, LOCK_SH) != 0 && errno == EINTR) {
    }
}

FileAside::~FileAside()
{
    // Removed while the lock is still held. After a commit the file has its new name, so nothing
    // is found here.
    QFile::remove(m_aside.NativePath());
    if (m_folderLock >= 0)
        ::close(m_folderLock);
}

int FileAside::removeLeftBehind(const FolderItem& folder)
{
    const int lock = openedForItsLock(folder);
    if (lock < 0)
        return 0;
    // Closing the descriptor also gives up the lock, on each way out.
    const ScopeExit closing([lock] { ::close(lock); });
    // Every file aside that lives holds a shared lock on its folder, in this program as in any other.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0)
        return 0;
    int removed = 0;
    // The exclusive lock is held throughout. Folders and links are left alone even if their name
    // fits, and a file that cannot be removed is not counted and stops nothing.
    for (const FolderItem& child : folder.Children()) {
        if (isNameAside(child.Name()) && !child.IsFolder() && !QFileInfo(child.NativePath()).isSymLink())
            removed += QFile::remove(child.NativePath());
    }
    return removed;
}

void FileAside::commit()
{
    // If this throws, the target has not been replaced, and the destructor removes the file aside.
    m_aside.replace(m_target);
}
