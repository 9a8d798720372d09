/*
 * Maps a field's type and sort type to what a list needs: column alignment and tags, cell texts,
 * and SQL expressions that give the same texts and order inside the engine. CellFormatter fixes
 * its kind once, from the field type, and its text and SQL methods branch on that kind, so a
 * change to one branch has to be matched in the others. The rest looks after column widths, stored
 * by position as one comma-separated text. They are read from the personal settings first and then
 * from the connected database, and both places are rewritten when a list's columns change.
 */
#include "model/lists/list_columns.h"

#include "core/db/session/kept_layout_reads.h"
#include "core/db/session/session.h"
#include "core/db/statement_backend.h"
#include "core/modules.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/lists/module_list.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/row_texts.h"

namespace lists {
namespace {

// Nothing if the table has no row for the list.
// The failure's message is made of `failureMessage`, a paragraph, the database's words and the query.
std::optional<QString> readWidths(Database& database, const QString& table, const QVariantList& key,
                                  const QString& failureMessage)
{
    auto* const settings = dynamic_cast<SQLiteDatabase*>(&database);
    // True only for the settings database itself, so another SQLite database takes the branch with
    // quoted values. The cast's result is also what the kept widths are read through below, which
    // is why it must not be null there.
    const bool personal = settings && settings == imDB::SUPRT->SupportDB.get();
    // The database's defaults are asked at each fill of a list that the personal settings hold no widths of: their
    // values are written into the statement, which a server then answers in one round trip, where a bound value
    // takes another to prepare the statement.
    const auto value = [&](qsizetype at) { return personal ? QString("?") : sql::quote(key[at].toString()); };
    // The placeholders follow the order of `key`: list, table, from, to, GUID. COALESCE on both
    // sides lets a NULL link name match an empty one, so a list without link names finds its row
    // whichever way that was stored.
    const QString query = "SELECT ColumnWidths FROM " + table + " WHERE ListBoxName = " + value(0) +
                          " AND LinkTable = " + value(1) + " AND COALESCE(ModulLinkFrom, '') = COALESCE(" + value(2) +
                          ", '') AND COALESCE(ModulLinkTo, '') = COALESCE(" + value(3) +
                          ", '') AND DB_GUID = " + value(4);
    const auto stored = [&]() -> std::optional<QString> {
        // No values are passed where they are already quoted into the statement, as it then has no
        // placeholders.
        const QVariantList values = personal ? key : QVariantList();
        const auto rows = readOnALiveSession(database, [&] { return database.SelectSQL(query, values); });
        return rows->RowCount() > 0 ? std::optional(rows->StringAt(0)) : std::nullopt;
    };
    try {
        // The personal settings, which each fill of a list reads, are read again once written.
        if (personal) {
            static imDB::KeptUntilWritten<QVariantList, std::optional<QString>> kept;
            return kept.get(*settings, key, stored);
        }
        return stored();
    } catch (const DatabaseException& error) {
        // A server that no longer answers ends the session, whose message tells of it once; a message of this read
        // would come first, and the session would end while it waits, under whatever asked for the widths.
        if (!imDB::lostTheServer(error))
            im::msgMain(failureMessage + im::nl2() + error.Message + im::nl1() + "SQL: " + query);
        // An empty text, unlike nothing, counts as an answer: after a failed read of the personal
        // settings storedColumnWidths() does not go on to the database's defaults but ends with
        // "*".
        return QString();
    }
}

} // namespace

void setUpColumn(DesktopListBox& list, int index, const Column& column)
{
    constexpr int kRoomForDecimals = -17;
    const bool isAmount = text::same(column.fieldType, "double");
    const bool isNumber = text::same(column.sortType, "number");
    list.SetHeaderAt(index, column.header.isEmpty() ? QString(" ") : column.header);
    list.SetColumnTagAt(index, column.sortType.toUpper());
    list.setCellTagsOfColumn(index, column.fieldType.toUpper());
    // An amount is tested first: a "double" column sorted as "number" is aligned by its decimals
    // and shifted by -17, while another field type with that sort type is aligned right with no
    // shift.
    list.SetColumnAlignmentAt(index, isAmount   ? ListAlignment::Decimal
                                     : isNumber ? ListAlignment::Right
                                                : ListAlignment::Default);
    list.SetColumnAlignmentOffsetAt(index, isAmount ? kRoomForDecimals : 0);
}

// Any field type but "double" and "boolean", in whatever case, is shown as text. The words for yes
// and no are fetched here once and serve every cell this formatter writes.
CellFormatter::CellFormatter(const QString& fieldType)
    : m_kind(text::same(fieldType, "double")    ? Kind::amount
             : text::same(fieldType, "boolean") ? Kind::truth
                                                : Kind::text),
      m_yes(imStrings::imBOOL_YES()), m_no(imStrings::imBOOL_NO())
{}

namespace {

// Shared by the cell texts and both SQL forms, so that the engine orders amounts by what the cells
// show. hiddenValue() counts decimals separately, in kShownDecimals, which has to change along
// with this.
const QString kAmountPattern = QStringLiteral("-#,###,###0.00");

} // namespace

QString CellFormatter::operator()(const RowSet& row, int column) const
{
    switch (m_kind) {
    case Kind::amount: return number::format(row.DoubleAt(column), kAmountPattern);
    case Kind::truth: return row.ColumnAt(column).BooleanValue() ? m_yes : m_no;
    case Kind::text: break;
    }
    return row.StringAt(column);
}

void CellFormatter::write(RowTexts& cells, qsizetype cell, const RowSet& row, int column) const
{
    // Amounts, truth values and texts for which the row offers no bytes all end in the one
    // fallback, which builds the text with operator().
    if (const auto stored = m_kind == Kind::text ? row.TextAt(column) : std::nullopt)
        cells.setUtf8(cell, *stored);
    else
        cells.editText(cell) = (*this)(row, column);
}

// `value` goes into the expression as it is, so it has to be SQL, such as a column name, and not a
// literal text still to be quoted. A truth test that yields NULL falls to ELSE and reads as no.
QString CellFormatter::sqlOf(const QString& value) const
{
    switch (m_kind) {
    case Kind::amount: return "list_format(" + value + ", " + sql::quote(kAmountPattern) + ")";
    case Kind::truth:
        return "CASE WHEN list_truth(" + value + ") THEN " + sql::quote(m_yes) + " ELSE " + sql::quote(m_no) + " END";
    case Kind::text: break;
    }
    return "list_text(" + value + ")";
}

QString CellFormatter::sqlNumberOf(const QString& value) const
{
    switch (m_kind) {
    case Kind::amount: return "list_number(" + value + ", " + sql::quote(kAmountPattern) + ")";
    // The number is read from the yes or no word that the cell shows, hence the detour through
    // sqlOf().
    case Kind::truth: return "list_number(" + sqlOf(value) + ")";
    case Kind::text: break;
    }
    return "list_number(" + value + ")";
}

std::optional<SqlOrder> sqlOrderOf(const QString& value, const QString& fieldType, const QString& sortType,
                                   const Database& connection)
{
    if (connection.ListCollation().isEmpty())
        return std::nullopt;
    const CellFormatter cells(fieldType);
    const auto kind = ColumnKeys::kindOf(sortType);
    // A numeric order needs no collation, so it is settled before one is looked up, and
    // SqlOrder::term() then gives the bare expression.
    if (kind == ColumnKeys::Kind::number)
        return SqlOrder{cells.sqlNumberOf(value), {}};
    const QString collation =
        kind == ColumnKeys::Kind::language ? connection.LanguageCollation() : connection.ListCollation();
    // The language collation can be missing even where the list collation exists.
    if (collation.isEmpty())
        return std::nullopt;
    return SqlOrder{cells.sqlOf(value), collation};
}

std::optional<double> CellFormatter::hiddenValue(const RowSet& row, int column) const
{
    constexpr int kShownDecimals = 2;
    if (m_kind != Kind::amount)
        return std::nullopt;
    const double value = row.DoubleAt(column);
    // The shown text is read back and compared exactly. 12.5 gives "12.50", which reads as 12.5,
    // so nothing is hidden; 12.346 gives "12.35", so 12.346 is returned. Even a sum such as 0.1 +
    // 0.2 counts as hidden, since it differs from 0.3 in its last digits.
    return QString::number(value, 'f', kShownDecimals).toDouble() == value ? std::nullopt : std::optional(value);
}

QString storedColumnWidths(const QString& listName, const QString& table, const QString& modulFrom,
                           const QString& modulTo)
{
    const QVariantList key{listName, table, modulFrom, modulTo, imDB::imGlobalPrefs->DB_GUID};
    // A module's list puts a blank after the catalogue's text, and says when it falls back; a list of links does not.
    const bool ofModule = linkKindByTable(table) == nullptr;
    const auto failure = [&](const QString& text) { return ofModule ? text + " " : text; };
    auto widths =
        readWidths(*imDB::SUPRT->SupportDB, "list_columnwidths", key, failure(arbStrings::Couldnt_retrieve_Column()));
    // Only a missing row leads to the defaults. A personal row with an empty text stays the answer
    // and becomes "*" at the end.
    if (!widths) {
        if (ofModule)
            im::logEvent("[imUI_ToSQL.RetrieveColumnWidths] Fallback: No userdefined columnwidths. Using defaults "
                         "from database.");
        widths = readWidths(imDB::connection(), imDB::prefix() + "list_columnwidths", key,
                            failure(arbStrings::Couldnt_retrieve_defaul()));
    }
    return widths && !widths->isEmpty() ? *widths : QString("*");
}

// The result has one entry for each GUID in `after`. With widths "100,*,50", before A,B,C and
// after C,D,A it is "50,*,100": C and A take their entries along and D, being new, gets "*". Where
// `widths` has fewer entries than `before`, as with a lone "*", the columns beyond them get "*"
// too.
QString realignedColumnWidths(const QString& widths, const QStringList& before, const QStringList& after)
{
    const QStringList entries = widths.split(u',');
    const auto entryOf = [&](const QString& guid) {
        // An empty GUID is not looked up, as it would match the first column without a field and
        // take that one's width.
        const qsizetype column = guid.isEmpty() ? -1 : before.indexOf(guid);
        const QString entry = column >= 0 && column < entries.size() ? entries[column].trimmed() : QString();
        return entry.isEmpty() ? QString("*") : entry;
    };
    QStringList realigned;
    for (const QString& guid : after)
        realigned << entryOf(guid);
    return realigned.join(u',');
}

namespace {

void realignWidthsIn(Database& database, const QString& table, const QString& listName, const QString& linkTable,
                     const QStringList& before, const QStringList& after)
{
    Transaction transaction(database);
    // Only rows without link names are read, so the widths of lists of links stay as they are.
    const auto rows = database.SelectSQL("SELECT id, ColumnWidths FROM " + table +
                                             " WHERE ListBoxName = ? AND LinkTable = ? AND COALESCE(ModulLinkFrom, '') "
                                             "= '' AND COALESCE(ModulLinkTo, '') = '' AND DB_GUID = ?",
                                         {listName, linkTable, imDB::imGlobalPrefs->DB_GUID});
    // All new texts are worked out before the first UPDATE, so the table is not written while its
    // rows are still being walked.
    std::vector<std::pair<qint64, QString>> realigned;
    for (const RowSet& row : *rows)
        realigned.emplace_back(row.ColumnAt(0).IntegerValue(), realignedColumnWidths(row.StringAt(1), before, after));
    for (const auto& [id, widths] : realigned)
        database.ExecuteSQL("UPDATE " + table + " SET ColumnWidths = ? WHERE id = ?", {widths, id});
    transaction.commit();
}

} // namespace

void realignStoredColumnWidths(const QString& listName, const QString& table, const QStringList& before,
                               const QStringList& after)
{
    // A width that a drag asked for before, which still waits for its turn, is of the columns before these.
    imDB::SUPRT->MakeWaitingWrites();
    // To be run once for each change of columns, because entries move by position: going from A,B
    // to B,A twice would swap the widths back. Each of the two calls commits its own transaction,
    // so the personal widths are already stored when the database's defaults are begun.
    realignWidthsIn(*imDB::SUPRT->SupportDB, "list_columnwidths", listName, table, before, after);
    realignWidthsIn(imDB::connection(), imDB::prefix() + "list_columnwidths", listName, table, before, after);
}

} // namespace lists
