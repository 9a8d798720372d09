// The indexes and triggers of a server database. Both are only ever added: an index of the same name counts as there,
// and a trigger of the same name is kept.
#include "core/db/mysql/mysql_backend.h"

#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

namespace {

// Adds indexes and triggers to tables that already stand on the server. imCreateIndexes reads the
// indexed fields from the stored layout, adds fixed lists and hands each entry to SchemaIndex;
// imCreateTriggers does the same through SchemaTrigger. A name for which SchemaName returns an
// empty text is refused before a statement is built. The first failure ends the run, but what was
// created before it stays, because MySQL commits such statements at once; a repeated run passes
// over it. KeptSortIndex stands apart: it only returns the text of a statement.
constexpr qint64 kFoundByBackend = -1;
const QStringList kModuleCodes = {"adr", "evt", "inf", "itm", "fin", "loc"};
// The trigger overwrites both dates, so a row copied in with its own dates still gets the time of
// the insert.
const QString kStampOnInsert = "SET NEW.DateCreated=CURRENT_TIMESTAMP, NEW.DateUpdated=CURRENT_TIMESTAMP";
const QString kStampOnUpdate = "SET NEW.DateUpdated=CURRENT_TIMESTAMP";
// A version-4 identifier in upper-case hexadecimal, as files of the same kind get in a local database.
const QString kNewGuid = "NEW.GUID=IFNULL(NEW.GUID,CONCAT_WS('-',HEX(RANDOM_BYTES(4)),HEX(RANDOM_BYTES(2)),"
                         "CONCAT('4',SUBSTR(HEX(RANDOM_BYTES(2)),2)),"
                         "CONCAT(SUBSTR('AB89',1+FLOOR(RAND()*4),1),SUBSTR(HEX(RANDOM_BYTES(2)),2)),"
                         "HEX(RANDOM_BYTES(6))))";
// In these tables the insert trigger also fills a GUID that is NULL; a GUID given with the row
// stays as it is.
const TextSet kTablesWithGuid = {"applescripts", "templates", "customproperties", "files"};

} // namespace

// The columns come as one comma-separated text without blanks, such as "key_id,adr_id", and each
// piece is checked by itself. An error thrown by the lookup is not caught here; imCreateIndexes
// catches it.
bool imDB_MySQL::SchemaIndex(const QString& table, const QString& index, const QString& columns, bool unique)
{
    const QString prefixed = SchemaPrefix() + table;
    if (SchemaName(index).isEmpty() || SchemaName(prefixed).isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUIIndexNameInvalid());
    // The catalogue has one row for each column of an index, so an index over two columns counts
    // 2; hence the test for more than 0. The columns themselves are not compared: a changed
    // definition needs a new index name to take effect.
    if (APIConnection()
            .SelectValue("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema=DATABASE() AND "
                         "table_name=" +
                         SchemaLiteral(prefixed) + " AND index_name=" + SchemaLiteral(index))
            .IntegerValue() > 0)
        return true;
    QStringList quoted;
    for (const QString& column : columns.split(u',')) {
        quoted << SchemaName(column);
        if (quoted.last().isEmpty())
            return Fail(kFoundByBackend, imStrings::imDBUIIndexFieldInvalid());
    }
    ExecuteSQL(QString("CREATE %1INDEX ").arg(unique ? "UNIQUE " : "") + SchemaName(index) + " ON " +
               SchemaName(prefixed) + " (" + quoted.join(u',') + u')');
    return !Error();
}

// Returns the statement that would create the index and runs nothing. An empty text means no
// index: a refused name, an unknown column, a text too long, an index that already serves, or no
// right to create one.
QString imDB_MySQL::KeptSortIndex(const QString& table, const QString& column)
{
    // The longest text of which an index holds every character.
    constexpr qint64 kLongestIndexedText = 768;
    const QString prefixed = SchemaPrefix() + table;
    const QString index = "idx_" + column + "_kept";
    if (SchemaName(prefixed).isEmpty() || SchemaName(column).isEmpty() || SchemaName(index).isEmpty())
        return {};
    Database& connection = APIConnection();
    const QString ofTheColumn = "TABLE_SCHEMA=DATABASE() AND TABLE_NAME=" + SchemaLiteral(prefixed) +
                                " AND COLUMN_NAME=" + SchemaLiteral(column);
    const auto type = connection.SelectSQL("SELECT LOWER(DATA_TYPE), CHARACTER_MAXIMUM_LENGTH FROM "
                                           "information_schema.COLUMNS WHERE " +
                                           ofTheColumn);
    if (type->RowCount() == 0)
        return {};
    const QString kind = type->StringAt(0);
    // Numbers and dates have no character length, so NULL passes. A VARCHAR(768) passes too, while
    // VARCHAR(769) and all text and blob types end here.
    if (kind.endsWith(u"text") || kind.endsWith(u"blob") ||
        (!type->ColumnAt(1).IsNull() && type->ColumnAt(1).IntegerValue() > kLongestIndexedText))
        return {};
    // Only an index that starts with this column and holds it whole helps sorting by it. One over
    // adr_id,key_id counts for adr_id but not for key_id.
    if (connection
            .SelectValue("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE " + ofTheColumn +
                         " AND SEQ_IN_INDEX=1 AND SUB_PART IS NULL")
            .IntegerValue() > 0)
        return {};
    TextSet global;
    const auto privileges = EffectiveAccountPrivileges(global, {});
    if (!privileges || !privileges->contains("INDEX"))
        return {};
    // With LOCK=NONE the server either builds the index while others read and write, or refuses
    // the statement; it does not fall back to locking the table.
    return "CREATE INDEX " + SchemaName(index) + " ON " + SchemaName(prefixed) + " (" + SchemaName(column) +
           ") ALGORITHM=INPLACE LOCK=NONE";
}

