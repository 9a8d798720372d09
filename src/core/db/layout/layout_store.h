// Moves the screen fields between their three homes: layout files, the connected database and the session's memory.
// Each move is all or nothing, and leaves the reason of a failure in imDB::imLastErrorMessage.
#pragma once

#include "platform/base/files/folder_item.h"

namespace imDB {

// "screen_fields(id integer ..., JSON text) ", to follow "CREATE TABLE " and, for the stored table, the prefix.
QString GetScreenFieldsDefinition();

// A fresh working copy of the default layout file. Nil if the program has none or it cannot be copied.
FolderItem imGetScreenFields_RSD();

// Fills the empty stored layout from a layout file.
bool imCopyScreenFieldDefaultsToDB(const FolderItem& file);
// Fills the empty memory table from the stored layout.
bool imCopyScreenFieldDefaultsToDBMemory();
// Replaces the stored layout by the one in memory; the tables follow at the next login. A layout for which they could
// not be built is refused. The caller makes the backup before, and shows a failure.
bool imCopyScreenFieldFromMemoryToDB();

} // namespace imDB
