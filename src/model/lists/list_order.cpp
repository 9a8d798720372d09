#include "model/lists/list_order.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "model/lists/module_list.h"
#include "model/records/record_fields.h"
#include "platform/base/language_order.h"
#include "platform/sql/database.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"

#include <QRegularExpression>

#include <optional>

namespace lists {
namespace {

// The terms of an ORDER BY clause: split at its commas, but not at those inside a term's parentheses or texts.
QStringList termsOf(const QString& order)
{
    QStringList terms;
    QString term;
    int depth = 0;
    bool inText = false;
    for (const QChar character : order.section(" BY ", 1)) {
        if (character == u'\'')
            inText = !inText;
        else if (!inText && (character == u'(' || character == u')'))
            depth += character == u'(' ? 1 : -1;
        if (character == u',' && depth == 0 && !inText)
            terms << std::exchange(term, {});
        else
            term += character;
    }
    terms << term;
    terms.removeIf([](const QString& each) { return each.trimmed().isEmpty(); });
    return terms;
}

// The column that a term of an order orders alone, as "LastName COLLATE ... DESC", the collation that it names for it
// and whether it falls; none where it orders by an expression.
struct OrderedColumn {
    QString column;
    QString collation;
    bool falls;
};
std::optional<OrderedColumn> orderedColumnOf(const QString& term)
{
    static const QRegularExpression kColumn("^(\\w+|`[^`]+`)(?: COLLATE (\\w+))?( DESC)?$",
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = kColumn.match(term.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return OrderedColumn{match.captured(1), match.captured(2), match.hasCaptured(3)};
}

// The column of the second term of an order whose first and second terms rise, where that orders a column alone.
std::optional<OrderedColumn> walkedTermOf(const QStringList& terms)
{
    if (terms.size() < 2 || terms.first().trimmed().endsWith(" DESC", Qt::CaseInsensitive))
        return std::nullopt;
    const auto walked = orderedColumnOf(terms[1]);
    return walked && !walked->falls ? walked : std::nullopt;
}

// The tab, which sorts before every other character that a collation does not ignore.
constexpr int kLowestSortingCharacter = 9;

// The order of a walk of a column's index, whose keys end in the id, as every order of rows does here.
QString walkOrderOf(const QString& column, bool falls = false)
{
    const QString direction = falls ? " DESC" : "";
    return text::same(column, "id") ? column + direction : column + direction + ", id" + direction;
}

// The condition of the empty ones of a term: NULL, and with `emptyTexts` the empty text.
QString emptyOnesOf(const QString& term, bool emptyTexts)
{
    return term + " IS NULL" + (emptyTexts ? " OR " + term + " = ''" : QString());
}

// The terms with each collation that heeds accents named by its form that does not. A server sorts a long text
// column, as a town, by its letters alone, where it tells two texts that differ only in their accents apart when it
// compares them, as a rank or a bound does: the rows that such a sort ties, 'Zürich' and 'zurich', are ranked and
// bounded by their letters alone too, and so as the sort placed them.
QString ignoringAccents(const QString& terms)
{
    static const QRegularExpression kHeedingAccents("(\\bCOLLATE\\s+\\w+)_as_ci\\b",
                                                    QRegularExpression::CaseInsensitiveOption);
    return QString(terms).replace(kHeedingAccents, "\\1_ai_ci");
}

} // namespace

QString engineOrder(const imListbox& list, int column, const RecordField& field)
{
    if (field.DBFieldName.isEmpty())
        return {};
    const QString sortType = list.ColumnTagAt(column).toString();
    const QString name = records::sqlName(field.DBFieldName);
    const bool inLanguage = text::same(sortType, "TEXT") && !imDB::SUPRT->DoQuickSort;
    if (inLanguage && text::same(field.DBFieldType, "text")) {
        if (imDB::imDatabase->LeavesLanguageOrderToTheCaller())
            return {};
        // The keys of the index in that order, where the column has them (the names of addresses, the titles of
        // events), so that the engine walks that index for the first page.
        const QString keyed = imDB::imDatabase->OrderedTexts(field.DBTableName, {field.DBFieldName});
        return keyed == imDB::imDatabase->OrderedText(field.DBFieldName) ? imDB::imDatabase->OrderedText(name) : keyed;
    }
    const auto order = lists::sqlOrderOf(name, field.DBFieldType, sortType, imDB::connection());
    return order ? order->term() : QString();
}

namespace {

// A term of the keys of a column in the language's order (`term`, whose collated form is `collated`): that column and
// the term's direction, where the program makes those keys; none for any other term.
struct KeyedColumn {
    QString column;
    QString direction;
};
std::optional<KeyedColumn> keyedColumnOf(const QString& term, const QString& collated, const Database& scanning)
{
    const QString collation = " COLLATE " + scanning.LanguageCollation();
    const qsizetype at = collated.indexOf(collation);
    if (scanning.LanguageKeyFunction().isEmpty() || collated == term || at <= 0)
        return std::nullopt;
    KeyedColumn keyed{collated.left(at), collated.sliced(at + collation.size())};
    if (keyed.column.contains(u' ') || keyed.column.contains(u'(') || !term.endsWith(keyed.direction))
        return std::nullopt;
    return keyed;
}

// For a read of every row that sorts, as those keys, and where a row waits for its keys, which another program's
// write leaves it without until the next fill, as the key made of its column as it is read: the order of the
// collation, in which the engine's sorter compares bytes where it compared each pair of texts by the collation.
QString keyedTerm(const QString& term, const KeyedColumn& keyed, const Database& scanning)
{
    return "coalesce(" + term.chopped(keyed.direction.size()) + ", " + scanning.LanguageKeyFunction() + "(" +
           sql::identifier(keyed.column) + "))" + keyed.direction;
}

// By the collation, of the column's value as a text, as its key is made: a value that another program stored as a
// blob or a number is keyed by its text, so that the index, a first page and a search put it among the texts, where
// the collation of the value as it is put a blob after every text and a number before them, and the rest of a list
// would have moved such a row away from where its first page showed it.
QString textTerm(const KeyedColumn& keyed, const Database& scanning)
{
    return "CAST(" + sql::identifier(keyed.column) + " AS TEXT) COLLATE " + scanning.LanguageCollation() +
           keyed.direction;
}

} // namespace

QString completeOrder(const QString& order, const Database* scanning, const QString& keptTerm, bool byKeys)
{
    if (order.isEmpty())
        return {};
    // A term that repeats an earlier one orders nothing more, as where a header's column is already among the terms
    // or the order already ends in the id that settles equal rows: each is asked once.
    static const QRegularExpression kDirection("\\s+(ASC|DESC)$", QRegularExpression::CaseInsensitiveOption);
    QStringList asked = termsOf(order);
    asked << "id";
    QStringList terms;
    QStringList expressions;
    for (const QString& term : asked) {
        const QString expression = term.trimmed().remove(kDirection);
        if (!expressions.contains(expression, Qt::CaseInsensitive)) {
            expressions << expression;
            terms << term;
        }
    }
    // A read by a scan and a sort orders the names by the collation rather than by their keys alone: it is read
    // again after another program's write, whose rows wait for their keys until the next fill.
    for (QString& term : terms) {
        term = term.trimmed();
        if (!scanning)
            continue;
        const QString collated = imDB::Schema::collatedTerm(term, *scanning, keptTerm);
        const auto keyed = keyedColumnOf(term, collated, *scanning);
        term = scanning->ScannedOrderTerm(!keyed   ? collated
                                          : byKeys ? keyedTerm(term, *keyed, *scanning)
                                                   : textTerm(*keyed, *scanning));
    }
    return " ORDER BY " + terms.join(", ");
}

QStringList mergedOrderColumns(const QString& order, const Database& scanning)
{
    const QString keyFunction = scanning.LanguageKeyFunction();
    QStringList columns;
    for (QString term : termsOf(order)) {
        term = term.trimmed();
        if (term.startsWith(u'+'))
            term.remove(0, 1);
        if (term.endsWith(" ASC", Qt::CaseInsensitive))
            term.chop(4);
        const bool keyed = !keyFunction.isEmpty() && term.startsWith("coalesce(`order_") && term.endsWith("))") &&
                           term.contains(", " + keyFunction + "(") &&
                           !term.contains(" COLLATE ", Qt::CaseInsensitive) &&
                           !term.contains(" DESC", Qt::CaseInsensitive);
        if (!keyed && term != "id")
            return {};
        columns << term;
    }
    return columns;
}

QString rowsWithin(const QString& from, qint64 first, qint64 last)
{
    const QString range = QString("rowid BETWEEN %1 AND %2").arg(first).arg(last);
    const QString where = " WHERE ";
    const qsizetype at = from.indexOf(where);
    if (at < 0)
        return from.trimmed() + where + range + u' ';
    return from.left(at) + where + range + " AND (" +
           imDB::candidatesWithin(from.sliced(at + where.size()).trimmed(), first, last) + ") ";
}

namespace {

// The rows of `from` among those whose ids the parts of a gathered read give
// (Database::SelectGatheredRecordsInBackground).
QString rowsAmongGathered(const QString& from)
{
    const QString among = QString("id IN (") + sql::kGatheredIds + ")";
    const QString where = " WHERE ";
    const qsizetype at = from.indexOf(where);
    if (at < 0)
        return from.trimmed() + where + among + u' ';
    return from.left(at) + where + among + " AND (" + from.sliced(at + where.size()).trimmed() + ") ";
}

} // namespace

QString waitingForKeys(const QString& order)
{
    QStringList conditions;
    for (const QString& term : termsOf(order)) {
        const QString waiting = imDB::Schema::waitingForKeyOf(term.trimmed());
        if (!waiting.isEmpty() && !conditions.contains(waiting))
            conditions << waiting;
    }
    return conditions.join(" OR ");
}

QByteArray languageKeyOf(const RowSet& row, int first, int count)
{
    QByteArray key;
    for (int column = first; column < first + count; ++column)
        key += text::LanguageOrder::user().key(row.StringAt(column)) + '\0';
    return key;
}

bool readerOrdersFor(const Database& connection)
{
    return connection.ReadsInBackground() && connection.ListCollation().isEmpty();
}

QVariantList asPlanned(QVariantList values)
{
    for (QVariant& value : values)
        if (value.typeId() == QMetaType::QByteArray)
            value = QByteArray();
    return values;
}

QString walking(const QString& from, const Database& connection)
{
    if (connection.ListCollation().isEmpty())
        return from;
    const QString where = " WHERE ";
    const QString condition = where + imDB::Schema::kInOrderCondition;
    // The table comes first, so that the first WHERE is the statement's own.
    const qsizetype at = from.indexOf(where);
    if (at < 0)
        return from.trimmed() + condition + u' ';
    return from.left(at) + condition + " AND (" + from.sliced(at + where.size()).trimmed() + ") ";
}

QString walkedWhereIndexed(Database& connection, const QString& select, const QString& from, const QString& order,
                           const QVariantList& values)
{
    const QString conditioned = walking(from, connection);
    if (conditioned == from)
        return select + from + order;
    const QString walked = select + conditioned + order;
    return connection.SortsEveryRow(walked, asPlanned(values)) ? select + from + order : walked;
}

QString rowsUpToKeptValue(const QString& from, const QString& term, bool descending)
{
    // An engine places the empty ones first in a rising order and last in a falling one. The value's letters bound the
    // rows, with whatever accents: the sort may place those that differ in their accents alone on either side of it.
    const QString bound = ignoringAccents(term);
    const QString upTo = descending ? bound + " >= ?" : "(" + bound + " IS NULL OR " + bound + " <= ?)";
    return "FROM (SELECT * " + from + ") AS upToKept WHERE " + upTo + " ";
}

QString firstRowsByLeadingTerms(const QString& select, const QString& from, const QString& order, EmptyOnes empty,
                                int rowsSortedAlone)
{
    const QStringList terms = termsOf(order);
    // A term, and the term that orders the other way.
    const auto reversed = [](const QString& term) {
        return term.endsWith(" DESC", Qt::CaseInsensitive) ? term.chopped(5) : term + " DESC";
    };
    const QString first = terms.first().trimmed();
    QString leading = first;
    QString leadingReversed = reversed(first);
    // The empty ones come first where it rises: among them the next term orders too. An empty value is one class of
    // the first term's equal values, so that ordering them further orders the rows as the whole order does.
    if (empty != EmptyOnes::none && !first.endsWith(" DESC", Qt::CaseInsensitive) && terms.size() > 1) {
        const QString next = terms[1].trimmed();
        const bool nextFalls = next.endsWith(" DESC", Qt::CaseInsensitive);
        const QString emptyOnes = emptyOnesOf(first, empty == EmptyOnes::nullOrEmptyText);
        const QString amongEmpty = "CASE WHEN " + emptyOnes + " THEN " + (nextFalls ? next.chopped(5) : next) + " END";
        leading += ", " + amongEmpty + (nextFalls ? " DESC" : "");
        leadingReversed += ", " + amongEmpty + (nextFalls ? "" : " DESC");
    }
    const QString sortedAlone = QString::number(rowsSortedAlone);
    return select + "FROM (SELECT *, RANK() OVER (ORDER BY " + ignoringAccents(leadingReversed) +
           ") AS fromTheLastValue, COUNT(*) OVER () AS sortedAlone FROM (SELECT * " + from.trimmed() + " ORDER BY " +
           leading + " LIMIT " + sortedAlone + ") AS byLeadingTerms) AS ranked WHERE fromTheLastValue > 1 OR " +
           "sortedAlone < " + sortedAlone + order + QString(" LIMIT %1").arg(kFirstPageRows);
}

QString firstRowsAlongTheIndexOf(const QString& select, const QString& table, const QString& from, const QString& order,
                                 int rowsSortedAlone)
{
    const QStringList terms = termsOf(order);
    const auto leading = orderedColumnOf(terms.first().trimmed());
    if (!leading || leading->collation.isEmpty() || text::same(leading->column, "id") || !leading->falls)
        return {};
    const QString& column = leading->column;
    const QString walked = "SELECT id, " + column + " FROM (SELECT * " + from.trimmed() +
                           ") AS walked WHERE COLLATION(" + column + ") = '" + leading->collation + "' ORDER BY " +
                           walkOrderOf(column, true) + " LIMIT " + QString::number(rowsSortedAlone);
    const QString fromTheLast = ignoringAccents(column + " COLLATE " + leading->collation);
    const QString sortedAlone = QString::number(rowsSortedAlone);
    return select + "FROM " + table + " WHERE id IN (SELECT id FROM (SELECT id, RANK() OVER (ORDER BY " + fromTheLast +
           ") AS fromTheLastValue, COUNT(*) OVER () AS sortedAlone FROM (" + walked +
           ") AS byLeadingTerms) AS ranked WHERE fromTheLastValue > 1 OR sortedAlone < " + sortedAlone + ")" + order +
           QString(" LIMIT %1").arg(kFirstPageRows);
}

// The page's last value is asked apart from the page, whose statement then names it: a server that takes it from the
// walk within the same statement reads the rows up to it by their ids into tables of its own, on disk for their long
// texts, and sorts them there (on a copy of a table of 300,000 addresses 2.5 ms at the fastest, against 1.9 for the
// two).
QString lastValueWalkedAlongTheIndexOf(const QString& from, const QString& order)
{
    const QStringList terms = termsOf(order);
    const auto leading = terms.isEmpty() ? std::nullopt : orderedColumnOf(terms.first().trimmed());
    if (!leading || leading->collation.isEmpty() || text::same(leading->column, "id") || leading->falls)
        return {};
    const QString& column = leading->column;
    return "SELECT MAX(" + column + "), COUNT(" + column + ") < COUNT(*), COUNT(*) FROM (SELECT " + column +
           " FROM (SELECT * " + from.trimmed() + ") AS walked WHERE COLLATION(" + column + ") = '" +
           leading->collation + "' ORDER BY " + walkOrderOf(column) +
           QString(" LIMIT %1) AS pageWalked").arg(kFirstPageRows);
}

QString firstRowsUpToTheLastWalked(const QString& select, const QString& from, const QString& order,
                                   const RowSet& lastWalked)
{
    const QStringList terms = termsOf(order);
    const auto leading = terms.isEmpty() ? std::nullopt : orderedColumnOf(terms.first().trimmed());
    if (!leading || lastWalked.ColumnAt(2).IntegerValue() == 0)
        return {};
    const QString& column = leading->column;
    QStringList upTo;
    if (lastWalked.IsNullAt(0) || lastWalked.ColumnAt(1).IntegerValue() != 0)
        upTo << column + " IS NULL";
    if (!lastWalked.IsNullAt(0)) {
        const QString last = lastWalked.StringAt(0);
        upTo << column + " < " + sql::quote(last + QChar(kLowestSortingCharacter)) << column + " = " + sql::quote(last);
    }
    // Joined, as the value may hold what QString::arg takes for its marker.
    const auto rows = [&](const QString& name) {
        return "FROM (SELECT * " + from.trimmed() + ") AS " + name + " WHERE (" + upTo.join(" OR ") + ")";
    };
    // Where more rows lie up to the value than the walk would pass, the one after that many stands for all of them.
    return select + rows("upToWalked") + " AND (SELECT id " + rows("ties") +
           QString(" LIMIT %1, 1) IS NULL").arg(kRowsWalked) + order + QString(" LIMIT %1").arg(kFirstPageRows);
}

QString firstRowsWithinTheirBound(const QString& select, const QString& table, const QString& from,
                                  const QString& order, const QString& bound, const QString& boundHolds,
                                  int rowsSortedAlone)
{
    const QStringList terms = termsOf(order);
    const auto value = [](const QString& term) {
        const QString trimmed = term.trimmed();
        return trimmed.endsWith(" DESC", Qt::CaseInsensitive) ? trimmed.chopped(5) : trimmed;
    };
    const bool falls = terms.first().trimmed().endsWith(" DESC", Qt::CaseInsensitive);
    const bool byTheIdNext = terms.size() == 2 && text::same(terms[1].trimmed(), "id");
    const QString direction = falls ? " DESC" : "";
    const QString sortedAlone = QString::number(rowsSortedAlone);
    // Rows left out lie beyond the last one read by the bound, and so by the first term too: rising, their values are
    // at least its bound, falling, at most; and where the bound ties with it, their ids come after its id. Where the
    // bound does not hold for the last one, only a read of every row keeps them.
    const QString before = falls ? " > " : " < ";
    QString kept = "listValue" + before + "lastBound";
    if (byTheIdNext)
        kept += " OR (listValue = lastBound AND id <= lastId)";
    kept = "sortedAlone < " + sortedAlone + " OR " +
           (boundHolds.isEmpty() ? kept : "(" + boundHolds.arg("lastBound") + " AND (" + kept + "))");
    const QString window = "OVER (ORDER BY byBound" + direction +
                           ", id ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED "
                           "FOLLOWING)";
    // The rows read keep the bound as a double of its own: kept as the rounding to two places that it is, the server
    // stores it as the whole number below and the cents above, which makes -0.29 -0.29000000000000004. Falling,
    // every row read of the last bound's own cent then counted as one before it, where others of that cent, left
    // out, come before some of them; rising, none of that cent was kept. Made of the rows read alone, after the sort.
    const QString ranked = "(SELECT id, listValue, LAST_VALUE(byBound) " + window + " AS lastBound, LAST_VALUE(id) " +
                           window + " AS lastId, COUNT(*) OVER () AS sortedAlone FROM (SELECT id, " + value(bound) +
                           " + 0e0 AS byBound, " + value(terms.first()) + " AS listValue " + from.trimmed() +
                           " ORDER BY " + value(bound) + direction + ", id LIMIT " + sortedAlone +
                           ") AS byLeadingTerms) AS ranked WHERE " + kept;
    const QString page = QString(" LIMIT %1").arg(kFirstPageRows);
    if (!byTheIdNext)
        return select + "FROM " + table + " WHERE id IN (SELECT id FROM " + ranked + ")" + order + page;
    // In the order of the term's value made of the rows read and their ids, only the page's rows are read from the
    // table, where all those kept were, each made its value again and sorted.
    const QString inOrder = " ORDER BY listValue" + direction + ", id";
    return select + "FROM " + table + " JOIN (SELECT id, listValue FROM " + ranked + inOrder + page +
           ") AS page USING (id)" + inOrder;
}

QString walkAlongTheIndexOf(const QString& from, const QString& order)
{
    const auto leading = orderedColumnOf(termsOf(order).first().trimmed());
    if (!leading || leading->collation.isEmpty())
        return {};
    return "SELECT id FROM (SELECT * " + from.trimmed() + ") AS walked ORDER BY " +
           walkOrderOf(leading->column, leading->falls) + QString(" LIMIT %1").arg(kRowsSortedAlone);
}

bool beginsWithANamedCollation(const QString& order)
{
    const QStringList terms = termsOf(order);
    if (terms.isEmpty())
        return false;
    const auto leading = orderedColumnOf(terms.first().trimmed());
    return leading && !leading->collation.isEmpty();
}

namespace {

// The first `rowsSortedAlone` rows of `from` by the first `leadingTerms` terms of `order` alone: their ids, and the
// value of each of those terms as `leadingTerm<n>`, which keeps the term's collation. With the terms, from the last
// value of those terms down, to rank the rows by.
struct ByLeadingTerms {
    QString statement;
    QString fromTheLast;
};

ByLeadingTerms byLeadingTerms(const QString& from, const QString& order, int leadingTerms, int rowsSortedAlone)
{
    const QStringList terms = termsOf(order);
    QString columns = "id";
    QStringList sorted;
    QStringList fromTheLast;
    for (int term = 0; term < std::min(leadingTerms, int(terms.size())); ++term) {
        const QString each = terms[term].trimmed();
        const bool falls = each.endsWith(" DESC", Qt::CaseInsensitive);
        const QString name = QString("leadingTerm%1").arg(term);
        columns += ", " + (falls ? each.chopped(5) : each) + " AS " + name;
        sorted << name + (falls ? " DESC" : "");
        fromTheLast << name + (falls ? "" : " DESC");
    }
    return {"SELECT " + columns + " " + from.trimmed() + " ORDER BY " + sorted.join(", ") +
                QString(" LIMIT %1").arg(rowsSortedAlone),
            fromTheLast.join(", ")};
}

} // namespace

QString firstRowsByTheirLeadingTerms(const QString& select, const QString& table, const QString& from,
                                     const QString& order, int leadingTerms, int rowsSortedAlone)
{
    const auto [sortedAlone, fromTheLast] = byLeadingTerms(from, order, leadingTerms, rowsSortedAlone);
    const QString most = QString::number(rowsSortedAlone);
    return select + "FROM " + table + " WHERE id IN (SELECT id FROM (SELECT id, RANK() OVER (ORDER BY " + fromTheLast +
           ") AS fromTheLastValue, COUNT(*) OVER () AS sortedAlone FROM (" + sortedAlone +
           ") AS byLeadingTerms) AS ranked WHERE fromTheLastValue > 1 OR sortedAlone < " + most + ")" + order +
           QString(" LIMIT %1").arg(kFirstPageRows);
}

FirstRowsGathered firstRowsByTheirLeadingTermsInParts(const QString& select, const QString& table, const QString& from,
                                                      const QString& order, int rowsSortedAlone, qint64 first,
                                                      qint64 last, int parts)
{
    FirstRowsGathered gathered;
    for (int part = 0; part < parts; ++part) {
        const qint64 lowest = first + (last - first + 1) * part / parts;
        const qint64 highest = first + (last - first + 1) * (part + 1) / parts - 1;
        gathered.parts << "SELECT id, id AS byId FROM (" +
                              byLeadingTerms(rowsWithin(from, lowest, highest), order, 1, rowsSortedAlone).statement +
                              ") AS ofPart ORDER BY byId";
    }
    gathered.statement =
        firstRowsByTheirLeadingTerms(select, table, rowsAmongGathered(from), order, 1, rowsSortedAlone);
    return gathered;
}

QString walkToTheBoundOfEmptyRows(const QString& table, const QString& order)
{
    const auto walked = walkedTermOf(termsOf(order));
    if (!walked)
        return {};
    return QString("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4, 1")
        .arg(walked->column, table, walkOrderOf(walked->column))
        .arg(kRowsWalked - 1);
}

QString emptyOnesAmongTheFirstWalked(const QString& table, const QString& order)
{
    const QStringList terms = termsOf(order);
    const auto walked = walkedTermOf(terms);
    if (!walked)
        return {};
    return QString(
               "SELECT COUNT(*) FROM (SELECT id FROM %1 ORDER BY %2 LIMIT %3) AS probed JOIN %1 USING (id) WHERE %4")
        .arg(table, walkOrderOf(walked->column))
        .arg(kRowsProbed)
        .arg(emptyOnesOf(terms.first().trimmed(), false));
}

QString firstEmptyRowsByWalkedTerm(const QString& select, const QString& table, const QString& from,
                                   const QString& order, bool emptyTexts, bool pageAmongTheFirst)
{
    const QStringList terms = termsOf(order);
    const auto walked = walkedTermOf(terms);
    if (!walked)
        return {};
    const QString& column = walked->column;
    const QString empty = emptyOnesOf(terms.first().trimmed(), emptyTexts);
    // The index orders the column in its own collation: where that is not the one of the order, nothing is walked.
    const QString sameOrder =
        walked->collation.isEmpty() ? QString() : " AND COLLATION(" + column + ") = '" + walked->collation + "'";
    // The rows that the walk passes. Of the whole table, where a page of empty ones lies among the first rows of the
    // index, the index's walk up to its bound, which stops at the page's last. Else the ids of the index's first rows
    // are read from it first, each once, and the condition is asked of them alone: the server does not walk the bound
    // as a range, and went on to the index's end where fewer empty ones than a page lay before it, a look-up of every
    // row; and a list's own condition, as a folder's, let the server take every row that it holds first, look each up
    // and sort them, for a folder of half the table as long as its whole list. Either way they are the index's first
    // rows.
    const bool byTheirIds = !pageAmongTheFirst || from.contains(" WHERE ", Qt::CaseInsensitive);
    const QString passed = byTheirIds ? " AND id IN (SELECT id FROM (SELECT id FROM " + table + " ORDER BY " +
                                            walkOrderOf(column) + QString(" LIMIT %1) AS passed)").arg(kRowsWalked)
                                      : " AND (" + column + " IS NULL OR " + column + " < (" +
                                            walkToTheBoundOfEmptyRows(table, order) + "))";
    const QString firstOnes = "SELECT " + (text::same(column, "id") ? QString("id") : "id, " + column) +
                              " FROM (SELECT * " + from.trimmed() + ") AS walked WHERE (" + empty + ")" + sameOrder +
                              passed + " ORDER BY " + walkOrderOf(column) + QString(" LIMIT %1").arg(kFirstPageRows);
    // The server sorts a text by its letters alone, where the index and every comparison heed accents: the names that
    // differ from the last one walked only in their accents lie beside it in the order, but before or after it in the
    // index, which keeps the names of the same letters together, below that name followed by a tab, the lowest
    // character that sorts. The rows of the index up to there, a plain range of it, hold them and the names before.
    const QString ties = walked->collation.isEmpty()
                             ? QString()
                             : " OR tie." + column + " < CONCAT(bound.walkedTo, CHAR(" +
                                   QString::number(kLowestSortingCharacter) + " USING utf8mb4))";
    // The server estimates that range as the whole index, and would then read every row of the list, or of its folder,
    // to find the few candidates. Kept to as many as the walk passes at the most, they are read first; where they are
    // more, as where the ties of the last name are that many, the statement gives none, and the page is read otherwise.
    const QString candidatesAtMost = QString::number(kRowsWalked);
    return select + "FROM (SELECT candidate, COUNT(*) OVER () AS found FROM (SELECT id AS candidate FROM (" +
           firstOnes + ") AS firstOnes UNION SELECT tie.id FROM (SELECT MAX(" + column + ") AS walkedTo FROM (" +
           firstOnes + ") AS firstOnes) AS bound JOIN " + table + " AS tie ON tie." + column + " <=> bound.walkedTo" +
           ties + ") AS walkedAndTies LIMIT " + QString::number(kRowsWalked + 1) + ") AS candidates JOIN (SELECT * " +
           from.trimmed() +
           ") AS pageRows ON pageRows.id = candidates.candidate WHERE candidates.found <= " + candidatesAtMost +
           " AND (" + empty + ")" + order + QString(" LIMIT %1").arg(kFirstPageRows);
}

std::optional<KeptTermOnServer> keptTermOnServer(const RecordField& field, const QString& sortType, bool descending)
{
    if (field.DBFieldName.isEmpty())
        return std::nullopt;
    const QString name = records::sqlName(field.DBFieldName);
    const auto kind = ColumnKeys::kindOf(sortType);
    const QString direction = descending ? " DESC" : "";
    // A date and time shows the server's text of it, year first, as a date does.
    if (text::isOneOf(field.DBFieldType, {"date", "timestamp"}) && kind == ColumnKeys::Kind::plain)
        return KeptTermOnServer{name + direction, true};
    if (text::same(field.DBFieldType, "integer") && kind == ColumnKeys::Kind::number)
        return KeptTermOnServer{"IFNULL(" + name + ", 0)" + direction, false};
    if (text::same(field.DBFieldType, "double") && kind == ColumnKeys::Kind::number) {
        // The server's ROUND of a double rounds its binary value half to even: an eighth gives 0.12 and one and five
        // thousandths 1.00, where the cell shows 0.13 and 1.01; its decimal made of the double holds the shortest
        // digits, as the cell's. A value of 1e16 and more has no digits behind the point, and may pass the decimal's
        // range.
        const QString value = "IFNULL(" + name + ", 0)";
        const QString exact =
            QString("IF(ABS(%1) >= 1e16, %1, ROUND(CAST(%1 AS DECIMAL(65, 30)), 2) + 0e0)").arg(value);
        // The server's rounding of the value moved half a cent toward the side that the sort puts first: below 2^43
        // (about 8.8e12) the double's product by 100 lies less than half a cent from the cents of its shortest
        // digits, so the cent that it rounds to is never beyond the cell's, which rounds those digits half away from
        // zero; it is the cell's own or the one before. The rows of one value tie, and so do most of those of one
        // cent. Where that product is too large for a double, the server's rounding gives the value as it is, where
        // a product in the statement would fail it. Where the last row read lies beyond 1e12 the bound tells
        // nothing, and the page is found otherwise: short of that, every row beyond 2^43 lies on the far side of it
        // by both the bound and the cell.
        const QString bound = QString("ROUND(IFNULL(%1, 0) %2 5e-3, 2)").arg(name, descending ? "+" : "-");
        return KeptTermOnServer{exact + direction, false, bound + direction, "ABS(%1) < 1e12"};
    }
    if (text::same(field.DBFieldType, "boolean")) {
        // The cells show the words of the user's language, which the list compares as the column's sort compares any
        // text, in the language's order too; an empty value shows no.
        ColumnKeys words(kind);
        words.add(imStrings::imBOOL_YES());
        words.add(imStrings::imBOOL_NO());
        const bool yesFirst = (words.compare(0, 1) < 0) != descending;
        return KeptTermOnServer{
            QString("NULLIF(IF(IFNULL(%1, 0) <> 0, %2, %3), 0)").arg(name, yesFirst ? "0" : "1", yesFirst ? "1" : "0"),
            true};
    }
    return std::nullopt;
}

bool mayBeLong(Database& connection, const QString& table)
{
    return connection.SelectValue("SELECT max(id) FROM " + table).IntegerValue() >= kEngineSortsFrom;
}

} // namespace lists
