// Layout files (".rsd"): plain SQLite files with the tables of a layout, without prefix. One that the user chooses is
// outside input, so it is opened read-only and checked before anything is taken from it.
#pragma once

#include "core/modules.h"

#include <QStringList>

#include <optional>

class Database;
class FolderItem;
class SQLiteDatabase;

namespace imDB {

// Connects `source` to the file and validates it with all columns. On false, `errorText` is for the user.
bool imOpenLayoutImportSource(SQLiteDatabase& source, const FolderItem& file, QString& errorText);
// Without `fullColumns` only the key columns must be there, and the keys of scripts and stored files are examined.
bool imValidateLayoutImportSource(Database& source, QString& errorText, bool fullColumns);

// Writes the session's layout, or the part of it that belongs to one module. An existing file is replaced only by a
// complete one. Throws DatabaseException or IOException.
void writeLayoutFile(const FolderItem& target, std::optional<imModul> module = std::nullopt);

} // namespace imDB
