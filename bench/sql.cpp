/*
 * Times reading 800,000 values through SelectSQL against stepping over them with SQLite's own
 * functions, on the same file and query. The program's connection makes the table, and a second,
 * read-only handle does the stepping. Each side reads everything three times and its fastest run
 * counts.
 */
#include "bench/support/figures.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/sqlite_engine.h"
#include "support/base/paths.h"

TEST(Sql, ReadingIntoARowSetCostsLittleMoreThanStepping)
{
    constexpr int kRows = 100'000;
    constexpr int kColumns = 8;
    const char* const query = "SELECT * FROM cells";

    SQLiteDatabase database;
    database.DatabaseFile = FolderItem(support::inHome("cells.db"));
    database.CreateDatabase();
    database.ExecuteSQL(
        QString("CREATE TABLE cells AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT %2 FROM n")
            .arg(kRows)
            .arg(QStringList(kColumns, "hex(randomblob(6)) || i").join(',')));

    const sql::Engine& engine = sql::Engine::plain();
    sqlite3* handle = nullptr;
    engine.open_v2(qPrintable(database.DatabaseFile.NativePath()), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                   nullptr);
    qint64 bytes = 0;
    const double stepping = bench::seconds([&] {
        sqlite3_stmt* statement = nullptr;
        engine.prepare_v2(handle, query, -1, &statement, nullptr);
        while (engine.step(statement) == SQLITE_ROW)
            for (int i = 0; i < kColumns; ++i) {
                sqlite3_value* value = engine.column_value(statement, i);
                // The text is asked for before its length, since the length is then that of the
                // text; a null adds nothing.
                bytes += engine.value_text(value) ? engine.value_bytes(value) : 0;
            }
        engine.finalize(statement);
    });
    engine.close_v2(handle);
    // Each value is 12 hex digits and the row's number, 13 characters or more, so a loop that read
    // the rows passes easily.
    ASSERT_GT(bytes, kRows * kColumns);

    const double buffering = bench::seconds([&] { ASSERT_EQ(database.SelectSQL(query)->RowCount(), kRows); });
    bench::report("row_set_read_vs_stepping", buffering / stepping, 3);
}
