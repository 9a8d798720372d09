/*
 * Layout edits go to the table screen_fields in memory and reach the database only through
 * applyLayout, which saves them and opens the session again. Snapshots turn a table or a whole
 * database into lists of text, so that tests can compare two states with ==. The small layout is
 * built through these same helpers once for each key, and later tests start from the stored bytes
 * of that file.
 */
#include "database_test.h"

#include "core/app/app.h"
#include "core/db/layout/layout_store.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"

#include <algorithm>
#include <map>
#include <utility>

// The assignments are raw SQL for a SET clause, run as a second step on the new row: "IsIndexed =
// 1" for the column Name becomes UPDATE screen_fields SET IsIndexed = 1 WHERE GUID = 'Name'.
void DatabaseTest::addField(const QString& modul, const QString& column, const QString& type,
                            const QString& assignments)
{
    imDB::imTempTables->AddRow("screen_fields", {{"GUID", column},
                                                 {"Modul", modul},
                                                 {"ScreenFieldName", column},
                                                 {"DBFieldName", column},
                                                 {"DBFieldType", type},
                                                 {"TabOrder", 9000}});
    if (!assignments.isEmpty())
        editField(column, assignments);
}

void DatabaseTest::editField(const QString& guid, const QString& assignments)
{
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET " + assignments + " WHERE GUID = ?", {guid});
    // A mistyped GUID would change no row and leave the test running on an unedited layout, so
    // exactly one changed row is required.
    ASSERT_EQ(imDB::imTempTables->ChangedRowCount(), 1);
}

void DatabaseTest::removeField(const QString& guid)
{
    imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields WHERE GUID = ?", {guid});
}

void DatabaseTest::applyLayout()
{
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB()) << imDB::imLastErrorMessage.toStdString();
    ASSERT_TRUE(reopen()) << imDB::imLastErrorMessage.toStdString();
}

void OnSmallLayout::SetUp()
{
    // Making the file takes longer than most tests on it, so it is made once for each engine.
    static std::map<QString, QByteArray> filesByKey;
    // A reference into the map: empty means that no file has been made for this key yet, and
    // assigning to it at the end fills the cache.
    QByteArray& content = filesByKey[options.key];
    // The file must be in place before the base class's SetUp opens the session on it.
    if (!content.isEmpty())
        databaseFile().writeAll(content);
    // A failed ASSERT leaves only the function it stands in. Without this wrapper SetUp would go
    // on, and below could store a half-made file for all later tests.
    ASSERT_NO_FATAL_FAILURE(OnBothEngines::SetUp());
    if (!content.isEmpty())
        return;
    ASSERT_NO_FATAL_FAILURE(useSmallLayout());
    content = databaseFile().readAll();
}

void OnSmallLayout::useSmallLayout()
{
    imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields");
    addField("address", "Name", "text", "IsIndexed = 1");
    addField("address", "Town");
    addField("event", "Topic");
    applyLayout();
    for (const QString table : {"scripts", "scriptmenu", "listcolumns", "list_columnwidths", "customproperties"})
        execute("DELETE FROM im_" + table);
    // The script carries the GUID of the field Town, so tests can see whether it survives a change
    // to that field.
    execute("INSERT INTO im_scripts (GUID, ScriptCode) VALUES ('Town', 'Beep')");
    // The recursion counts i from 1 to 200. Each Town is 100 random bytes written as 200 hex
    // digits, about 40,000 characters in all, so the table spreads over several pages of the file.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO im_addresses (Name, Town) SELECT 'Name ' || i, hex(randomblob(100)) FROM n");
    execute("INSERT INTO im_events (Topic) VALUES ('Yoga'), ('Chess')");
}

QStringList DatabaseTest::columnsOf(const QString& table)
{
    return imDB::connection().SelectSQL("SELECT * FROM " + table + " LIMIT 0")->ColumnNames();
}

QStringList DatabaseTest::stateOf(const QString& table, Database& database)
{
    QStringList state;
    const auto append = [&state](const RowSet& row) {
        QString line;
        for (int column = 0; column < row.ColumnCount(); ++column)
            line += row.StringAt(column) + u'|';
        state << line;
    };
    // For indexes and triggers tbl_name is the table they belong to, so one query finds them
    // together with the table itself.
    database.ForEachRow("SELECT name, sql FROM sqlite_master WHERE tbl_name = ? ORDER BY name", {table}, append);
    database.ForEachRow("SELECT * FROM sqlite_sequence WHERE name = ?", {table}, append);
    // The rows sorted, since some tables have no rowid, as those of the search index. A virtual table's rows are those
    // of the tables beside it, and the search index gives none of its own.
    const QStringList described = std::exchange(state, {});
    if (database
            .SelectValue("SELECT count(*) FROM sqlite_master WHERE name = ? AND sql LIKE 'CREATE VIRTUAL TABLE%'",
                         {table})
            .IntegerValue() == 0)
        database.ForEachRow("SELECT * FROM " + table, {}, append);
    // Only the rows are sorted. The definitions and the counter were moved to described beforehand
    // and stay in front.
    std::ranges::sort(state);
    return described + state;
}

QStringList DatabaseTest::stateOfDatabase(Database& database)
{
    // The integrity check comes first, so callers can test element 0 for "ok" before they compare
    // the rest.
    QStringList state{database.SelectValue("PRAGMA integrity_check").StringValue()};
    const auto tables = database.Tables();
    for (const RowSet& table : *tables)
        state << stateOf(table.StringAt(0), database);
    return state;
}

Ref<SQLiteDatabase> DatabaseTest::openFile(const FolderItem& file, const QString& key)
{
    const auto database = makeRef<SQLiteDatabase>();
    database->DatabaseFile = file;
    database->EncryptionKey = key;
    database->Connect();
    return database;
}

std::vector<FolderItem> DatabaseTest::backups()
{
    return App().vFolderBackup.Children();
}

void DatabaseTest::restartLog()
{
    imLog::Finish();
    imLog::Start();
}

QStringList DatabaseTest::logged(const QString& part)
{
    // Entries still waiting must be in the files before these are read. The map then sorts by
    // sequence whatever order the files come in: 12 from one file and 7 from the next are returned
    // as 7, 12. Entries of other runs are left out by their SessionID.
    imLog::Flush();
    std::map<qint64, QString> lines; // by their place in this run
    for (const FolderItem& file : imLog::Files()) {
        for (const QString& line : file.readText().split('\n', Qt::SkipEmptyParts)) {
            const imLogEntry entry = imLogEntry::FromJSON(line);
            if (entry.SessionID == imLog::SessionID() && entry.Message.contains(part))
                lines[entry.Sequence] = entry.Message;
        }
    }
    QStringList inOrder;
    for (const auto& [sequence, message] : lines)
        inOrder << message;
    return inOrder;
}
