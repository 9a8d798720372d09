// Layout files (".rsd"): plain SQLite files with the tables of a layout, without prefix. One that the user chooses is
// outside input, so it is opened read-only and checked before anything is taken from it.
#pragma once

#include "core/modules.h"
#include "platform/base/exception.h"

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
// The columns that the validation requires in `table`, in the order of checking; empty for a table of no layout.
QStringList imLayoutSourceColumns(const QString& table, bool fullColumns);

// Why an export ended, in the words of the step that failed: Message is for the user, `logged` for the log (empty
// when that step logs nothing).
class LayoutExportFailure : public RuntimeException {
public:
    LayoutExportFailure(const QString& shown, const QString& logged) : RuntimeException(shown), logged(logged) {}
    QString className() const override { return "LayoutExportFailure"; }

    QString logged;
};

// Writes the session's layout, or the part of it that belongs to one module. An existing file is replaced only by a
// complete one. Throws LayoutExportFailure, or IOException when the file cannot take the place of the chosen one.
// Answers the names of the templates and AppleScripts left out because an import would refuse them as file names.
QStringList writeLayoutFile(const FolderItem& target, std::optional<imModul> module = std::nullopt);

} // namespace imDB
