#include "platform/sql/row_pages.h"

namespace {

class ReadRows : public RowPages {
public:
    explicit ReadRows(Ref<RowSet> rows) : m_rows(std::move(rows)) {}

    std::vector<Ref<RowSet>> TakeArrived() override { return TakeRest(); }
    std::vector<Ref<RowSet>> TakeNext() override { return TakeRest(); }
    std::vector<Ref<RowSet>> TakeRest() override
    {
        if (!m_rows)
            return {};
        return {std::exchange(m_rows, nullptr)};
    }
    bool AtEnd() const override { return !m_rows; }

private:
    Ref<RowSet> m_rows;
};

} // namespace

Ref<RowPages> RowPages::ofRows(Ref<RowSet> rows)
{
    return makeRef<ReadRows>(std::move(rows));
}
