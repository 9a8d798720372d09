// The tables that do not depend on the layout, in SQLite's dialect, and the names of those that do.
#pragma once

#include <QString>

#include <vector>

namespace imDB {

// Names are without the prefix.
struct TableDefinition {
    QString name;
    QString columns;

    QString definition() const { return name + " (" + columns + ")"; }
};

// The folder trees and the tables that file records into them.
std::vector<TableDefinition> folderTables();
// Settings, counters, scripts, menus, files and web orders.
const std::vector<TableDefinition>& systemTables();
// Throws KeyNotFoundException.
const TableDefinition& systemTable(const QString& name);
// db_fields: which field has which column, as of the last time that the record tables were built.
TableDefinition fieldCatalogue();
// The table behind a combo box that stores an integer.
TableDefinition codeTable(const QString& name);

// The table of a module or of a kind of link. Its columns are the fields that the layout has under `modul`.
struct RecordTable {
    QString modul;
    QString name;
};

const std::vector<RecordTable>& recordTables();
// Null if there is none.
const RecordTable* recordTableOf(const QString& modul);

inline constexpr char kIdColumn[] = "id integer NOT NULL PRIMARY KEY AUTOINCREMENT";
inline constexpr char kChangeColumns[] =
    "DateUpdated timestamp, DateCreated timestamp, LastEditedBy text DEFAULT 'system'";
// All but the id.
inline constexpr char kListColumnsColumns[] =
    "ListBoxName text, LinkTableName text, DB_GUID text, GUID text, Modul text, DBTableName text, DBFieldName text, "
    "DBFieldType text, Caption text, ControlType text, ColIndex integer, IsLink text, TableAlias text";

// The assignment for an insert trigger that gives a row without GUID a random one.
QString keepOrMakeGuid();

} // namespace imDB
