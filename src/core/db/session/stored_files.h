// Files that are kept inside the database and written into the database's own folder when they are needed.
#pragma once

#include "platform/base/files/folder_item.h"

namespace imDB {

// The folder in the data folder that is named by the connected database's GUID. Nil if there can be none.
FolderItem databaseFolder();

// An attachment as temp/<GUID>/<its name>; an earlier copy is reused. Nil if it is unknown or cannot be written.
FolderItem imFileLoad(const QString& guid);

// Write the stored files that are missing in the folders "templates" and "scripts", or newer than their copies there.
void imCopyTemplatesToDataFolder();
void imCopyScriptsToDataFolder();

// Leaves a note in the database's folder, whose name is a GUID, that says which connection it belongs to.
void imWriteLocalInfoText();

} // namespace imDB
