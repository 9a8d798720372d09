#include "platform/sql/row_pages.h"

#include <malloc.h>

#include <algorithm>
#include <deque>
#include <numeric>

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

void ArrangedPages::take(Ref<RowSet> page)
{
    for (RowSet& row : *page) {
        m_rows.push_back({m_pages.size(), row.CurrentPlace()});
        m_arrangement->add(row);
    }
    m_pages.push_back(std::move(page));
}

bool ArrangedPages::handOn(const std::function<bool(Ref<RowSet> page)>& handOn)
{
    std::vector<qsizetype> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&](qsizetype a, qsizetype b) { return m_arrangement->compare(a, b) < 0; });
    m_arrangement.reset();

    // Every page is made before the first is handed on, so that the pages read are let go of before the taker holds
    // the rows as well.
    std::deque<Ref<RowSet>> arranged;
    auto next = order.begin();
    for (const Ref<RowSet>& read : m_pages) {
        auto page = makeRef<RowSet>(read->ColumnNames());
        for (int count = read->RowCount(); count > 0; --count, ++next) {
            const Row& row = m_rows[size_t(*next)];
            RowSet& from = *m_pages[row.page];
            from.MoveTo(row.place);
            page->appendRowOf(from);
        }
        arranged.push_back(std::move(page));
    }
    m_pages = {};
    m_rows = {};
    order = {};
    // They were allocated on this thread, whose part of the heap would keep them otherwise.
    malloc_trim(0);
    for (; !arranged.empty(); arranged.pop_front()) {
        if (!handOn(std::move(arranged.front())))
            return false;
    }
    return true;
}

} // namespace sql
