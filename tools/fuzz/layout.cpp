// libFuzzer target for the reading of layout files (tools/build fuzz fuzz-layout). Each input is written to a file in
// a temporary folder (TMPDIR=/dev/shm spares the disk), which is opened and checked as an import opens it. A file that
// passes has its screen fields and the rows of every other table read as an import reads them, and is checked once
// more as the server migration checks a source, with its keys and the names of its stored files.
//
// Seeds: tools/fuzz/layout_seeds.py FOLDER writes small layout files with the writer of the default layout.
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/layout/stored_layout.h"
#include "platform/base/exception.h"
#include "platform/sql/sqlite_database.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void readAsAnImportDoes(SQLiteDatabase& source)
{
    imDB::readScreenFieldsOfFile(source);
    for (const imDB::LayoutTable& table : imDB::layoutTables()) {
        const auto rows = source.SelectSQL("Select * from " + table.name);
        for (const RowSet& row : *rows)
            imDB::carriedRow(row, table.columns);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath("layout.rsd");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
    }
    SQLiteDatabase source;
    QString problem;
    if (imDB::imOpenLayoutImportSource(source, FolderItem(path), problem)) {
        try {
            readAsAnImportDoes(source);
        } catch (const DatabaseException&) {
            // The import stops with the database's message.
        }
        imDB::imValidateLayoutImportSource(source, problem, false);
    }
    source.Close();
    return 0;
}
