// The backup of a server database as an SQL script: a second session proves that it reaches the same server and
// database, writes every table of the prefix with its rows and triggers from one consistent snapshot into a part file,
// and the file gets its name only once it is complete.
#include "core/db/mysql/mysql_backend.h"

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/text_helpers.h"
#include "platform/sql/mysql_database.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Writes the tables of a prefix as a loadable SQL script and publishes it only when it is whole.
// imBackup opens a second session, compares its server with SameServer and lets WriteSnapshot
// produce the text: tables with rows first, then triggers, then procedures, then a completion
// line. The writers return false or throw on the first problem, and a scope guard in imBackup then
// removes the part file. The reads rely on the transaction that WriteSnapshot opens, as row counts
// and pages agree only inside one snapshot.
constexpr qint64 kFoundByBackend = -1;
constexpr qint64 kUnknownVariable = 1193;
// Rows are read in pages by ascending id.
constexpr int kPageRows = 2000;
// A lower bound, not an exact number: WriteSnapshot fails below it. Triggers that IsScriptGuard
// recognises do not count towards it.
constexpr int kTriggerCount = 77;
const QByteArray kCompletionLine = "-- Kalvora Pro backup complete\n";
// NO_AUTO_VALUE_ON_ZERO keeps an id of 0 as 0 on loading, where the server would otherwise draw a
// new number. The strict mode turns a value that does not fit into an error instead of a silently
// altered one.
const QString kDumpMode = "STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO";
// Ends a statement of a procedure's in the file, whose body holds statements that end in ";".
const QString kProcedureDelimiter = ";;";
const TextSet kBinaryTypes = {"blob", "longblob", "tinyblob", "mediumblob", "binary", "varbinary", "bit"};

QString serverIdentity(MySQLDatabase& connection)
{
    try {
        return connection.SelectValue("SELECT " + connection.Dialect().serverIdentity()).StringValue();
    } catch (const DatabaseException& error) {
        // Some builds of MariaDB 10.11 know no identifier of their own.
        if (error.ErrorNumber != kUnknownVariable)
            throw;
        // Host name, port and data directory together stand in for the identifier, as in
        // "db1:3306:/data/".
        return connection.SelectValue("SELECT CONCAT(@@hostname,':',@@port,':',@@datadir)").StringValue();
    }
}

void writeBytes(QFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        throw IOException(file.fileName() + ": " + file.errorString());
}

void writeLine(QFile& file, const QString& line)
{
    writeBytes(file, line.toUtf8() + '\n');
}

// X'..' for bytes, CONVERT(X'..' USING utf8mb4) for text and every other type, in upper-case digits.
void appendLiteral(QByteArray& line, const QByteArray& value, bool bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line += bytes ? "X'" : "CONVERT(X'";
    const qsizetype start = line.size();
    // Two digits are needed per byte, so the line grows once and is filled in place: the byte 0x4B
    // becomes "4B". An empty value gives X'', which stays distinct from NULL.
    line.resize(start + 2 * value.size());
    char* digit = line.data() + start;
    for (const char byte : value) {
        *digit++ = kDigits[(uchar(byte) >> 4) & 0xF];
        *digit++ = kDigits[uchar(byte) & 0xF];
    }
    line += bytes ? "'" : "' USING utf8mb4)";
}

} // namespace

// Two servers can each hold a database of the same name, so the name alone proves nothing; the
// identity of the server has to match as well.
bool imDB_MySQL::SameServer(MySQLDatabase& other)
{
    MySQLDatabase& own = APIConnection();
    return text::same(serverIdentity(own), serverIdentity(other)) &&
           own.SelectValue("SELECT DATABASE()").StringValue() == other.SelectValue("SELECT DATABASE()").StringValue();
}

