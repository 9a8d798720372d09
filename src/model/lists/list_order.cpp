#include "model/lists/list_order.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "model/records/record_fields.h"
#include "platform/base/language_order.h"
#include "platform/sql/database.h"

#include <QRegularExpression>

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

QString completeOrder(const QString& order, const Database* scanning, const QString& keptTerm)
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
    // A read by a scan and a sort orders the names by the collation rather than by their keys: it is read again
    // after another program's write, whose rows wait for their keys until the next fill.
    for (QString& term : terms)
        term = scanning ? scanning->ScannedOrderTerm(imDB::Schema::collatedTerm(term.trimmed(), *scanning, keptTerm))
                        : term.trimmed();
    return " ORDER BY " + terms.join(", ");
}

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
    // An engine places the empty ones first in a rising order and last in a falling one.
    const QString upTo = descending ? term + " >= ?" : "(" + term + " IS NULL OR " + term + " <= ?)";
    return "FROM (SELECT * " + from + ") AS upToKept WHERE " + upTo + " ";
}

QString firstRowsByLeadingTerms(const QString& select, const QString& from, const QString& order, bool emptyTexts)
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
    if (!first.endsWith(" DESC", Qt::CaseInsensitive) && terms.size() > 1) {
        const QString next = terms[1].trimmed();
        const bool nextFalls = next.endsWith(" DESC", Qt::CaseInsensitive);
        const QString empty = first + " IS NULL" + (emptyTexts ? " OR " + first + " = ''" : QString());
        const QString amongEmpty = "CASE WHEN " + empty + " THEN " + (nextFalls ? next.chopped(5) : next) + " END";
        leading += ", " + amongEmpty + (nextFalls ? " DESC" : "");
        leadingReversed += ", " + amongEmpty + (nextFalls ? "" : " DESC");
    }
    const QString sortedAlone = QString::number(kRowsSortedAlone);
    return select + "FROM (SELECT *, RANK() OVER (ORDER BY " + leadingReversed +
           ") AS fromTheLastValue, COUNT(*) OVER () AS sortedAlone FROM (SELECT * " + from.trimmed() + " ORDER BY " +
           leading + " LIMIT " + sortedAlone + ") AS byLeadingTerms) AS ranked WHERE fromTheLastValue > 1 OR " +
           "sortedAlone < " + sortedAlone + order + QString(" LIMIT %1").arg(kFirstPageRows);
}

bool mayBeLong(Database& connection, const QString& table)
{
    return connection.SelectValue("SELECT max(id) FROM " + table).IntegerValue() >= kEngineSortsFrom;
}

} // namespace lists
