// A copy of the server database as a local database file, for a worker: a second session reads every table of the
// prefix from one consistent snapshot into a new file in the user's temporary folder, which is then handed over in
// chunks. The file gets its record tables from the copied layout, and its triggers only after the rows, so that the
// copied dates stay as they were.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/schema/schema.h"
#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/streams.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <QScopeGuard>

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

// The type that a column of the server gets in the copy, by the words of the layout's field types, so that its values
// keep their kind: a column that the layout no longer names, as one archived when its field was removed, has only
// its type on the server to go by.
QString localType(const QString& serverType)
{
    static const std::pair<QStringList, const char*> kinds[] = {
        {{"int", "bigint", "smallint", "mediumint", "tinyint"}, "integer"},
        {{"double", "float", "real", "decimal", "numeric"}, "double"},
        {{"datetime", "timestamp"}, "timestamp"},
        {{"date"}, "date"},
        {{"time"}, "time"},
        {{"blob", "longblob", "mediumblob", "tinyblob", "binary", "varbinary"}, "blob"},
    };
    const QString type = serverType.trimmed().toLower();
    // The server's name for a boolean.
    if (type.startsWith(QLatin1StringView("tinyint(1)")))
        return "boolean";
    const QString word = type.section(u'(', 0, 0).section(u' ', 0, 0);
    for (const auto& [words, local] : kinds)
        if (words.contains(word))
            return QString::fromLatin1(local);
    return "text";
}

// Every column of `table` in `from` and its rows, into the table of the same name in `to`: the columns that the
// layout gave it there, and those that the server keeps beyond them, added to it.
void copyTable(MySQLDatabase& from, SQLiteDatabase& to, const QString& table)
{
    TextSet local;
    const auto columns = to.TableColumns(table);
    for (const RowSet& row : *columns)
        local.insert(row.Column("ColumnName").StringValue());
    QStringList copied;
    const auto remote = from.TableColumns(table);
    for (const RowSet& row : *remote) {
        const QString column = row.Column("ColumnName").StringValue();
        const QString name = imDB_MySQL::SchemaName(column);
        if (!local.contains(column))
            to.ExecuteSQL("ALTER TABLE " + imDB_MySQL::SchemaName(table) + " ADD COLUMN " + name + " " +
                          localType(row.Column("FieldType").StringValue()));
        copied << name;
    }
    if (copied.isEmpty())
        return;
    const auto insert = to.Prepare("INSERT INTO " + imDB_MySQL::SchemaName(table) + " (" + copied.join(u',') +
                                   ") VALUES (" + QStringList(copied.size(), "?").join(u',') + u')');
    from.ForEachRow("SELECT " + copied.join(u',') + " FROM " + imDB_MySQL::SchemaName(table), {},
                    [&](const RowSet& row) {
                        QVariantList values;
                        for (int i = 0; i < row.ColumnCount(); ++i)
                            values << row.ColumnAt(i).Value();
                        insert->ExecuteSQL(values);
                    });
}

} // namespace

struct imDB_MySQL::Download {
    FolderItem file;
    std::unique_ptr<InputStream> stream;
};

qint64 imDB_MySQL::BeginDatabaseDownload()
{
    CloseDatabaseDownload();
    if (!m_settings)
        throw DatabaseException(imStrings::imDBUINoConnection(), -1);
    const QString prefix = SchemaPrefix();

    imDB_MySQL source;
    source.TablePrefix = prefix;
    if (!source.OpenSession(secondSessionSettings()))
        throw DatabaseException(source.ErrorMessage(), source.ErrorCode());
    MySQLDatabase& server = source.APIConnection();
    server.ExecuteSQL("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    server.ExecuteSQL("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");

    auto download = std::make_shared<Download>();
    download->file = SpecialFolder::Temporary().Child(im::GetGUID() + ".kvadb");
    auto removeOnFailure = qScopeGuard([&] {
        try {
            download->file.Remove();
        } catch (const IOException&) {
        }
    });
    {
        SQLiteDatabase copy;
        copy.DatabaseFile = download->file;
        copy.CreateDatabase();
        imDB::Schema schema(copy, prefix);
        Transaction transaction(copy);
        schema.createLayoutTable();
        copyTable(server, copy, prefix + "screen_fields");
        schema.createFieldCatalogue();
        schema.createTables();
        const auto tables = server.SelectSQL("SELECT table_name FROM information_schema.tables WHERE "
                                             "table_schema=DATABASE() AND table_type='BASE TABLE' AND "
                                             "LEFT(table_name, CHAR_LENGTH(?))=? ORDER BY table_name",
                                             {prefix, prefix});
        for (const RowSet& row : *tables) {
            const QString table = row.StringAt(0);
            if (table != prefix + "screen_fields" && copy.TableColumns(table)->RowCount() > 0)
                copyTable(server, copy, table);
        }
        schema.createTriggers();
        schema.createLayoutTrigger();
        schema.createIndexes();
        transaction.commit();
    }
    server.ExecuteSQL("COMMIT");
    download->stream = std::make_unique<InputStream>(download->file);
    removeOnFailure.dismiss();
    const qint64 size = download->file.Length();
    m_download = std::move(download);
    return size;
}

QByteArray imDB_MySQL::ReadDatabaseDownloadChunk(bool& finished)
{
    if (!m_download || !m_download->stream)
        throw DatabaseException(imStrings::imDBUINoConnection(), -1);
    const QByteArray chunk = m_download->stream->Read(kChunkBytes);
    finished = chunk.isEmpty();
    return chunk;
}

void imDB_MySQL::CloseDatabaseDownload()
{
    if (!m_download)
        return;
    m_download->stream.reset();
    const FolderItem file = m_download->file;
    m_download.reset();
    try {
        file.Remove();
    } catch (const IOException& error) {
        throw DatabaseException(error.Message, error.ErrorNumber);
    }
}
