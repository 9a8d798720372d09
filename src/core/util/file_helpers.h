// File operations that report failure by their result, and the places where the program keeps its files.
#pragma once

#include "platform/base/files/folder_item.h"

#include <functional>

namespace im {

// Runs a file operation and gives 0, or the number of its IOException, which is never 0.
int errorNumberOf(const std::function<void()>& operation);

// These give such an error number.
int imFileRemove(const FolderItem& item);
// A destination that is a folder receives the item under its own name.
int imFileCopy(const FolderItem& item, const FolderItem& destination);
int imFileCreateFolder(const FolderItem& folder);
// With the desktop's application for it; a message tells later if there is none. ENOENT if the item is not there.
int imFileOpen(const FolderItem& item);
// As imFileOpen, for a file that was just saved: that it is saved, and where, is told to the assistive tools at once,
// and the message without a program says so too.
int imFileOpenSaved(const FolderItem& file);
// Links are removed, never followed. With `continueOnError` all that can go goes, and the first error is given.
int DeleteEntireFolder(const FolderItem& folder, bool continueOnError = false);
int EmptyEntireFolder(const FolderItem& folder, bool continueOnError = false);

// From a path or a "file:" address. Empty gives nil.
FolderItem imFolderFromPath(const QString& path);

// The target is replaced only by a complete copy. A failure is shown to the user, except a missing source.
bool BinaryCopyFile(const FolderItem& source, const FolderItem& target);

// The first free one of "Export.txt", "Export1.txt", "Export2.txt"... for "Export" and ".txt".
QString GetNewFileName(const FolderItem& folder, const QString& baseName, const QString& extension);

FolderItem GetPublicDocumentsFolder();

// Asks where to save a new Excel 97-2003 workbook, offering the first free name of `baseName` in Documents. Nil if the
// user cancels.
FolderItem askForNewWorkbook(const QString& title, const QString& baseName);

// The program's data folder. Neither form makes a folder.
FolderItem imGetDataFolderItem();
// "backup", "scripts", "templates" or "temp" in the connected database's own folder; nil without a database.
FolderItem imGetDataFolderItem(const QString& name);

// Makes the folder, but not its parent. On failure `message` has the path and the reason.
bool imEnsureFolder(const FolderItem& folder, QString& message);

} // namespace im
