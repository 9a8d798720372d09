#include "platform/sql/row_pages.h"

#include <malloc.h>

#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>

namespace {

class ReadRows : public RowPages {
public:
    explicit ReadRows(std::vector<Ref<RowSet>> pages) : m_pages(std::move(pages)) {}

    std::vector<Ref<RowSet>> TakeArrived() override { return TakeRest(); }
    std::vector<Ref<RowSet>> TakeNext() override { return TakeRest(); }
    std::vector<Ref<RowSet>> TakeRest() override { return std::exchange(m_pages, {}); }
    bool AtEnd() const override { return m_pages.empty(); }

private:
    std::vector<Ref<RowSet>> m_pages;
};

} // namespace

Ref<RowPages> RowPages::ofRows(Ref<RowSet> rows)
{
    return ofPages({std::move(rows)});
}

Ref<RowPages> RowPages::ofPages(std::vector<Ref<RowSet>> pages)
{
    return makeRef<ReadRows>(std::move(pages));
}

namespace sql {

namespace {
constexpr size_t kPagesBetweenTrims = 8;
} // namespace

void ArrangedPages::take(Ref<RowSet> page)
{
    for (RowSet& row : *page) {
        m_arrangement->add(row);
        ++m_rowCount;
    }
    m_pages.push_back(std::move(page));
}

bool ArrangedPages::handOn(const std::function<bool(Ref<RowSet> page)>& handOn)
{
    std::vector<quint32> order(m_rowCount);
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&](quint32 a, quint32 b) { return m_arrangement->compare(a, b) < 0; });
    m_arrangement.reset();
    // The place of each row read in the order.
    std::vector<quint32> placeOf(m_rowCount);
    for (size_t place = 0; place < order.size(); ++place)
        placeOf[order[place]] = quint32(place);
    order = {};

    // The pages handed on are as long as those read. Each page read is first parted among the pages that its rows go
    // to, and let go of at once, so that the rows are held once rather than twice; then each page's rows are put in
    // their order.
    struct Part {
        Ref<RowSet> rows;
        quint32 first;               // the place of the page's first row in the order
        std::vector<quint32> places; // of its rows, in the order they were parted
    };
    std::vector<Part> parts;
    quint32 first = 0;
    for (const Ref<RowSet>& read : m_pages) {
        parts.push_back({makeRef<RowSet>(read->ColumnNames()), first, {}});
        first += quint32(read->RowCount());
    }
    const auto partOf = [&](quint32 place) {
        return std::ranges::upper_bound(parts, place, {}, &Part::first) - parts.begin() - 1;
    };
    size_t next = 0;
    size_t parted = 0;
    for (Ref<RowSet>& read : m_pages) {
        for (RowSet& row : *read) {
            const quint32 place = placeOf[next++];
            Part& part = parts[size_t(partOf(place))];
            part.rows->appendRowOf(row);
            part.places.push_back(place - part.first);
        }
        read = nullptr;
        // What the pages let go of goes back to the system from time to time: the parts grow in pieces of other
        // sizes, and would not take all of it.
        if (++parted % kPagesBetweenTrims == 0)
            malloc_trim(0);
    }
    m_pages = {};
    placeOf = {};

    // What the pages read took goes back to the system before the taker holds the rows as well.
    malloc_trim(0);
    for (Part& part : parts) {
        std::vector<RowSet::Place> at(part.places.size());
        size_t index = 0;
        for (RowSet& row : *part.rows)
            at[part.places[index++]] = row.CurrentPlace();
        auto page = makeRef<RowSet>(part.rows->ColumnNames());
        for (const RowSet::Place& place : at) {
            part.rows->MoveTo(place);
            page->appendRowOf(*part.rows);
        }
        part = {};
        if (!handOn(std::move(page)))
            return false;
    }
    return true;
}

void ArrangedIds::take(RowSet& page)
{
    for (RowSet& row : page) {
        m_arrangement->add(row);
        m_records.push_back({row.IntegerAt(m_idColumn), row.RowDigest()});
    }
}

void ArrangedIds::arrange()
{
    std::vector<quint32> order(m_records.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&](quint32 a, quint32 b) { return m_arrangement->compare(a, b) < 0; });
    m_arrangement.reset();
    std::vector<Record> arranged;
    arranged.reserve(m_records.size());
    for (const quint32 read : order)
        arranged.push_back(m_records[read]);
    m_records = std::move(arranged);
}

QString ArrangedIds::idList(size_t first, size_t count) const
{
    const auto part = std::span(m_records).subspan(first, std::min(count, m_records.size() - first));
    std::vector<qint64> ids;
    ids.reserve(part.size());
    for (const Record& record : part)
        ids.push_back(record.id);
    std::ranges::sort(ids);
    QString list = "(";
    for (const qint64 id : ids)
        list += QString::number(id) + u',';
    list.back() = u')';
    return list;
}

Ref<RowSet> ArrangedIds::inOrder(size_t first, size_t count, RowSet& read, const KeptRecords* kept,
                                 std::vector<size_t>* gone) const
{
    const auto part = std::span(m_records).subspan(first, std::min(count, m_records.size() - first));
    if (read.RowCount() > std::ssize(part))
        return nullptr;
    QHash<qint64, qsizetype> placeOf;
    placeOf.reserve(qsizetype(part.size()));
    for (size_t place = 0; place < part.size(); ++place)
        placeOf.insert(part[place].id, qsizetype(place));
    std::vector<std::optional<RowSet::Place>> at(part.size());
    for (RowSet& row : read) {
        const qint64 id = row.IntegerAt(m_idColumn);
        const auto place = placeOf.constFind(id);
        if (place == placeOf.cend() || at[size_t(*place)])
            return nullptr;
        if (row.RowDigest() != part[size_t(*place)].digest && !(kept && kept->contains(id)))
            return nullptr;
        at[size_t(*place)] = row.CurrentPlace();
    }
    auto page = makeRef<RowSet>(read.ColumnNames());
    for (size_t place = 0; place < at.size(); ++place) {
        if (!at[place]) { // deleted meanwhile
            if (gone)
                gone->push_back(first + place);
            continue;
        }
        read.MoveTo(*at[place]);
        page->appendRowOf(read);
    }
    return page;
}

size_t ArrangedIds::samePlacesAs(const ArrangedIds& earlier, size_t places, std::span<const size_t> gone,
                                 const KeptRecords* kept) const
{
    size_t same = 0;
    auto nextGone = gone.begin();
    for (size_t place = 0; place < std::min(places, earlier.m_records.size()) && same < m_records.size(); ++place) {
        if (nextGone != gone.end() && *nextGone == place) {
            ++nextGone;
            continue;
        }
        const Record& handedOn = earlier.m_records[place];
        const Record& now = m_records[same];
        if (now.id != handedOn.id || (now.digest != handedOn.digest && !(kept && kept->contains(now.id))))
            break;
        ++same;
    }
    return same;
}

} // namespace sql