// Writes the table's definition and then one INSERT per row in ascending id order. The number of
// rows written must equal the number counted beforehand, or the whole backup fails.
bool imDB_MySQL::WriteBackupTable(MySQLDatabase& connection, QFile& file, const QString& table)
{
    const QString quoted = SchemaName(table);
    if (quoted.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITableNameInvalid());
    const auto create = connection.SelectSQL("SHOW CREATE TABLE " + quoted);
    if (create->RowCount() == 0)
        return Fail(kFoundByBackend, imStrings::imDBUITableDefinitionMissing() + table);
    // SHOW CREATE TABLE returns the name in column 0 and the statement, without its semicolon, in
    // column 1.
    writeLine(file, create->StringAt(1) + u';');

    QStringList columns, reads;
    // Runs in step with columns and reads: entry n tells whether column n is written as bytes or
    // as text.
    std::vector<bool> binary;
    bool automaticId = false;
    const auto described = connection.SelectSQL("SELECT COLUMN_NAME, DATA_TYPE, EXTRA, COLUMN_KEY FROM "
                                                "information_schema.columns WHERE table_schema=DATABASE() AND "
                                                "BINARY table_name=" +
                                                SchemaLiteral(table) + " ORDER BY ordinal_position");
    for (const RowSet& column : *described) {
        const QString name = column.StringAt(0), extra = column.StringAt(2);
        const QString quotedColumn = SchemaName(name);
        // An INSERT may not supply a value for a generated column, so a table that has one is
        // refused rather than written in a form that would not load.
        if (quotedColumn.isEmpty() || extra.contains(u"VIRTUAL GENERATED", Qt::CaseInsensitive) ||
            extra.contains(u"STORED GENERATED", Qt::CaseInsensitive))
            return Fail(kFoundByBackend, imStrings::imDBUIColumnUnsupported() + table + u'.' + name);
        columns << quotedColumn;
        // The stored bytes, or the text form of a value of another type. The server would give NULL for the
        // hexadecimal form of a value of more than half its largest packet, so the digits are made here.
        reads << "CAST(" + quotedColumn + " AS BINARY)";
        binary.push_back(kBinaryTypes.contains(column.StringAt(1)));
        // Looks for an id column that belongs to the primary key and counts up by itself, because
        // the paging below orders by id and continues after the last one seen.
        automaticId |= text::same(name, QStringLiteral("id")) && column.StringAt(3) == u"PRI" &&
                       extra.contains(u"auto_increment", Qt::CaseInsensitive);
    }
    if (!automaticId)
        return Fail(kFoundByBackend, imStrings::imDBUIAutoIDMissing() + table);

    const QByteArray head = ("INSERT INTO " + quoted + " (" + columns.join(u',') + ") VALUES (").toUtf8();
    // The plain id comes first, as a number for paging, and is not written from there. The columns
    // to write therefore start at index 1, which is why writeRow looks up binary[i - 1].
    const QString read = "SELECT id," + reads.join(u',') + " FROM " + quoted;
    const qint64 expected = connection.SelectValue("SELECT COUNT(*) FROM " + quoted).IntegerValue();
    qint64 written = 0, lastId = 0, paged = 0;
    QByteArray line;
    const auto writeRow = [&](const RowSet& row) {
        lastId = row.ColumnAt(0).IntegerValue();
        // Truncating keeps the buffer's memory for the next row, which matters when rows carry
        // large values.
        line.truncate(0);
        line += head;
        for (int i = 1; i < row.ColumnCount(); ++i) {
            if (i > 1)
                line += ',';
            if (row.IsNullAt(i))
                line += "NULL";
            else
                appendLiteral(line, row.ColumnAt(i).BlobValue(), binary[size_t(i - 1)]);
        }
        line += ");\n";
        writeBytes(file, line);
        ++written;
        ++paged;
    };
    QString after;
    // With 4500 rows the pages hold 2000, 2000 and 500, and the loop ends without an extra empty
    // read. An empty table never enters it.
    while (written < expected) {
        // The rows of a page are handed over one by one as they arrive, so a page of large files is never held
        // whole.
        paged = 0;
        connection.ForEachRow(read + after + QString(" ORDER BY id LIMIT %1").arg(kPageRows), {}, writeRow);
        // A page without rows while some are still expected would otherwise repeat the same query
        // forever.
        if (paged == 0)
            return Fail(kFoundByBackend, imStrings::imDBUIDataIncomplete() + table);
        // The next page starts behind the last id, so gaps between ids do not matter and no
        // earlier row is read again. The first page has no condition at all, so it starts at the
        // lowest id whatever its value.
        after = QString(" WHERE id > %1").arg(lastId);
    }
    // Also catches the opposite case, where the last page brought more rows than were counted.
    return written == expected || Fail(kFoundByBackend, imStrings::imDBUIRecordCountMismatch() + table);
}

