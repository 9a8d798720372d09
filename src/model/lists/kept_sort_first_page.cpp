#include "model/lists/kept_sort_first_page.h"

#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"

#include <algorithm>
#include <numeric>

namespace lists {
namespace {

// The tied rows named by their ids while they are this few: the server finds 20,000 named ids in 0.1 s beside its scan
// of a million, but took 12 s for 200,000.
constexpr qint64 kNamedIds = 10'000;
// More tied rows are named by the distinct texts of their column, while those are this few.
constexpr qsizetype kNamedTexts = 1'000;

QString idList(const auto& ids)
{
    QStringList texts;
    for (const auto& each : ids)
        texts << QString::number(each);
    return texts.join(u',');
}

} // namespace

KeptSortFirstPage::KeptSortFirstPage(const QString& column, const QString& fieldType, const QString& sortType,
                                     bool descending, int pageRows)
    : m_column(column), m_cells(fieldType), m_kind(ColumnKeys::kindOf(sortType)), m_descending(descending),
      m_pageRows(pageRows)
{}

QString KeptSortFirstPage::keysQuery(const QString& from) const
{
    return "SELECT id, " + m_column + ", HEX(CONCAT(" + m_column + ")) " + from;
}

// The page's rows are found among those taken so far: those before the last key kept and the page's rows that are not
// after it are put in order, and the page's last row gives the last key, which is the one kept unless as many rows as
// the page holds come before it.
void KeptSortFirstPage::take(RowSet& page)
{
    ColumnKeys keys(m_kind);
    std::vector<Row> rows = std::exchange(m_before, {});
    std::vector<qsizetype> keyOf(rows.size());
    std::iota(keyOf.begin(), keyOf.end(), 0);
    for (const Row& row : rows)
        keys.add(row.cell);
    const qsizetype last = qsizetype(rows.size());
    if (m_last)
        keys.add(*m_last);
    const auto order = [&](qsizetype a, qsizetype b) { return m_descending ? keys.compare(b, a) : keys.compare(a, b); };
    qsizetype key = last + (m_last ? 1 : 0);
    for (RowSet& row : page) {
        QString cell = m_cells(row, 1);
        keys.add(cell);
        if (!m_last || order(key, last) <= 0) {
            rows.push_back({row.ColumnAt(0).IntegerValue(), std::move(cell),
                            row.IsNullAt(1) ? std::nullopt : std::optional(row.StringAt(2))});
            keyOf.push_back(key);
        }
        ++key;
    }

    std::vector<size_t> places(rows.size());
    std::iota(places.begin(), places.end(), 0);
    std::ranges::sort(places, [&](size_t a, size_t b) { return order(keyOf[a], keyOf[b]) < 0; });
    qsizetype lastKey = last;
    if (!m_last || std::ranges::count_if(places, [&](size_t p) { return order(keyOf[p], last) < 0; }) >= m_pageRows) {
        if (std::ssize(places) < m_pageRows) {
            m_before = std::move(rows);
            return;
        }
        const size_t lastPlace = places[size_t(m_pageRows - 1)];
        lastKey = keyOf[lastPlace];
        keepLast(rows[lastPlace]);
    }
    for (const size_t place : places) {
        const int byLast = order(keyOf[place], lastKey);
        if (byLast > 0)
            break;
        if (byLast < 0)
            m_before.push_back(std::move(rows[place]));
        else
            tie(rows[place]);
    }
}

void KeptSortFirstPage::keepLast(const Row& row)
{
    m_last = row.cell;
    m_ties = 0;
    m_tieIds.clear();
    m_tieTexts.clear();
    m_tieHasNull = false;
}

void KeptSortFirstPage::tie(const Row& row)
{
    if (++m_ties <= kNamedIds)
        m_tieIds.push_back(row.id);
    else
        m_tieIds = {};
    if (!row.stored)
        m_tieHasNull = true;
    else if (m_tieTexts.size() <= kNamedTexts)
        m_tieTexts.insert(*row.stored);
}

// By ids while they are few, else by the server's texts of the stored values that tie, each of which that server
// makes of every row that holds that value: the rows of those texts are the rows of that key.
QString KeptSortFirstPage::tieCondition() const
{
    if (m_ties <= kNamedIds)
        return "id IN (" + idList(m_tieIds) + ")";
    if (m_tieTexts.size() > kNamedTexts)
        return {};
    QStringList terms;
    if (m_tieHasNull)
        terms << m_column + " IS NULL";
    if (!m_tieTexts.isEmpty()) {
        QStringList texts;
        for (const QString& text : m_tieTexts)
            texts << sql::quote(text);
        terms << "HEX(CONCAT(" + m_column + ")) IN (" + texts.join(u',') + ")";
    }
    return "(" + terms.join(" OR ") + ")";
}

// The rows before the last key come first, then those of the last key in the statement's order, until the page is
// full.
QString KeptSortFirstPage::pageQuery(const QString& select, const QString& from, const QString& orderTerms) const
{
    if (m_before.empty() && !m_last)
        return {};
    const QString ties = m_last ? tieCondition() : QString();
    if (m_last && ties.isEmpty())
        return {};
    std::vector<qint64> ids;
    for (const Row& row : m_before)
        ids.push_back(row.id);
    const QString before = ids.empty() ? QString() : "id IN (" + idList(ids) + ")";
    QString condition = before;
    if (!ties.isEmpty())
        condition += (before.isEmpty() ? "" : " OR ") + ties;
    return select + "FROM (SELECT * " + from + ") AS listed WHERE " + condition + " ORDER BY " +
           (before.isEmpty() ? QString() : before + " DESC, ") + orderTerms + QString(" LIMIT %1").arg(m_pageRows);
}

bool KeptSortFirstPage::isThePage(RowSet& rows, int keptColumn, int idColumn) const
{
    if (rows.RowCount() != (m_last ? m_pageRows : qsizetype(m_before.size())))
        return false;
    QSet<qint64> before;
    for (const Row& row : m_before)
        before.insert(row.id);
    ColumnKeys keys(m_kind);
    if (m_last)
        keys.add(*m_last);
    qsizetype key = m_last ? 1 : 0;
    for (RowSet& row : rows) {
        const bool isBefore = before.remove(row.ColumnAt(idColumn).IntegerValue());
        if (!m_last) {
            if (!isBefore)
                return false;
            continue;
        }
        keys.add(m_cells(row, keptColumn));
        const int byLast = m_descending ? keys.compare(0, key) : keys.compare(key, 0);
        ++key;
        if (isBefore ? byLast >= 0 : byLast != 0)
            return false;
    }
    return before.isEmpty();
}

} // namespace lists
