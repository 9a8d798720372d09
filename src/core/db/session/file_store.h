// The table `files`, in which every attachment is one row under its GUID, with its content as Base64 text in a blob.
// A record's own column holds only the list of its files. Reading one back is imDB::imFileLoad.
//
// A file is stored as soon as it is attached, long before the record that lists it is saved. Until then the table
// `files_pending` names it with the run of the program that stored it, so that a run that ends without saving or
// cancelling, by a crash or a kill, leaves nothing behind for good: the next login removes what it left.
#pragma once

#include "platform/base/files/folder_item.h"

struct imFileboxData {
    QString GUID;
    QString FileName;
    // The screen name of the file box.
    QString Description;
    // The source of an import, or a local copy.
    FolderItem File;
    qint64 Size = 0;
    // "YYYY-MM-DD HH:MM:SS"
    QString FileCreated;
    QString FileModified;
    QString LastEditedBy;
};

namespace attachments {

// A file is held in memory several times over while it is stored, and an engine takes no more than a gigabyte.
constexpr qint64 kLargestFileSize = 256 * 1024 * 1024;

// A file as it is now, under a new GUID and the connection's user. Its name cannot be mistaken for a list's delimiters.
imFileboxData describe(const FolderItem& file, const QString& description);

// Adds the row, or replaces the one with that GUID; all or nothing, and part of the caller's transaction if there is
// one. Throws IOException, with a message for the user, for a file that is unreadable, empty or too large, and
// DatabaseException.
void store(const imFileboxData& file);
// As store, for a file that no saved record lists yet. Throws as store does.
void storeUnsaved(const imFileboxData& file);
// In the transaction that saves the list of a record or link: the files that it lists are the record's now. Throws
// DatabaseException.
void confirm(const QStringList& guids);
// Removes the files that runs which have ended stored and never saved; a failure is logged. Those of a run that may
// still be going on, on another computer too, stay.
void removeAbandoned();
// Throws the IOException that store would throw for the file as it is now, before anything is read.
void checkStorable(const FolderItem& file);
// Throws DatabaseException.
void remove(const QString& guid);
// Takes that file's folder out of the temporary folder, and leaves the copies of other files alone.
void removeLocalCopy(const QString& guid);

// Asks where to put a copy, which keeps the modification time. A failure is shown and leaves an existing file as it
// was.
void imFileSaveAs(const FolderItem& file);

} // namespace attachments