// The procedures of the database that this program makes: the guards that the triggers of the scripts and of the
// layout call, where they are there, and the admin group's account procedures, where the database has them. Written
// as this version makes them, which a login would make again anyway, between the delimiters of the server's client,
// since their bodies hold several statements; whoever loads the file makes them, as the triggers.
bool imDB_MySQL::WriteBackupProcedures(MySQLDatabase& connection, QFile& file, bool guarded)
{
    QStringList names;
    const auto routines =
        connection.SelectSQL("SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() AND "
                             "ROUTINE_TYPE='PROCEDURE'");
    for (const RowSet& row : *routines)
        names << row.StringAt(0);
    const auto makesOneThere = [&](const QStringList& made) {
        return std::ranges::any_of(made, [&](const QString& statement) {
            // The opening parenthesis ends the name, so a procedure "add" in the database does not
            // match a statement that makes "add_user(".
            return std::ranges::any_of(names, [&](const QString& name) {
                return statement.startsWith("CREATE DEFINER=CURRENT_USER PROCEDURE " + name + u'(');
            });
        });
    };
    QStringList statements;
    if (const QStringList accounts = AccountProcedureStatements(); makesOneThere(accounts))
        statements << accounts;
    // Guard triggers already written to the file call these procedures, so they are included even
    // if the database has none of them at present.
    if (const QStringList guards = GuardProcedureStatements(); guarded || makesOneThere(guards))
        statements << guards;
    if (statements.isEmpty())
        return true;
    writeLine(file, "DELIMITER " + kProcedureDelimiter);
    for (const QString& statement : statements) {
        // The client would cut the statement at the first delimiter inside it, so such a body
        // cannot be written.
        if (statement.contains(kProcedureDelimiter))
            return Fail(kFoundByBackend, imStrings::imDBUIObjectUnsupported() + statement.left(60));
        writeLine(file, statement + kProcedureDelimiter);
    }
    writeLine(file, "DELIMITER ;");
    writeLine(file, "SET SESSION sql_mode='" + kDumpMode + "';");
    return true;
}

