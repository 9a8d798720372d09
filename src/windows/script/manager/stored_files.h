// The two families of whole files that the script manager keeps in the database: document templates and AppleScripts.
// Each entry is stored under its unique name as bzip2 and Base64 text, with the dates of the file it came from. An
// entry is shown, previewed and exported through a copy in a temporary folder that only this user can enter.
//
// This system has no AppleScript service: AppleScripts are imported, listed, shown as plain text, exported and
// deleted like templates, and cannot be run.
#pragma once

#include "platform/base/files/folder_item.h"
#include "windows/script/manager/script_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace scriptManager {

enum class FileFamily { templates, appleScripts };

// One entry as it is stored.
struct StoredFileEntry {
    QString name;
    // bzip2, then Base64 in one line; empty for an empty file.
    QString storedFile;
    // "YYYY-MM-DD HH:MM:SS", local time, or empty.
    QString created;
    QString modified;
    // Empty: none.
    QString guid;
    QString description;
};

// The entry that a file gives: its name, its dates and its content. A file that cannot be read is told to the user and
// gives an empty stored file.
StoredFileEntry entryOfFile(const FolderItem& file);

// The copy of the entry last loaded in one family. It lives in a folder of its own, made private, inside the user's
// temporary folder, under the entry's own name stripped of any folder; it is removed by the next load, by clear() and
// when this object ends.
class EntryFile {
public:
    EntryFile() = default;
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;
    ~EntryFile();

    // Nil when none is loaded.
    const FolderItem& file() const { return m_file; }
    void clear();

private:
    friend class StoredFileStore;
    // The place for an entry of that name; throws IOException when the folder cannot be made.
    FolderItem placeFor(const QString& entryName);

    FolderItem m_folder;
    FolderItem m_file;
};

// What loading one entry shows.
struct LoadedEntry {
    // The copy, with the stored modification date; nil if it could not be written (the user was told).
    FolderItem file;
    // With both dates stored, the two date lines; else the stored description.
    QString description;
    // AppleScripts only: the file's text, for showing it.
    QString source;
};

class StoredFileStore {
public:
    explicit StoredFileStore(FileFamily family) : m_family(family) {}

    // "Do you want to replace?" for a name that is stored already. False if the user cancels.
    bool confirmReplacement(const QString& name) const;
    // Stores the entry under its name, replacing the stored one of that very name (equality, not a pattern) only when
    // `confirmReplace` agrees; that keeps the stored GUID when the entry has none. False for an empty name or stored
    // file, when cancelled, and after a failure, which is logged with a beep and whose reason goes to `failure` (left
    // empty otherwise). A filing into a folder of the session's database, or another program's long write, which keeps
    // it from being changed, fails it at once; the callers tell the user of that before asking, as far as they can.
    bool save(const StoredFileEntry& entry, const std::function<bool(const QString& name)>& confirmReplace = {},
              QString* failure = nullptr) const;

    // The stored names, ordered. Nothing after a failure, which is logged with a beep.
    std::optional<QStringList> names() const;
    // Writes the entry of that name into `copy`, which first drops what it held. Nothing if no entry has that name,
    // and after a failure, which is logged with a beep (a stored file that cannot be restored is told to the user).
    std::optional<LoadedEntry> load(const QString& name, EntryFile& copy) const;

    // "Do you want to remove this item?" (templates) or "Do you want to delete?" (AppleScripts). False if cancelled.
    bool confirmDeletion(const QString& name) const;
    // Deletes the entry of that name; false after a failure, which is logged with a beep, and at once during a filing
    // as for save().
    bool remove(const QString& name) const;

    // The scripts whose code mentions the name, for the used-in list.
    std::optional<std::vector<ScriptMention>> usedIn(const QString& name) const;

    // Stores each file (templates only), asking before a stored name is replaced and telling the user of each file
    // that was not stored, unless the user chose to keep the stored one; after each one stored, `stored` runs (the
    // caller reloads its list and updates the copies in the data folder). Items that are no existing files are passed
    // over. True if at least one file was stored.
    bool saveDroppedFiles(const std::vector<FolderItem>& files, const std::function<void()>& stored,
                          const std::function<bool(const QString& name)>& confirmReplace = {}) const;

    FileFamily family() const { return m_family; }

private:
    FileFamily m_family;
};

} // namespace scriptManager
