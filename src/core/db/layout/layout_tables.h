// The tables that make up a layout beside its screen fields, and how their rows are carried between databases.
#pragma once

#include "platform/sql/row_set.h"

#include <vector>

namespace imDB {

struct LayoutTable {
    QString name;
    // What an import reads.
    QStringList columns;
    // The column by which an import matches rows, which then keep their id. Without one it replaces all rows.
    QString key = {};
    // Whether the key is the name of a stored file.
    bool holdsFiles = false;
    QString (*importFailed)();
};

const std::vector<LayoutTable>& layoutTables();

// The named columns of the current row, each in the form that its name calls for: a number, 1 or 0, a full date-time
// or NULL, else text.
DatabaseRow carriedRow(const RowSet& row, const QStringList& columns);

// Whether the name of a template or AppleScript is that of one file on every system that shares the database.
bool isPortableFileName(const QString& name);

} // namespace imDB