bool imDB_MySQL::WriteSnapshot(MySQLDatabase& connection, QFile& file)
{
    // The order matters: the isolation level applies to transactions started after it, and WITH
    // CONSISTENT SNAPSHOT takes effect only under REPEATABLE READ. From the START on, all reads of
    // rows see the same moment, whatever other sessions commit.
    connection.ExecuteSQL("SET SESSION sql_mode='" + kDumpMode + u'\'');
    connection.ExecuteSQL("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    connection.ExecuteSQL("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    const QString prefix = SchemaPrefix();
    // Filled in two steps: the length replaces %1 here, and each query later puts its column in
    // for %2. A prefix "ab_" gives LEFT(TABLE_NAME,3) compared byte by byte. LIKE would treat the
    // underscore as a wildcard.
    const QString ofPrefix = QString("BINARY LEFT(%2,%1)=").arg(prefix.size()) + SchemaLiteral(prefix);

    QStringList tables;
    const auto found = connection.SelectSQL("SELECT TABLE_NAME, ENGINE FROM information_schema.tables WHERE "
                                            "table_schema=DATABASE() AND " +
                                            ofPrefix.arg("TABLE_NAME") + " ORDER BY table_name");
    for (const RowSet& row : *found) {
        const QString name = row.StringAt(0);
        // Only InnoDB tables take part in the snapshot; another engine could show rows changed in
        // the meantime. A view has no engine and is refused here too.
        if (!text::same(row.StringAt(1), QStringLiteral("InnoDB")) || SchemaName(name).isEmpty())
            return Fail(kFoundByBackend, imStrings::imDBUIObjectUnsupported() + name);
        tables << name;
    }
    if (tables.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUIBackupNoTables());
    // A table without an id fails here, before anything is written.
    for (const QString& table : tables)
        connection.SelectSQL("SELECT id FROM " + SchemaName(table) + " LIMIT 0");

    writeLine(file, "-- Kalvora Pro MySQL 8.4 / " + prefix + " / " + im::DateTimeString());
    writeLine(file, "SET NAMES utf8mb4 COLLATE " + connection.Dialect().collation() + u';');
    // Saves the mode of the session that loads the file, so that the end of the script can restore
    // it.
    writeLine(file, "SET @kp_mode=@@SESSION.sql_mode;");
    writeLine(file, "SET SESSION sql_mode='" + kDumpMode + "';");
    for (const QString& table : tables)
        if (!WriteBackupTable(connection, file, table))
            return false;

    // Triggers follow all the rows, so loading the inserts does not fire them. Those with the same
    // table, timing and event run in the order they were created, hence action_order in the sort.
    const auto triggers = connection.SelectSQL(
        "SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_STATEMENT FROM "
        "information_schema.triggers WHERE trigger_schema=DATABASE() AND " +
        ofPrefix.arg("EVENT_OBJECT_TABLE") +
        " ORDER BY event_object_table, action_timing, event_manipulation, action_order");
    int count = 0;
    bool guarded = false;
    for (const RowSet& row : *triggers) {
        const QString name = SchemaName(row.StringAt(0)), table = SchemaName(row.StringAt(3));
        const QString body = row.StringAt(4).trimmed();
        // Triggers are written with the plain ";" delimiter, so a body has to be a single
        // statement. A BEGIN ... END block would be cut at its first inner semicolon.
        if (name.isEmpty() || table.isEmpty() || body.isEmpty() || body.contains(u';'))
            return Fail(kFoundByBackend, imStrings::imDBUITriggerUnsupported() + name);
        writeLine(file, "CREATE TRIGGER " + name + u' ' + row.StringAt(1) + u' ' + row.StringAt(2) + " ON " + table +
                            " FOR EACH ROW " + body + u';');
        if (IsScriptGuard(body))
            guarded = true;
        else
            ++count;
    }
    if (count < kTriggerCount)
        return Fail(kFoundByBackend, imStrings::imDBUITriggersMissing());
    // Comes after the trigger loop, which finds out whether guards are in use. MySQL looks for a
    // called procedure when a trigger fires, not when it is created, so this order loads.
    if (!WriteBackupProcedures(connection, file, guarded))
        return false;
    writeLine(file, "SET SESSION sql_mode=@kp_mode;");
    // Has to be the last bytes of the file, because imBackup compares the tail with this line.
    writeBytes(file, kCompletionLine);
    connection.ExecuteSQL("COMMIT");
    return true;
}

bool imDB_MySQL::imBackup()
{
    // Cleared first, so that a failed run does not leave the file of an earlier one looking like
    // its result.
    m_backupFile = {};
    if (!Ready())
        return false;
    // The second session cannot see changes that this one has not committed, so they would be
    // absent from the backup.
    if (m_inTransaction)
        return Fail(kFoundByBackend, imStrings::imDBUIBackupOpenTransaction());
    const QString prefix = SchemaPrefix();
    // An empty prefix would match every table in the database.
    if (prefix.isEmpty() || SchemaName(prefix).isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUIBackupPrefixInvalid());

    // Declared outside the try block because the scope guard inside it refers to them. The guard
    // runs when that block is left, so on an exception the cleanup is done before the catch
    // reports it.
    imDB_MySQL backup;
    FolderItem part;
    QFile stream;
    bool succeeded = false;
    try {
        const FolderItem folder = App().vFolderBackup;
        if (!folder || !folder.IsFolder())
            return Fail(kFoundByBackend, imStrings::imDBUIBackupFolderMissing());
        if (!m_settings || m_settings->DatabaseName.isEmpty())
            return Fail(kFoundByBackend, imStrings::imDBUINoDatabaseSelected());
        backup.TablePrefix = prefix;
        if (!backup.OpenSession(secondSessionSettings()))
            return TakeFailure(backup);
        const auto cleanUp = qScopeGuard([&] {
            backup.Close();
            if (!succeeded) {
                m_backupFile = {};
                stream.close();
                if (part && part.Exists() && part.Name().endsWith(u".part"))
                    QFile::remove(part.NativePath());
            }
        });
        if (!SameServer(backup.APIConnection()))
            return Fail(kFoundByBackend, imStrings::imDBUIBackupTargetMismatch());
        if (!backup.PrepareLogin(false))
            return TakeFailure(backup);

        const QString name = prefix + "backup_" + im::DateTimeString() + u'_' + im::GetGUID() + ".sql";
        const FolderItem final = folder.Child(name);
        if (folder.Child(name + ".part").Exists() || final.Exists())
            return Fail(kFoundByBackend, imStrings::imDBUIBackupExists());
        stream.setFileName(folder.Child(name + ".part").NativePath());
        // NewOnly makes creation fail if the file has appeared since the test above, so an
        // existing file is never overwritten.
        if (!stream.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw IOException(stream.fileName() + ": " + stream.errorString());
        // Set only after the file was created by this run; until then the guard sees an empty item
        // and removes nothing.
        part = folder.Child(name + ".part");
        if (!backup.WriteSnapshot(backup.APIConnection(), stream))
            return TakeFailure(backup);
        stream.flush();
        // The position is read while the stream is still open and serves as the expected size for
        // the checks before and after the rename.
        const qint64 size = stream.pos();
        stream.close();
        if (size <= kCompletionLine.size() || part.Length() != size)
            return Fail(kFoundByBackend, imStrings::imDBUIBackupIncomplete());
        // Reads the tail back through a new handle, so the test covers what reached the file
        // rather than what was passed to write.
        QFile check(part.NativePath());
        if (!check.open(QIODevice::ReadOnly) || !check.seek(size - kCompletionLine.size()) ||
            check.read(kCompletionLine.size()) != kCompletionLine)
            return Fail(kFoundByBackend, imStrings::imDBUIBackupCompletionMissing());
        check.close();
        // QFile::rename does not replace an existing file. The final name therefore appears only
        // on a script that passed the checks above, and its size is compared once more.
        if (!QFile::rename(part.NativePath(), final.NativePath()) || !final.Exists() || final.Length() != size)
            return Fail(kFoundByBackend, imStrings::imDBUIBackupUnavailable());
        m_backupFile = final;
        // Tells the guard to keep the file. It has to come after the last step that can fail.
        succeeded = true;
        return true;
    } catch (const RuntimeException& error) {
        return Fail(error.ErrorNumber, "MySQL-Backup: " + error.Message);
    }
}
