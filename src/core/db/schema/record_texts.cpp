// The rule of the program's own script "Record texts", which the scripts before an insert and an update run, module by
// module, for an engine to write out in its SQL.
#include "core/db/schema/record_texts.h"

#include "core/db/session/stored_files.h"
#include "core/modules.h"

namespace imDB {
namespace {

// A field of the layout as the rule reads it.
struct LayoutField {
    QString column;
    QString controlType;
    QString columnType;
    bool emptyDates = false;
};

// The rule's text of one row, `row` naming it in the engine's SQL. A field that the layout lacks is an empty text, as
// GetText gives it; one that it has in another form than the script reads it, or in another table or twice, or
// under a name that the engine cannot write, leaves the text incomplete.
class RuleText {
public:
    RuleText(const RecordTextSql& sql, const TextMap<LayoutField>& fields, const TextSet& columns, QString row)
        : m_sql(sql), m_fields(fields), m_columns(columns), m_row(std::move(row))
    {}

    // As GetText gives a text field.
    QString text(const char* field)
    {
        if (!m_fields.contains(field))
            return "''";
        const LayoutField* found = require(field, "text", "text");
        return found ? m_sql.text(value(*found)) : QString();
    }

    // Left(GetText(field), 10) of a date field.
    QString day(const char* field)
    {
        if (!m_fields.contains(field))
            return "''";
        const LayoutField* found = require(field, "date", "date");
        return found ? m_sql.day(value(*found), found->emptyDates) : QString();
    }

    QString joined(const QString& first, const char* separator, const QString& second) const
    {
        return m_sql.joined(first, separator, second);
    }

    bool complete() const { return m_complete; }
    const QStringList& columns() const { return m_read; }

private:
    const LayoutField* require(const char* name, const char* controlType, const char* columnType)
    {
        const auto found = m_fields.find(name);
        if (found == m_fields.end() || !text::same(found->second.controlType, controlType) ||
            !text::same(found->second.columnType, columnType) || !m_columns.contains(found->second.column) ||
            m_sql.column(found->second.column).isEmpty()) {
            m_complete = false;
            return nullptr;
        }
        const QString quoted = m_sql.column(found->second.column);
        if (!m_read.contains(quoted, Qt::CaseInsensitive))
            m_read << quoted;
        return &found->second;
    }

    QString value(const LayoutField& field) const { return m_row + m_sql.column(field.column); }

    const RecordTextSql& m_sql;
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
         const QString person = row.joined(row.text("imTF_adr_LastName"), ", ", row.text("imTF_adr_FirstName"));
         return row.joined(person, " - ", row.text("imTF_adr_Organisation"));
     }},
    {"event", "imTF_evt_Linkbox",
     [](RuleText& row) { return row.joined(row.text("imTF_evt_Title"), ", ", row.day("imDC_evt_StartDate")); }},
    {"info", "imTF_inf_Linkbox",
     [](RuleText& row) { return row.joined(row.day("imDC_inf_InfoDate"), " ", row.text("imTF_inf_Subject")); }},
    {"item", "imTF_itm_Linkbox",
     [](RuleText& row) { return row.joined(row.text("imTF_itm_ItemName"), ", ", row.text("imTF_itm_ItemNumber")); }},
    {"finance", "imTF_fin_Linkbox",
     [](RuleText& row) {
         const QString entry = row.joined(row.text("imTF_fin_EntryNumber"), " ", row.text("imTF_fin_EntryText"));
         return row.joined(row.day("imDC_fin_EntryDate"), " ", entry);
     }},
    {"location", "imTF_loc_Linkbox",
     [](RuleText& row) { return row.joined(row.text("imTF_loc_LocationName"), ", ", row.text("imTF_loc_City")); }},
};

// Every field of the layout by its name; one of another table, or a name that two fields share, as a field of no form,
// which the rule cannot read: the script would read one of them, and which is not ours to tell.
TextMap<LayoutField> layoutFields(const RecordTextSource& source, const QString& table)
{
    const auto rows =
        source.read("Error reading the layout : ",
                    "SELECT ScreenFieldName, DBFieldName, ControlType, DBFieldType, Bool2, DBTableName FROM " +
                        source.quotedTable("screen_fields"));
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

std::optional<RecordTextNaming> namingOf(const RecordTextSource& source, const RecordTextSql& sql,
                                         const NamingRule& rule, const QStringList& rows)
{
    const ModuleInfo* module = moduleByWord(rule.modul);
    const TextSet columns = module ? source.columnsOf(module->table) : TextSet();
    if (columns.empty())
        return std::nullopt;
    const TextMap<LayoutField> fields = layoutFields(source, module->table);
    const auto target = fields.find(rule.target);
    if (target == fields.end() || !text::same(target->second.controlType, "text") ||
        !columns.contains(target->second.column) || sql.column(target->second.column).isEmpty())
        return std::nullopt;

    RecordTextNaming naming{module, target->second.column, {}, {}};
    for (const QString& row : rows) {
        RuleText text(sql, fields, columns, row);
        naming.made << rule.of(text);
        if (!text.complete() || text.columns().isEmpty())
            return std::nullopt;
        naming.read = text.columns();
    }
    return naming;
}

} // namespace

bool isNamingScript(const QString& guid)
{
    return text::same(guid, kRecordTextsScript) || text::same(guid, kScriptBeforeInsert) ||
           text::same(guid, kScriptBeforeUpdate);
}

std::optional<NamingScripts> shippedNamingScripts(const RecordTextSource& source)
{
    if (source.columnsOf("scripts").empty() || source.columnsOf("screen_fields").empty())
        return std::nullopt;
    NamingScripts codes;
    for (const char* guid : {kRecordTextsScript, kScriptBeforeInsert, kScriptBeforeUpdate}) {
        const auto rows = source.read("Error reading the scripts : ",
                                      "SELECT GUID, ScriptCode, RunOn, ControlType, WindowName, ControlName, "
                                      "ScriptName FROM " +
                                          source.quotedTable("scripts") + " WHERE GUID = ?",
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

std::vector<RecordTextNaming> recordTextNamings(const RecordTextSource& source, const RecordTextSql& sql,
                                                const QStringList& rows)
{
    std::vector<RecordTextNaming> namings;
    for (const NamingRule& rule : kRules) {
        if (auto naming = namingOf(source, sql, rule, rows))
            namings.push_back(std::move(*naming));
    }
    return namings;
}

} // namespace imDB
