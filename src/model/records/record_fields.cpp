/*
 * Reads which fields a module's screen, list and search have from the layout tables, and builds
 * search conditions and focus order from them. A request goes through fieldsOf, which keeps
 * results for each list and module, to readList, which picks the query, and to readFields, which
 * runs it. retrieveFields wraps this path and turns a database error into log entries and a
 * message, while screenFields and listFields let the exception through. Further helpers let a
 * search go on when a column is missing from the table or the search index fails. The query text
 * is handed back through a reference parameter, so that an error report can quote it.
 */
#include "model/records/record_fields.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/field_control.h"
#include "controls/screens/screen_window.h"
#include "core/db/backend.h"
#include "core/db/schema/field_column.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/kept_layout_reads.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/modules.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/keywords.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

bool RecordField::holdsCode() const
{
    // Such a combo box shows a text but its column stores a number, so its value has to be
    // translated on the way to the screen.
    return text::same(ControlType, "combobox") && text::same(DBFieldType, "integer");
}

bool RecordField::isStandardColumn() const
{
    return text::isOneOf(DBFieldName, imDB::standardColumns());
}

namespace records {
namespace {

// `rest` follows "FROM screen_fields a". `query` is the statement that runs.
std::vector<RecordField> readFields(const QString& columnIndex, const QString& rest, const QString& modul,
                                    QString& query)
{
    // The order of the columns is fixed twice over: the row indexes below count on it, and so does
    // the order of RecordField's members, which are filled by position. The text is stored in
    // `query` before it runs, so that it is there when the run throws.
    query = "SELECT a.DBTableName, a.DBFieldName, a.DBFieldType, a.ScreenFieldName, a.SortType, "
            "a.ControlType, a.Caption, a.JSON, a.Editable, a.IsSearchField, " +
            columnIndex + ", a.GUID FROM screen_fields a" + rest;
    std::vector<RecordField> fields;
    imDB::imTempTables->ForEachRow(query, {modul}, [&](const RowSet& row) {
        fields.push_back({row.StringAt(0), row.StringAt(1).trimmed(), row.StringAt(2), row.StringAt(3), row.StringAt(4),
                          row.StringAt(5), row.StringAt(6), row.StringAt(7), row.ColumnAt(8).BooleanValue(),
                          row.ColumnAt(9).BooleanValue(), int(row.ColumnAt(10).IntegerValue()), row.StringAt(11)});
    });
    return fields;
}

// Starts with a space, as it is appended directly to the table alias or a join. Its single
// placeholder is the module. A row whose ControlType is NULL drops out as well, since NOT LIKE
// gives NULL for it.
const QString kOfScreen = QStringLiteral(" WHERE a.Modul = ? COLLATE NOCASE AND a.ControlType NOT LIKE 'caption'");

// Whether the field's column is searched for the pattern as it stands, as a text.
bool searchedAsText(const RecordField& field)
{
    return imDB::isSearchedAsText(field.ControlType, field.DBFieldType);
}

// Of a field not searched as a text; empty if the search does not fit the field.
QString searchTerm(const RecordField& field, const QString& search)
{
    const QString column = sqlName(field.DBFieldName);
    if (text::same(field.ControlType, "number")) {
        // The wildcards of the prepared search are removed to get at the number: "%42%" on the
        // column Price gives Price=42. Zero, negative and infinite values give no term, so such a
        // search does not look into number fields.
        const double value = number::val(QString(search).remove(u'%'));
        return value > 0 && std::isfinite(value) ? QString(column + "=" + number::str(value)) : QString();
    }
    return imDB::imSearchExtraPredicate(column, field.ControlType, field.DBFieldType, field.DBTableName, search);
}

QString fieldAfter(const QString& table, qint64 tabPosition, const QString& logSource)
{
    // The comparison is strict, so the field at `tabPosition` itself is not found again. The id
    // settles the order of fields that share a position.
    const QString query = "SELECT ScreenFieldName FROM screen_fields WHERE DBTableName = ? AND Visible = 1 AND "
                          "Editable = 1 AND TabOrder > ? ORDER BY TabOrder, id LIMIT 1";
    try {
        return imDB::imTempTables->SelectValue(query, {table, tabPosition}).StringValue().trimmed();
    } catch (const DatabaseException& error) {
        // A failed read is logged and answered with an empty name, so finding the next field does
        // not interrupt the user's input with an exception.
        im::logError(logSource + " " + error.Message + " : SQL = " + query);
        return {};
    }
}

std::vector<RecordField> listFields(const QString& modul, QString& query)
{
    // The count also goes into `query`, so that a failure of this first statement is reported with
    // its own text.
    query = "SELECT count(1) FROM listcolumns WHERE Modul LIKE ?";
    // Without rows of its own in listcolumns, a module falls back on the flags and positions
    // stored with its screen fields.
    if (imDB::imTempTables->SelectValue(query, {modul}).IntegerValue() == 0)
        return readFields("a.ListColumnIdx", kOfScreen + " AND a.IsListField = 1 ORDER BY a.ListColumnIdx", modul,
                          query);
    // Here listcolumns decides which fields appear and in what order, and ColIndex takes the place
    // of ListColumnIdx in the result. Columns that belong to a linked table are left out.
    return readFields("b.ColIndex",
                      " JOIN listcolumns b ON a.GUID = b.GUID" + kOfScreen +
                          " AND (b.LinkTableName IS NULL OR b.LinkTableName = '') ORDER BY b.ColIndex",
                      modul, query);
}

std::vector<RecordField> readList(FieldList list, const QString& modul, QString& query)
{
    switch (list) {
    case FieldList::statement:
        return readFields("a.ListColumnIdx", kOfScreen + " ORDER BY a.ControlType", modul, query);
    case FieldList::screen: return readFields("a.ListColumnIdx", kOfScreen, modul, query);
    case FieldList::list: return listFields(modul, query);
    // Both searches read the same fields. They are separate values because failureTexts words
    // their errors differently.
    case FieldList::search:
    case FieldList::linkSearch:
        return readFields("a.ListColumnIdx", kOfScreen + " AND a.IsSearchField = 1 ORDER BY a.ControlType", modul,
                          query);
    }
    return {};
}

// Read where the session's copy of the layout changed since: a search asked for three of them each time, which took a
// third of a millisecond before its readers began.
std::vector<RecordField> fieldsOf(FieldList list, const QString& modul, QString& query)
{
    static imDB::KeptLayoutReads<std::pair<FieldList, QString>, std::vector<RecordField>> kept;
    // `query` is filled only when the reader runs; it stays empty when the kept copy answers. The
    // error texts quote it after a failed read, when it has been set.
    return kept.get({list, modul}, [&] { return readList(list, modul, query); });
}

// The builder whose field lists these are, as its failure texts name it.
const QString kBuilder = QStringLiteral("imSQL");

// What a failed field list logs and shows. Each entry is logged as an error, after the announcement as an event.
struct FailureTexts {
    QString source;
    QString announcement;
    QStringList (*entries)(const QString& source, const QString& modul, const QString& error, const QString& query);
    QString (*message)(const QString& modul, const QString& error, const QString& query);
};

const FailureTexts& failureTexts(FieldList list, bool isLink)
{
    static const FailureTexts statement{
        "[imSQL.RetrieveDBFields]",
        {},
        [](const QString& source, const QString& modul, const QString& error, const QString& query) {
            return QStringList{source + " DatabaseException: " + error, source + " " + modul + ", " + query};
        },
        [](const QString& modul, const QString& error, const QString& query) {
            return "ERROR in " + modul + im::nl2() + "imSQL.RetrieveDBFields" + im::nl1() + error + im::nl2() + query;
        }};
    static const FailureTexts screen{
        "[imSQL.RetrieveScreenFields]",
        {},
        [](const QString& source, const QString& modul, const QString& error, const QString& query) {
            return QStringList{source + " DatabaseException: " + error,
                               source + " " + modul + "," + kBuilder + ".RetrieveScreenFields : " + query};
        },
        [](const QString&, const QString& error, const QString& query) {
            return "ERROR in " + kBuilder + im::nl2() + error + im::nl2() + query;
        }};
    static const FailureTexts columns{
        "[imSQL.RetrieveListFields]",
        {},
        [](const QString& source, const QString&, const QString& error, const QString& query) {
            return QStringList{source + " DatabaseException: " + error + ", SQL: " + query};
        },
        [](const QString&, const QString& error, const QString& query) {
            return "ERROR in [imSQL.RetrieveListFields]" + im::nl2() + error + im::nl2() + query;
        }};
    static const FailureTexts search{
        "[imSQL.RetrieveSearchFields]", "[imSQL.RetrieveSearchFields] ",
        [](const QString& source, const QString& modul, const QString& error, const QString& query) {
            return QStringList{source + " DatabaseException: " + error, source + " " + modul + " : " + query};
        },
        [](const QString&, const QString& error, const QString& query) {
            return arbStrings::ERROR() + " : " + "imSQL.RetrieveSearchFields" + im::nl2() + error + im::nl2() + query;
        }};
    static const FailureTexts linkStatement{"[imLinkSQL.RetrieveDBFields]",
                                            {},
                                            statement.entries,
                                            [](const QString& modul, const QString& error, const QString& query) {
                                                return "ERROR in " + modul + im::nl2() + "imLinkSQL.RetrieveDBFields" +
                                                       im::nl1() + error + im::nl2() + query;
                                            }};
    static const FailureTexts linkScreen{
        "[imLinkSQL.RetrieveScreenFields]",
        {},
        [](const QString& source, const QString& modul, const QString& error, const QString& query) {
            return QStringList{source + " DatabaseException: " + error, source + " " + modul + ", SQL : " + query};
        },
        [](const QString&, const QString& error, const QString& query) {
            return "ERROR in imLinkSQL.RetrieveScreenFields" + im::nl2() + error + im::nl2() + query;
        }};
    static const FailureTexts linkSearch{
        "[imLinkListSQL.RetrieveSearchFields]",
        {},
        [](const QString& source, const QString& modul, const QString& error, const QString& query) {
            return QStringList{source + " DatabaseException: " + error,
                               source + " " + modul + ",imLinkListSQL.RetrieveSearchFields : " + query};
        },
        [](const QString&, const QString& error, const QString& query) {
            return "ERROR in imLinkListSQL.RetrieveSearchFields" + im::nl2() + error + im::nl2() + query;
        }};
    // A link's screen has a statement builder of its own.
    if (isLink && list == FieldList::statement)
        return linkStatement;
    if (isLink && list == FieldList::screen)
        return linkScreen;
    switch (list) {
    case FieldList::statement: return statement;
    case FieldList::screen: return screen;
    case FieldList::list: return columns;
    case FieldList::search: return search;
    case FieldList::linkSearch: return linkSearch;
    }
    // Reached by no named value of the enum; it gives the function a result for any other.
    return statement;
}

} // namespace

std::vector<RecordField> screenFields(const QString& modul)
{
    QString query;
    // The query text is dropped, since errors leave here as exceptions without being reported.
    return fieldsOf(FieldList::statement, modul, query);
}

std::vector<RecordField> listFields(const QString& modul)
{
    QString query;
    // Calls the reading overload directly, so the tables are asked each time, while retrieveFields
    // with FieldList::list goes through the kept results.
    return listFields(modul, query);
}

std::vector<RecordField> byListColumn(const std::vector<RecordField>& fields)
{
    // One slot for each field, so the result has no more columns than there are fields. With
    // indexes 0, 2 and 7 on three fields, slots 0 and 2 are filled, slot 1 stays a default
    // RecordField, and the field with 7 is dropped. If two fields share an index, the later one
    // wins.
    std::vector<RecordField> columns(fields.size());
    for (const RecordField& field : fields) {
        if (field.ListColumnIdx >= 0 && field.ListColumnIdx < std::ssize(columns))
            columns[size_t(field.ListColumnIdx)] = field;
    }
    return columns;
}

// An empty optional means that the read failed and the user has been told; an empty vector means
// that the module has no such fields. Callers need to keep the two apart.
std::optional<std::vector<RecordField>> retrieveFields(FieldList list, const QString& modul)
{
    QString query;
    try {
        return fieldsOf(list, modul, query);
    } catch (const DatabaseException& error) {
        // The module counts as a link if linkKindByTable knows it, which changes the names that
        // the texts carry.
        const FailureTexts& texts = failureTexts(list, linkKindByTable(modul) != nullptr);
        if (!texts.announcement.isEmpty())
            im::logEvent(texts.announcement);
        for (const QString& entry : texts.entries(texts.source, modul, error.Message, query))
            im::logError(entry);
        im::msgMain(texts.message(modul, error.Message, query));
        return std::nullopt;
    }
}

QString sqlName(const QString& name)
{
    // A plain name stays unquoted unless SQL reserves it, so a column called Title is written as
    // it is, and one called Order is quoted.
    return imDB::isPlainName(name) && !sql::isReservedWord(name) ? name : sql::identifier(name);
}

bool takesEveryRecord(const QString& preparedSearch)
{
    // A search of "%" or "%%" leaves nothing once the wildcards are gone. An empty search is told
    // apart and does not count.
    return !preparedSearch.isEmpty() && QString(preparedSearch).remove(u'%').isEmpty();
}

// An empty result means no condition at all, hence every record, while "0=1" means none; callers
// must not mix them up. Several terms are joined by OR without parentheses around the whole, so a
// caller that adds an AND has to put them there.
QString searchCondition(const QString& table, const std::vector<RecordField>& fields, const QString& preparedSearch)
{
    QStringList texts, terms;
    bool searchable = false;
    for (const RecordField& field : fields) {
        if (!field.IsSearchField || field.DBFieldName.isEmpty())
            continue;
        // Set even if the field yields no term below, because a search for everything asks just
        // whether there is a field to look into.
        searchable = true;
        if (searchedAsText(field))
            texts << sqlName(field.DBFieldName);
        else
            terms << searchTerm(field, preparedSearch);
    }
    // Without a field to look into, nothing is found.
    if (searchable && takesEveryRecord(preparedSearch))
        return {};
    // The text columns in one term, which the backend may look into in one step for each row.
    if (!texts.isEmpty())
        terms.prepend(imDB::imDatabase->SearchPredicateOfColumns(table, texts, preparedSearch));
    // Fields that the search does not fit gave empty terms, which would leave a stray OR in the
    // condition. With a text column Title, a number column Price and a search of "%42%", the text
    // term comes first, followed by OR Price=42.
    terms.removeAll(QString());
    return terms.isEmpty() ? QString("0=1") : terms.join(" OR ");
}

// An empty optional means that the table's columns could not be learned, which differs from an
// empty list, where nothing is lacking.
std::optional<QStringList> columnsLacking(const QString& table, const QStringList& named)
{
    TextSet columns;
    try {
        columns = imDB::Schema(imDB::connection(), imDB::prefix()).columnsOf(table);
    } catch (const DatabaseException&) {
        return std::nullopt;
    }
    // Without this, a table that reports no columns would make every name count as lacking, and
    // all fields would be left out.
    if (columns.empty())
        return std::nullopt;
    QStringList lacking;
    for (const QString& column : named) {
        // A name used by several fields is listed once, whatever its case.
        if (!column.isEmpty() && !columns.contains(column) && !lacking.contains(column, Qt::CaseInsensitive))
            lacking << column;
    }
    return lacking;
}

// Adds to `leftOut` over repeated calls and returns true only if it grew. A caller that repeats
// its statement on true therefore stops once nothing new can be left out.
bool leaveOutColumnsLacking(const QString& table, const std::vector<RecordField>& fields, QStringList& leftOut)
{
    QStringList named;
    for (const RecordField& field : fields)
        named << field.DBFieldName;
    const auto lacking = columnsLacking(table, named);
    if (!lacking)
        return false;
    bool more = false;
    for (const QString& column : *lacking) {
        if (!leftOut.contains(column, Qt::CaseInsensitive)) {
            leftOut << column;
            more = true;
        }
    }
    return more;
}

void leaveOutSearchFields(std::vector<RecordField>& searched, const QStringList& leftOut, const QString& source,
                          bool logged)
{
    std::erase_if(searched, [&](const RecordField& field) {
        // Fields without a column name stay in the list; searchCondition passes over them.
        if (field.DBFieldName.isEmpty() || !leftOut.contains(field.DBFieldName, Qt::CaseInsensitive))
            return false;
        if (logged)
            im::logError(source + " ERROR: the search field " +
                         (field.Caption.isEmpty() ? field.DBFieldName : field.Caption) + " has no column " +
                         field.DBFieldName + " in the table; the other search fields are searched");
        return true;
    });
}

// The search index is a way to find candidates, never the truth: where it does not answer, the search is made again
// without it, and the index is made anew behind the window.
bool searchIndexLeftAside(const QString& table, const QString& statement, const DatabaseException& error,
                          const QString& source)
{
    // The index is considered for SQLite alone, and only when there is a statement that failed.
    if (statement.isEmpty() || !imDB::imDBProps || imDB::imDBProps->DatabaseType != imDB::isType::SQLite)
        return false;
    try {
        imDB::Schema schema(imDB::connection(), imDB::prefix());
        // The statement and the error number decide whether the index is to blame. If not, the
        // caller keeps its original error.
        if (!imDB::leaveSearchIndexAside(schema, table, statement, error.ErrorNumber))
            return false;
        im::logError(source + " The search index of " + table + " did not answer, and is made anew: " + error.Message);
        return true;
    } catch (const DatabaseException& failure) {
        // A second failure is logged and not thrown, so that it does not hide the first error,
        // which the caller still has to handle.
        im::logError(source + " The search index of " + table + " could not be left aside: " + failure.Message);
        return false;
    }
}

QString firstFocusField(const QString& table)
{
    // As fieldAfter looks for positions above the given one, the lowest possible number lets
    // negative positions count as well.
    return fieldAfter(table, std::numeric_limits<qint64>::min(), "[imSQL.GetFirstFocusFieldName]");
}

QString nextFocusField(const QString& table, qint64 tabPosition)
{
    return fieldAfter(table, tabPosition, "[imSQL.GetNextFocusFieldName]");
}

void focusField(const ScreenWindow& window, const QString& screenName, HiddenPage hidden)
{
    static const QStringList focusable{"imTF", "imTA", "imCO", "imPO", "imLB", "imCV",
                                       "imDC", "imCB", "imRB", "imSB", "imST"};
    // The first four characters of the name tell the kind of control. A name with another prefix
    // is ignored silently, as is one that the window does not have.
    if (!text::isOneOf(screenName.left(4), focusable))
        return;
    if (const auto field = window.find(screenName)) {
        // The pages are turned before the focus is set, so that the control is on a shown page
        // when it receives it. With any other value of `hidden` the pages stay as they are.
        if (hidden == HiddenPage::turnedTo)
            imPanelBox::showPagesHolding(field->control());
        field->control().SetFocus();
    }
}

} // namespace records
