// The name of a record in link lists (its Linkbox text) for what another program writes: the rule of the program's
// own script "Record texts", which the scripts before an insert and an update run, written out in SQL for each module.
//
// Another program that inserts a row leaves the name empty, and one that renames a record leaves the old name, so the
// registration window's search, which lists records by that name, would miss the one and show the other by a name it
// no longer has. The triggers give the name only where no script gave one of its own: on an insert where it is empty,
// and on a change of the fields it is made of only where the statement left it as it was and it is empty or what the
// rule gave for the row before. They are made only while the three scripts are the program's own, as it ships them,
// and only where the layout has each field of the rule with its column in the form the script reads it, or has it not
// at all, which the script reads as an empty text; each also runs only while the two scripts it
// stands for still hold the code they held when it was made, so that a script changed since, in the program or by
// another, is never overruled before the next login drops it.
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/stored_files.h"
#include "core/modules.h"
#include "platform/sql/quoting.h"

#include <optional>

namespace imDB {
namespace {

constexpr char kWord[] = "texts";

constexpr char kTextsScript[] = "6D1B7C52-3F0E-4A8B-9C47-2E5A81D0B6F3";
constexpr char kInsertScript[] = "C05B0C75-E449-4752-AB16-65693A6A00A1";
constexpr char kUpdateScript[] = "4A25A881-0947-45EF-B691-B81900C1ACEE";

// What a script's GetText leaves out at both ends of a field's text: the white space of the toolkit's trim.
constexpr char kWhiteSpace[] = "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, "
                               "8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)";

// A field of the layout as the rule reads it.
struct LayoutField {
    QString column;
    QString controlType;
    QString columnType;
    bool emptyDates = false;
};

// The rule's text of one row, `row` naming it ("new.", "old." or the table and a point), in SQL. A field that the
// layout lacks is an empty text, as GetText gives it; one that it has in another form than the script reads it, or in
// another table or twice, leaves the text incomplete.
class RuleText {
public:
    RuleText(const TextMap<LayoutField>& fields, const TextSet& columns, QString row)
        : m_fields(fields), m_columns(columns), m_row(std::move(row))
    {}

    // As GetText gives a text field.
    QString text(const char* field)
    {
        if (!m_fields.contains(field))
            return "''";
        const LayoutField* found = require(field, "text", "text");
        return found ? "trim(COALESCE(CAST(" + value(*found) + " AS TEXT), ''), " + kWhiteSpace + ")" : QString();
    }

    // Left(GetText(field), 10) of a date field: its day as YYYY-MM-DD, which a date field without a day that it can
    // show gives as 1 January 1900 unless it may stay empty.
    QString day(const char* field)
    {
        if (!m_fields.contains(field))
            return "''";
        const LayoutField* found = require(field, "date", "date");
        if (!found)
            return {};
        const QString shown =
            "substr(trim(COALESCE(CAST(" + value(*found) + " AS TEXT), ''), " + kWhiteSpace + "), 1, 10)";
        return "(SELECT CASE WHEN d GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date(d, '+0 days') IS d THEN "
               "d ELSE " +
               QString(found->emptyDates ? "''" : "'1900-01-01'") + " END FROM (SELECT " + shown + " AS d))";
    }

    // The script's Joined: both texts with the separator between them, or just the one that is not empty.
    static QString joined(const QString& first, const char* separator, const QString& second)
    {
        return "(SELECT CASE WHEN a = '' OR b = '' THEN a || b ELSE a || " + sql::quote(separator) +
               " || b END FROM (SELECT " + first + " AS a, " + second + " AS b))";
    }

    bool complete() const { return m_complete; }
    const QStringList& columns() const { return m_read; }

private:
    const LayoutField* require(const char* name, const char* controlType, const char* columnType)
    {
        const auto found = m_fields.find(name);
        if (found == m_fields.end() || !text::same(found->second.controlType, controlType) ||
            !text::same(found->second.columnType, columnType) || !m_columns.contains(found->second.column)) {
            m_complete = false;
            return nullptr;
        }
        if (!m_read.contains(found->second.column, Qt::CaseInsensitive))
            m_read << found->second.column;
        return &found->second;
    }

