// The file's triggers for the record texts (record_texts.h), in SQLite's words.
//
// Another program that inserts a row leaves the name empty, and one that renames a record leaves the old name, so the
// registration window's search, which lists records by that name, would miss the one and show the other by a name it
// no longer has. The triggers give the name only where no script gave one of its own: on an insert where it is empty,
// and on a change of the fields it is made of only where the statement left it as it was and it is empty or what the
// rule gave for the row before. Each also runs only while the two scripts it stands for still hold the code they held
// when it was made, so that a script changed since, in the program or by another, is never overruled before the next
// login drops it.
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/record_texts.h"
#include "core/db/schema/schema.h"
#include "core/modules.h"
#include "platform/sql/quoting.h"

namespace imDB {
namespace {

// What a script's GetText leaves out at both ends of a field's text: the white space of the toolkit's trim.
constexpr char kWhiteSpace[] = "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, "
                               "8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)";

QString trimmed(const QString& value)
{
    return "trim(COALESCE(CAST(" + value + " AS TEXT), ''), " + kWhiteSpace + ")";
}

const RecordTextSql kFileSql = {
    .text = trimmed,
    .day =
        [](const QString& value, bool emptyDates) {
            return "(SELECT CASE WHEN d GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date(d, '+0 days') IS "
                   "d THEN d ELSE " +
                   QString(emptyDates ? "''" : "'1900-01-01'") + " END FROM (SELECT substr(" + trimmed(value) +
                   ", 1, 10) AS d))";
        },
    .joined =
        [](const QString& first, const char* separator, const QString& second) {
            return "(SELECT CASE WHEN a = '' OR b = '' THEN a || b ELSE a || " + sql::quote(separator) +
                   " || b END FROM (SELECT " + first + " AS a, " + second + " AS b))";
        },
    .column = [](const QString& name) { return sql::identifier(name); },
};

class FileSource : public RecordTextSource {
public:
    explicit FileSource(const Schema& schema) : m_schema(schema) {}

    Ref<RowSet> read(const QString& failure, const QString& sql, const QVariantList& values) const override
    {
        return m_schema.run(failure, sql, values);
    }
    QString quotedTable(const QString& table) const override { return m_schema.quotedName(table); }

    // The columns that a statement of the trigger can name.
    TextSet columnsOf(const QString& table) const override
    {
        const auto found =
            m_schema.run("Error reading the tables : ",
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                         {m_schema.fullName(table)});
        if (found->ColumnAt(0).IntegerValue() == 0)
            return {};
        const QStringList names =
            m_schema.run("Error reading the columns : ", "SELECT * FROM " + m_schema.quotedName(table) + " LIMIT 0")
                ->ColumnNames();
        return {names.begin(), names.end()};
    }

private:
    const Schema& m_schema;
};

// Whether a script still holds the code that it held when the trigger was made.
QString stillHolds(const Schema& schema, const char* guid, const QString& code)
{
    return "(SELECT ScriptCode FROM " + schema.quotedName("scripts") + " WHERE GUID = " + sql::quote(guid) + ") IS " +
           sql::quote(code);
}

std::vector<FileTrigger> triggersOf(const Schema& schema, const RecordTextNaming& naming, const NamingScripts& scripts)
{
    const QString& madeNew = naming.made[0];
    const QString& madeOld = naming.made[1];
    const QString& madeStored = naming.made[2];
    const QString table = schema.quotedName(naming.module->table);
    const QString name = sql::identifier(naming.target);
    const QString scriptsOf = stillHolds(schema, kRecordTextsScript, scripts.at(kRecordTextsScript));
    const auto create = [&](const char* event) {
        return "CREATE TRIGGER " +
               sql::identifier(FileTriggers::nameOf(schema, kRecordTextsWord, naming.module->table, event)) + " AFTER ";
    };
    const QString setName =
        " BEGIN UPDATE " + table + " SET " + name + " = " + madeNew + " WHERE rowid = new.rowid; END";

    const QString unnamed = "COALESCE(" + name + ", '') = ''";
    return {
        {FileTriggers::nameOf(schema, kRecordTextsWord, naming.module->table, "insert"),
         naming.module->table,
         create("insert") + "INSERT ON " + table + " FOR EACH ROW WHEN COALESCE(new." + name + ", '') = '' AND " +
             madeNew + " <> '' AND " + scriptsOf + " AND " +
             stillHolds(schema, kScriptBeforeInsert, scripts.at(kScriptBeforeInsert)) + setName,
         {"UPDATE " + table + " SET " + name + " = " + madeStored + " WHERE " + unnamed + " AND " + madeStored +
          " <> ''"}},
        {FileTriggers::nameOf(schema, kRecordTextsWord, naming.module->table, "update"),
         naming.module->table,
         create("update") + "UPDATE OF " + naming.read.join(", ") + " ON " + table + " FOR EACH ROW WHEN new." + name +
             " IS old." + name + " AND (COALESCE(old." + name + ", '') = '' OR old." + name + " = " + madeOld +
             ") AND " + madeNew + " IS NOT COALESCE(old." + name + ", '') AND " + scriptsOf + " AND " +
             stillHolds(schema, kScriptBeforeUpdate, scripts.at(kScriptBeforeUpdate)) + setName,
         {}},
    };
}

} // namespace

std::vector<FileTrigger> recordTextTriggers(const Schema& schema)
{
    const FileSource source(schema);
    const auto scripts = shippedNamingScripts(source);
    if (!scripts)
        return {};
    std::vector<FileTrigger> triggers;
    const QStringList rows = {"new.", "old.", ""};
    for (const RecordTextNaming& naming : recordTextNamings(source, kFileSql, rows)) {
        for (FileTrigger& trigger : triggersOf(schema, naming, *scripts))
            triggers.push_back(std::move(trigger));
    }
    return triggers;
}

} // namespace imDB