bool imDB_MySQL::imCreateIndexes(bool remove)
{
    if (!Ready())
        return false;
    if (remove)
        return Fail(kFoundByBackend, imStrings::imDBUIIndexRemovalNotSetup());
    try {
        for (const QString& module : SchemaModules()) {
            const auto fields = LayoutFields(module, false);
            for (const RowSet& field : *fields) {
                const QString name = field.Column("DBFieldName").StringValue();
                // Unique fields are passed over because ColumnSpec already declared them UNIQUE,
                // which gives them an index.
                if (field.Column("IsIndexed").BooleanValue() && !field.Column("IsUnique").BooleanValue() &&
                    !SchemaIndex(SchemaTarget(module), "idx_" + name, name, false))
                    return false;
            }
        }
        struct Index {
            const char* table;
            const char* name;
            const char* columns;
            bool unique;
        };
        // %1 stands for the module code: for "adr", idx_pair on key_adr covers adr_id,key_id.
        // Being unique, it keeps the same pair from being stored twice.
        const Index folderIndexes[] = {
            {"key_", "idx_owner", "%1_id", false},          {"key_", "idx_key", "key_id", false},
            {"key_", "idx_pair", "%1_id,key_id", true},     {"key_", "idx_key_owner", "key_id,%1_id", false},
            {"keyword_", "idx_parent", "parent_id", false}, {"keyword_", "idx_lang", "lang_id,id", true},
        };
        for (const QString& code : kModuleCodes)
            for (const Index& index : folderIndexes)
                if (!SchemaIndex(index.table + code, index.name, QString(index.columns).replace("%1", code),
                                 index.unique))
                    return false;
        // A unique index accepts any number of NULL GUIDs, but creating it fails if the table
        // already holds the same GUID twice.
        return SchemaIndex("scripts", "idx_SCRIPTGUID", "GUID", true) &&
               SchemaIndex("files", "idx_FILESGUID", "GUID", true) &&
               SchemaIndex("files", "idx_FILESNAME", "FileName", false);
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
}

// The body goes into the statement unchanged, so callers must build it from fixed text and names
// passed through SchemaName. With the prefix "x_", the insert trigger of files is named
// x_trg_files_insert.
bool imDB_MySQL::SchemaTrigger(const QString& table, const QString& event, const QString& body)
{
    const QString name = SchemaName(SchemaPrefix() + "trg_" + table + u'_' + event);
    const QString target = SchemaName(SchemaPrefix() + table);
    if (name.isEmpty() || target.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITriggerNameInvalid());
    // Only a BEFORE trigger may set NEW columns, as the stamps do. The delete triggers clear
    // dependent rows once the row itself is gone.
    const QString timing = event == u"delete" ? "AFTER " : "BEFORE ";
    ExecuteSQL("CREATE TRIGGER IF NOT EXISTS " + name + u' ' + timing + event + " ON " + target + " FOR EACH ROW " +
               body);
    return !Error();
}

bool imDB_MySQL::imCreateTriggers()
{
    if (!Ready())
        return false;
    QStringList stamped = {"scripts", "applescripts", "templates", "customproperties", "files"};
    for (const QString& module : SchemaModules())
        stamped << SchemaTarget(module);
    for (const QString& table : stamped) {
        const QString guid = kTablesWithGuid.contains(table) ? ", " + kNewGuid : QString();
        if (!SchemaTrigger(table, "insert", kStampOnInsert + guid) || !SchemaTrigger(table, "update", kStampOnUpdate))
            return false;
    }
    // Codes and modules are paired by position, so SchemaModules must list its modules in the
    // order of kModuleCodes.
    for (qsizetype i = 0; i < kModuleCodes.size(); ++i) {
        const QString& code = kModuleCodes[i];
        const QString unfile = "DELETE FROM " + SchemaName(SchemaPrefix() + "key_" + code) + " WHERE ";
        // Rows of key_adr go when either side goes: a deleted record removes those with its
        // adr_id, a deleted row of keyword_adr those with its key_id.
        if (!SchemaTrigger(SchemaTarget(SchemaModules()[i]), "delete", unfile + code + "_id=OLD.id") ||
            !SchemaTrigger("keyword_" + code, "delete", unfile + "key_id=OLD.id"))
            return false;
    }
    // A script belongs to a screen field by sharing its GUID, so it is deleted along with the
    // field.
    return SchemaTrigger("screen_fields", "delete",
                         "DELETE FROM " + SchemaName(SchemaPrefix() + "scripts") + " WHERE GUID=OLD.GUID");
}
