// Which folder of the data folder a database works in: its backups, templates, the programs that its scripts start
// and its working copies. The folder is named by the identifier that the database carries, but the identifier is the
// file's to set, and a copy or a stranger's file may carry that of the user's own database. So the folder belongs to
// the databases that work in it, which a note in it names: a database whose identifier's folder another database of
// this installation works in gets a folder of its own beside it.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QString>
#include <QStringList>

class imDBProperties;

namespace imDB {

// What a database's folder knows it by: a local file by its path, a server's database by the server and its name.
QString databasePlace(const imDBProperties& connection);

// The databases that work in `folder`. A folder made before it had a note of them has the one of the connection that
// first logged in there (imWriteLocalInfoText). Empty for a folder that names none.
QStringList databasesWorkingIn(const FolderItem& folder);

// The name of the folder in `dataFolder` that the database at `place` with that identifier works in: the identifier
// itself where nobody else works in that folder, else the identifier with the first number that is free or the
// database's own. Makes nothing, and passes over no file that lies where the folder should be. Empty when a hundred
// are taken by others.
QString databaseFolderNameFor(const FolderItem& dataFolder, const QString& identifier, const QString& place);

// Notes in `folder` that the database at `place` works in it.
void noteDatabaseWorkingIn(const FolderItem& folder, const QString& place);

// A database file that the program moved keeps its folders.
void noteDatabaseFileMoved(const FolderItem& dataFolder, const FolderItem& from, const FolderItem& to);

} // namespace imDB