    QString value(const LayoutField& field) const { return m_row + sql::identifier(field.column); }

    const TextMap<LayoutField>& m_fields;
    const TextSet& m_columns;
    QString m_row;
    bool m_complete = true;
    QStringList m_read;
};

// The script's Select Case, module by module: the field that gets the name, and how the name is made.
struct NamingRule {
    const char* modul;
    const char* target;
    QString (*of)(RuleText& row);
};

const NamingRule kRules[] = {
    {"address", "imTF_adr_Linkbox",
     [](RuleText& row) {
         const QString person = RuleText::joined(row.text("imTF_adr_LastName"), ", ", row.text("imTF_adr_FirstName"));
         return RuleText::joined(person, " - ", row.text("imTF_adr_Organisation"));
     }},
    {"event", "imTF_evt_Linkbox",
     [](RuleText& row) { return RuleText::joined(row.text("imTF_evt_Title"), ", ", row.day("imDC_evt_StartDate")); }},
    {"info", "imTF_inf_Linkbox",
     [](RuleText& row) { return RuleText::joined(row.day("imDC_inf_InfoDate"), " ", row.text("imTF_inf_Subject")); }},
    {"item", "imTF_itm_Linkbox",
     [](RuleText& row) {
         return RuleText::joined(row.text("imTF_itm_ItemName"), ", ", row.text("imTF_itm_ItemNumber"));
     }},
    {"finance", "imTF_fin_Linkbox",
     [](RuleText& row) {
         const QString entry = RuleText::joined(row.text("imTF_fin_EntryNumber"), " ", row.text("imTF_fin_EntryText"));
         return RuleText::joined(row.day("imDC_fin_EntryDate"), " ", entry);
     }},
    {"location", "imTF_loc_Linkbox",
     [](RuleText& row) {
         return RuleText::joined(row.text("imTF_loc_LocationName"), ", ", row.text("imTF_loc_City"));
     }},
};

// The columns that a statement of the trigger can name; none where there is no such table.
TextSet namedColumns(const Schema& schema, const QString& table)
{
    const auto found = schema.run("Error reading the tables : ",
                                  "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                                  {schema.fullName(table)});
    if (found->ColumnAt(0).IntegerValue() == 0)
        return {};
    const QStringList names =
        schema.run("Error reading the columns : ", "SELECT * FROM " + schema.quotedName(table) + " LIMIT 0")
            ->ColumnNames();
    return {names.begin(), names.end()};
}

// The code of each of the three scripts where it is the program's own as this version ships it, else nothing.
std::optional<TextMap<QString>> shippedScripts(const Schema& schema)
{
    if (namedColumns(schema, "scripts").empty())
        return std::nullopt;
    TextMap<QString> codes;
    for (const char* guid : {kTextsScript, kInsertScript, kUpdateScript}) {
        const auto rows = schema.run("Error reading the scripts : ",
                                     "SELECT GUID, ScriptCode, RunOn, ControlType, WindowName, ControlName, ScriptName "
                                     "FROM " +
                                         schema.quotedName("scripts") + " WHERE GUID = ?",
                                     {QString(guid)});
        if (rows->AfterLastRow())
            return std::nullopt;
        const auto cell = [&](int index) { return rows->StringAt(index); };
        if (!isProgramsOwnCode(scriptFingerprint(cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6))))
            return std::nullopt;
        codes.emplace(guid, cell(1));
        rows->MoveToNextRow();
        if (!rows->AfterLastRow())
            return std::nullopt; // two scripts of one GUID: which one runs is not ours to tell
    }
    return codes;
}

// Whether a script still holds the code that it held when the trigger was made.
QString stillHolds(const Schema& schema, const char* guid, const QString& code)
{
    return "(SELECT ScriptCode FROM " + schema.quotedName("scripts") + " WHERE GUID = " + sql::quote(guid) + ") IS " +
           sql::quote(code);
}

// Every field of the layout by its name; one of another table, or a name that two fields share, as a field of no form,
// which the rule cannot read: the script would read one of them, and which is not ours to tell.
TextMap<LayoutField> layoutFields(const Schema& schema, const QString& table)
{
    const auto rows =
        schema.run("Error reading the layout : ",
                   "SELECT ScreenFieldName, DBFieldName, ControlType, DBFieldType, Bool2, DBTableName FROM " +
                       schema.quotedName("screen_fields"));
    TextMap<LayoutField> fields;
    TextSet twice;
    for (const RowSet& row : *rows) {
        LayoutField field;
        if (text::same(row.StringAt(5).trimmed(), table)) {
            field = {row.StringAt(1).trimmed(), row.StringAt(2).trimmed(), row.StringAt(3).trimmed(),
                     row.ColumnAt(4).BooleanValue()};
        }
        if (!fields.emplace(row.StringAt(0).trimmed(), field).second)
            twice.insert(row.StringAt(0).trimmed());
    }
    for (const QString& name : twice)
        fields[name] = LayoutField{};
    return fields;
}

std::vector<FileTrigger> triggersOf(const Schema& schema, const NamingRule& rule, const TextMap<QString>& scripts)
{
    const ModuleInfo* module = moduleByWord(rule.modul);
    const TextSet columns = module ? namedColumns(schema, module->table) : TextSet();
    if (columns.empty())
        return {};
    const TextMap<LayoutField> fields = layoutFields(schema, module->table);
    const auto target = fields.find(rule.target);
    if (target == fields.end() || !text::same(target->second.controlType, "text") ||
        !columns.contains(target->second.column))
        return {};

    RuleText newRow(fields, columns, "new.");
    RuleText oldRow(fields, columns, "old.");
    const QString table = schema.quotedName(module->table);
    RuleText storedRow(fields, columns, table + ".");
    const QString madeNew = rule.of(newRow);
    const QString madeOld = rule.of(oldRow);
    const QString madeStored = rule.of(storedRow);
    if (!newRow.complete() || newRow.columns().isEmpty())
        return {};

    const QString name = sql::identifier(target->second.column);
    const QString scriptsOf = stillHolds(schema, kTextsScript, scripts.at(kTextsScript));
    const auto create = [&](const char* event) {
        return "CREATE TRIGGER " + sql::identifier(FileTriggers::nameOf(schema, kWord, module->table, event)) +
               " AFTER ";
    };
    const QString setName =
        " BEGIN UPDATE " + table + " SET " + name + " = " + madeNew + " WHERE rowid = new.rowid; END";

    QStringList read;
    for (const QString& column : newRow.columns())
        read << sql::identifier(column);
    const QString unnamed = "COALESCE(" + name + ", '') = ''";
    return {
        {FileTriggers::nameOf(schema, kWord, module->table, "insert"), module->table,
         create("insert") + "INSERT ON " + table + " FOR EACH ROW WHEN COALESCE(new." + name + ", '') = '' AND " +
             madeNew + " <> '' AND " + scriptsOf + " AND " +
             stillHolds(schema, kInsertScript, scripts.at(kInsertScript)) + setName,
         "UPDATE " + table + " SET " + name + " = " + madeStored + " WHERE " + unnamed + " AND " + madeStored +
             " <> ''"},
        {FileTriggers::nameOf(schema, kWord, module->table, "update"),
         module->table,
         create("update") + "UPDATE OF " + read.join(", ") + " ON " + table + " FOR EACH ROW WHEN new." + name +
             " IS old." + name + " AND (COALESCE(old." + name + ", '') = '' OR old." + name + " = " + madeOld +
             ") AND " + madeNew + " IS NOT COALESCE(old." + name + ", '') AND " + scriptsOf + " AND " +
             stillHolds(schema, kUpdateScript, scripts.at(kUpdateScript)) + setName,
         {}},
    };
}

} // namespace

std::vector<FileTrigger> recordTextTriggers(const Schema& schema)
{
    const auto scripts = shippedScripts(schema);
    if (!scripts || namedColumns(schema, "screen_fields").empty())
        return {};
    std::vector<FileTrigger> triggers;
    for (const NamingRule& rule : kRules) {
        for (FileTrigger& trigger : triggersOf(schema, rule, *scripts))
            triggers.push_back(std::move(trigger));
    }
    return triggers;
}

} // namespace imDB
