// A file or folder, which need not exist. Failures throw IOException with errno and a message that names the path.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// A value. The default one is nil: it does not exist, and anything that needs its path throws NilObjectException.
class FolderItem {
public:
    FolderItem() = default;
    // An empty path gives nil; a relative one is made absolute.
    explicit FolderItem(const QString& path);

    // A new empty file in the temporary folder, readable only by the user. The caller removes it.
    static FolderItem TemporaryFile();
    // Whether Child() takes the name: not empty, "." or "..", and without "/" or NUL.
    static bool isValidName(const QString& name);

    explicit operator bool() const { return !m_path.isEmpty(); }
    bool operator==(const FolderItem&) const = default;

    // Empty for nil.
    const QString& NativePath() const { return m_path; }
    QString URLPath() const;
    QString Name() const;
    QString NameWithoutExtension() const;
    // Without the dot.
    QString Extension() const;

    // Nil for the root.
    FolderItem Parent() const;
    // Throws InvalidArgumentException for an invalid name, so that a name from outside never leaves this folder.
    FolderItem Child(const QString& name) const;
    // Sorted by name, hidden ones included; none if this is no folder.
    std::vector<FolderItem> Children() const;

    bool Exists() const;
    bool IsFolder() const;
    bool IsAlias() const;
    bool IsReadable() const;
    bool IsWriteable() const;
    qint64 Length() const;

    // Local time in whole seconds, invalid if the item is missing. Creation falls back on the modification time.
    QDateTime CreationDateTime() const;
    QDateTime ModificationDateTime() const;
    void SetModificationDateTime(const QDateTime& time) const;

    // Makes missing parents too; an existing folder is fine.
    void CreateFolder() const;
    // Takes away all access of group and others.
    void makePrivate() const;
    // Removes a file, a link or an empty folder; a missing item is fine.
    void Remove() const;
    // Neither follows links.
    void RemoveFolderAndContents() const;
    void removeContents() const;

    // `target` is the full new name. It is replaced, but only by a complete copy.
    void CopyTo(const FolderItem& target) const;
    // Refuses to overwrite. This item then stands for the new place.
    void MoveTo(const FolderItem& target);
    void SetName(const QString& name);
    // Puts this file in the place of `target`, which is on the same volume, in one step that survives a crash.
    void replace(const FolderItem& target) const;
    void createAliasAt(const FolderItem& alias) const;

    QByteArray readAll() const;
    // UTF-8, without a byte order mark.
    QString readText() const;
    // Writes aside and renames: the file holds the old content or the new.
    void writeAll(const QByteArray& bytes) const;
    void writeText(const QString& text) const;
    void append(const QByteArray& bytes) const;

private:
    const QString& path() const;

    QString m_path;
};

// A file beside `target` to be filled by other means (SQLite, a download), which commit() puts in the target's place.
// Without commit() it is removed and the target stays as it was.
class FileAside {
public:
    explicit FileAside(const FolderItem& target);
    FileAside(const FileAside&) = delete;
    ~FileAside();

    // Does not exist at first.
    const FolderItem& file() const { return m_aside; }
    void commit();

    // Removes the files aside, and the journals that the engine kept beside them, that a program which was killed or
    // lost its power left in the folder. While any program has a file aside there, nothing is removed. The number of
    // files removed.
    static int removeLeftBehind(const FolderItem& folder);

private:
    FolderItem m_target;
    FolderItem m_aside;
    // A shared lock on the folder for as long as the file aside may be in it; -1 where the folder cannot be opened.
    int m_folderLock = -1;
};

// The user's folders by the XDG rules. ApplicationData, State and Documents are made if they are missing.
namespace SpecialFolder {

FolderItem ApplicationData();
// For what a program keeps of its runs, such as logs: $XDG_STATE_HOME, else ~/.local/state.
FolderItem State();
FolderItem Configuration();
FolderItem Documents();
// Desktop and Pictures fall back on the home folder.
FolderItem Desktop();
FolderItem Pictures();
FolderItem UserHome();
// The user's own folder inside the system's temporary folder, which only the user may enter. Throws IOException.
FolderItem Temporary();
// The running program's file, and the folder Resources/ beside its folder. A program copied out of the build folder or
// the installation has none beside it, and takes the installation's.
FolderItem Executable();
FolderItem Resources();

} // namespace SpecialFolder
