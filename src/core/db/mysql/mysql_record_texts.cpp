// The record texts' triggers on a MariaDB server (record_texts.h): another client that inserts a person leaves its
// name in link lists empty, and one that renames a person leaves the old name, so that the registration window's search
// would miss the one and list the other by a name it no longer has. Each module's table gets two BEFORE triggers that
// set the name where no script gave one of its own: on an insert where it is empty, and on a change of the fields it is
// made of where the statement left it as it was and it is empty or what the rule gave for the row before. Each runs
// only while the scripts that it stands for hold the code that they held when it was made, so that a script changed
// since, by a member who cannot make triggers too, is never overruled.
//
// The server's comparisons of text ignore case and trailing spaces, so every comparison of a name is one of bytes. A
// trigger's body is one statement without a semicolon, as the backup writes triggers; its texts go as hexadecimal
// literals. Each trigger is replaced in one statement, so that no table is without its trigger in between.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/schema/record_texts.h"
#include "core/modules.h"
#include "core/util/logging.h"
#include "platform/base/guard.h"
#include "platform/sql/mysql_database.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <map>
#include <optional>

namespace {

constexpr const char* kEvents[] = {"insert", "update"};
// The rows that one statement of the catch-up reads, and so holds until it ends.
constexpr qint64 kCatchUpRows = 5000;
// Where a text column holds fewer characters than this, a name is cut to its length, so that a name longer than the
// column fails no other client's write.
constexpr qint64 kLongestCutName = 16777215;

// A text of the trigger's own, as a plain literal: the server shows a trigger without the character sets of its
// literals, so that a backup made from what it shows gives a hexadecimal one back as bytes. Only for texts without
// quotes or backslashes, which need no escaping in any mode.
QString plain(const QString& text)
{
    return u'\'' + text + u'\'';
}

// What a script's GetText leaves out at both ends of a field's text: the white space of the toolkit's trim, each
// character by its bytes, so that the trigger holds no character of it as such.
QString spaceCharacters()
{
    const char32_t spaces[] = {9,      10,     11,     12,     13,     32,     0x85,   0xA0,   0x1680,
                               0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                               0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    QStringList codes;
    for (const char32_t space : spaces) {
        qulonglong bytes = 0;
        for (const char byte : QString::fromUcs4(&space, 1).toUtf8())
            bytes = bytes << 8 | quint8(byte);
        codes << QString::number(bytes);
    }
    return "CHAR(" + codes.join(u',') + " USING utf8mb4)";
}

// Empty as an empty text, compared by its bytes.
QString nonEmpty(const QString& text)
{
    return "NULLIF(" + text + ",'' COLLATE utf8mb4_bin)";
}

QString exactlySame(const QString& first, const QString& second)
{
    return "BINARY " + first + "<=>BINARY " + second;
}

QString isEmpty(const QString& value)
{
    return "CHAR_LENGTH(COALESCE(" + value + ",''))=0";
}

const imDB::RecordTextSql kServerSql = {
    .text =
        [](const QString& value) {
            static const QString spaces = spaceCharacters();
            static const QString pattern = "CONCAT('^[', " + spaces + ", ']+|[', " + spaces + ", ']+$')";
            // As utf8mb4 first: a column of an older character set takes no utf8mb4 collation of its own.
            return "REGEXP_REPLACE(CONVERT(COALESCE(" + value + ",'') USING utf8mb4) COLLATE utf8mb4_bin," + pattern +
                   ",'')";
        },
    .day =
        [](const QString& value, bool emptyDates) {
            return "IF(YEAR(" + value + ")>0,DATE_FORMAT(" + value + ",'%Y-%m-%d')," +
                   (emptyDates ? "''" : "'1900-01-01'") + u')';
        },
    .joined =
        [](const QString& first, const char* separator, const QString& second) {
            return "CONCAT_WS(" + plain(separator) + u',' + nonEmpty(first) + u',' + nonEmpty(second) + u')';
        },
    .column = imDB_MySQL::SchemaName,
};

class ServerSource : public imDB::RecordTextSource {
public:
    ServerSource(MySQLDatabase& connection, QString prefix) : m_connection(connection), m_prefix(std::move(prefix)) {}

    Ref<RowSet> read(const QString& failure, const QString& sql, const QVariantList& values) const override
    {
        try {
            return m_connection.SelectSQL(sql, values);
        } catch (const DatabaseException& error) {
            throw DatabaseException(failure + error.Message + ", " + sql, error.ErrorNumber);
        }
    }
    QString quotedTable(const QString& table) const override { return imDB_MySQL::SchemaName(m_prefix + table); }
    TextSet columnsOf(const QString& table) const override
    {
        TextSet columns;
        const auto rows = read("Error reading the columns : ",
                               "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                               "TABLE_NAME=?",
                               {m_prefix + table});
        for (const RowSet& row : *rows)
            columns.insert(row.StringAt(0));
        return columns;
    }

    // The characters that a text column holds; 0 where it holds any number.
    qint64 lengthOf(const QString& table, const QString& column) const
    {
        const auto rows = read("Error reading the columns : ",
                               "SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
                               "TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? AND COLUMN_NAME=?",
                               {m_prefix + table, column});
        const qint64 length = rows->RowCount() > 0 ? rows->ColumnAt(0).IntegerValue() : 0;
        return length > 0 && length < kLongestCutName ? length : 0;
    }

private:
    MySQLDatabase& m_connection;
    QString m_prefix;
};

struct ServerTrigger {
    QString name;  // with the prefix
    QString table; // with the prefix
    QString event; // as the server reports it
    QString body;
    QString catchUp;
};

QString triggerName(const QString& prefix, const QString& table, const char* event)
{
    return prefix + "trg_" + table + u'_' + imDB::kRecordTextsWord + u'_' + event;
}

// Whether the script still holds the code that it held when the trigger was made: by the digests of their bytes, which
// keep the trigger short.
QString stillHolds(const ServerSource& source, const char* guid, const QString& code)
{
    const QByteArray digest = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex();
    return "(SELECT SHA2(ScriptCode,256) FROM " + source.quotedTable("scripts") + " WHERE GUID=" + plain(guid) +
           ")<=>" + plain(QString::fromLatin1(digest));
}

std::vector<ServerTrigger> triggersOf(const ServerSource& source, const QString& prefix,
                                      const imDB::RecordTextNaming& naming, const imDB::NamingScripts& scripts)
{
    const QString table = source.quotedTable(naming.module->table);
    const QString name = imDB_MySQL::SchemaName(naming.target);
    const qint64 length = source.lengthOf(naming.module->table, naming.target);
    const auto fitted = [&](const QString& made) {
        return length > 0 ? "LEFT(" + made + u',' + QString::number(length) + u')' : made;
    };
    const QString madeNew = fitted(naming.made[0]), madeOld = fitted(naming.made[1]),
                  madeStored = fitted(naming.made[2]);
    const QString textsHold = stillHolds(source, imDB::kRecordTextsScript, scripts.at(imDB::kRecordTextsScript));
    const auto setName = [&](const QString& when, const QString& made) {
        return "SET NEW." + name + "=IF(" + when + u',' + made + ",NEW." + name + u')';
    };

    QStringList unchanged;
    for (const QString& column : naming.read)
        unchanged << exactlySame("NEW." + column, "OLD." + column);
    const QString inserted = isEmpty("NEW." + name) + " AND " + textsHold + " AND " +
                             stillHolds(source, imDB::kScriptBeforeInsert, scripts.at(imDB::kScriptBeforeInsert));
    const QString renamed = "NOT (" + unchanged.join(" AND ") + ") AND " + exactlySame("NEW." + name, "OLD." + name) +
                            " AND (" + isEmpty("OLD." + name) + " OR BINARY OLD." + name + "=BINARY " + madeOld +
                            ") AND NOT " + exactlySame(madeNew, "COALESCE(OLD." + name + ",'')") + " AND " + textsHold +
                            " AND " +
                            stillHolds(source, imDB::kScriptBeforeUpdate, scripts.at(imDB::kScriptBeforeUpdate));
    const QString prefixed = prefix + naming.module->table;
    return {
        {triggerName(prefix, naming.module->table, "insert"), prefixed, "INSERT",
         setName(inserted, "COALESCE(" + nonEmpty(madeNew) + ",NEW." + name + u')'),
         "UPDATE " + table + " SET " + name + u'=' + madeStored + " WHERE " + isEmpty(name) + " AND CHAR_LENGTH(" +
             madeStored + ")>0"},
        {triggerName(prefix, naming.module->table, "update"), prefixed, "UPDATE", setName(renamed, madeNew), {}},
    };
}

struct StoredTrigger {
    QString table;
    QString event;
    QString body;
};

} // namespace

// A trigger runs with the rights of the account that made it, and on MariaDB without that account's roles: one made
// by a member who holds the right to make it only through the admin group's role would fail every write of the table.
// So the account must hold what the trigger needs itself: the right to the trigger, and to read and set the columns.
bool imDB_MySQL::MayMakeTriggers()
{
    TextSet global;
    const auto privileges = EffectiveAccountPrivileges(global, {}, false);
    if (!privileges || !privileges->contains("TRIGGER") || !privileges->contains("SELECT") ||
        !privileges->contains("UPDATE"))
        return false;
    // With the binary log on, the server lets only those make triggers whom it trusts with what they run.
    if (APIConnection().SelectValue("SELECT @@log_bin AND NOT @@log_bin_trust_function_creators").BooleanValue())
        return privileges->contains("SUPER");
    return true;
}

QStringList imDB_MySQL::RecordTextTriggersOn(const TextMap<QStringList>& changes)
{
    static const QRegularExpression quotedName("`[^`]+`");
    QStringList drops;
    for (const ModuleInfo& module : modules()) {
        const auto change = changes.find(module.table);
        if (change == changes.end())
            continue;
        for (const char* event : kEvents) {
            const QString name = triggerName(SchemaPrefix(), module.table, event);
            const auto rows =
                APIConnection().SelectSQL("SELECT ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE "
                                          "TRIGGER_SCHEMA=DATABASE() AND TRIGGER_NAME=?",
                                          {name});
            if (rows->RowCount() == 0)
                continue;
            const QString body = rows->StringAt(0);
            const bool reads = std::ranges::any_of(change->second, [&](const QString& statement) {
                for (const auto& match : quotedName.globalMatch(statement))
                    if (body.contains(match.captured(), Qt::CaseInsensitive))
                        return true;
                return false;
            });
            if (reads)
                drops << "DROP TRIGGER IF EXISTS " + SchemaName(name);
        }
    }
    return drops;
}

QStringList imDB_MySQL::KeepOwnTriggers()
{
    if (!m_connection || !dialect().isMariaDB())
        return {};
    const qint64 code = m_code;
    const QString message = imLastErrorMessage;
    const ScopeExit restore([&] {
        m_code = code;
        imLastErrorMessage = message;
    });
    QStringList ran;
    try {
        if (!MayMakeTriggers())
            return {};
        const QString prefix = SchemaPrefix();
        const ServerSource source(*m_connection, prefix);
        std::map<QString, ServerTrigger, text::Less> wanted;
        if (const auto scripts = imDB::shippedNamingScripts(source)) {
            for (const imDB::RecordTextNaming& naming :
                 imDB::recordTextNamings(source, kServerSql, {"NEW.", "OLD.", ""}))
                for (ServerTrigger& trigger : triggersOf(source, prefix, naming, *scripts))
                    wanted.emplace(trigger.name, std::move(trigger));
        }

        std::map<QString, StoredTrigger, text::Less> stored;
        for (const ModuleInfo& module : modules()) {
            for (const char* event : kEvents) {
                const QString name = triggerName(prefix, module.table, event);
                const auto rows = m_connection->SelectSQL(
                    "SELECT EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_STATEMENT, ACTION_TIMING FROM "
                    "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE() AND TRIGGER_NAME=?",
                    {name});
                if (rows->RowCount() > 0 && text::same(rows->StringAt(3), QStringLiteral("BEFORE")))
                    stored.emplace(name, StoredTrigger{rows->StringAt(0), rows->StringAt(1), rows->StringAt(2)});
                else if (rows->RowCount() > 0)
                    stored.emplace(name, StoredTrigger{});
            }
        }

        const auto run = [&](const QString& statement) {
            m_connection->ExecuteSQL(statement);
            ran << statement;
            im::logEvent("[imDB_MySQL.KeepOwnTriggers] " + statement);
        };
        for (const auto& [name, trigger] : stored)
            if (!wanted.contains(name))
                run("DROP TRIGGER IF EXISTS " + SchemaName(name));
        for (const auto& [name, trigger] : wanted) {
            const auto found = stored.find(name);
            if (found != stored.end() && found->second.body == trigger.body &&
                text::same(found->second.table, trigger.table) && text::same(found->second.event, trigger.event))
                continue;
            run("CREATE OR REPLACE TRIGGER " + SchemaName(name) + " BEFORE " + trigger.event + " ON " +
                SchemaName(trigger.table) + " FOR EACH ROW " + trigger.body);
            // Rows written without a name before get theirs, a range of ids at a time: one statement over the whole
            // table would hold every row it read until its end, and another client's write of any of them would wait
            // for it, on a long table until the server gave up and refused the write.
            if (!trigger.catchUp.isEmpty()) {
                ran << trigger.catchUp;
                im::logEvent("[imDB_MySQL.KeepOwnTriggers] " + trigger.catchUp);
                // Each range ends where the next one begins, so that ids far apart make no more statements.
                const QString table = SchemaName(trigger.table);
                const auto first = m_connection->SelectSQL("SELECT MIN(id) FROM " + table)->ColumnAt(0);
                std::optional<qint64> from;
                if (!first.IsNull())
                    from = first.IntegerValue();
                while (from) {
                    const QString start = QString::number(*from);
                    const auto next =
                        m_connection->SelectSQL("SELECT id FROM " + table + " WHERE id>=" + start +
                                                " ORDER BY id LIMIT 1 OFFSET " + QString::number(kCatchUpRows));
                    from.reset();
                    if (next->RowCount() > 0)
                        from = next->ColumnAt(0).IntegerValue();
                    m_connection->ExecuteSQL(trigger.catchUp + " AND id>=" + start +
                                             (from ? " AND id<" + QString::number(*from) : QString()));
                }
            }
        }
    } catch (const DatabaseException& error) {
        im::logError(
            "[imDB_MySQL.KeepOwnTriggers] The triggers that name what other clients write could not be made (" +
            QString::number(error.ErrorNumber) + "): " + error.Message);
    }
    return ran;
}
