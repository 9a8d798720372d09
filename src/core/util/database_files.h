// Copying, renaming and removing a local database that is not open. After a crash its last changes, or what is needed
// to undo half of one, lie in files beside it, so these always go along. All throw IOException.
#pragma once

#include "platform/base/files/folder_item.h"

namespace databaseFiles {

// The target must not exist. Nothing is left of a copy that fails.
void copy(const FolderItem& source, const FolderItem& target);
// Never replaces a file. Gives the file under its new name.
FolderItem rename(const FolderItem& file, const QString& name);
void remove(const FolderItem& file);

} // namespace databaseFiles
