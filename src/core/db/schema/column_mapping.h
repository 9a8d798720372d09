// Which column of a record table fills which column of its successor.
#pragma once

#include <QStringList>

namespace imDB {

class Schema;
struct RecordTable;

// Pair by pair: what the copy selects (a quoted name, or the value that a required field takes where it has none)
// and the quoted name of the column that it fills.
struct ColumnMapping {
    QStringList sources;
    QStringList targets;
    // The names of the columns that the copy reads, as the table has them.
    QStringList carried;
};

// From the table as it is to the table that the layout describes. Fields are matched by GUID, so a renamed column keeps
// its data; a field that the catalogue does not know takes over a column of its name. Throws DatabaseException rather
// than guess.
ColumnMapping mapColumns(const Schema& schema, const RecordTable& table);

} // namespace imDB
