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

// The rows of `table` in `from` that fit the columns of the same table in `to`.
void copyTable(MySQLDatabase& from, SQLiteDatabase& to, const QString& table)
{
    TextSet local;
    const auto columns = to.TableColumns(table);
    for (const RowSet& row : *columns)
        local.insert(row.Column("ColumnName").StringValue());
    QStringList shared;
    const auto remote = from.TableColumns(table);
    for (const RowSet& row : *remote)
        if (local.contains(row.Column("ColumnName").StringValue()))
            shared << imDB_MySQL::SchemaName(row.Column("ColumnName").StringValue());
    if (shared.isEmpty())
        return;
    const auto insert = to.Prepare("INSERT INTO " + imDB_MySQL::SchemaName(table) + " (" + shared.join(u',') +
                                   ") VALUES (" + QStringList(shared.size(), "?").join(u',') + u')');
    from.ForEachRow("SELECT " + shared.join(u',') + " FROM " + imDB_MySQL::SchemaName(table), {},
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
