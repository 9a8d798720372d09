#include "platform/ui/lists/list_rows.h"

#include "platform/base/exception.h"
#include "platform/base/thread.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/row_texts.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// Below this many rows, freeing them costs less than handing them to another thread.
constexpr int kRowsFreedAside = 20'000;

} // namespace

bool ListCell::operator==(const ListCell& other) const
{
    // Variants of different types, such as 1 and true, would otherwise be equal.
    return offset == other.offset && type == other.type && alignment == other.alignment &&
           checkState == other.checkState && borderColor == other.borderColor && tooltip == other.tooltip &&
           tag.metaType() == other.tag.metaType() && tag == other.tag;
}

ColumnTexts ListRows::columnTexts(int column) const
{
    std::vector<quint32> places;
    places.reserve(size_t(count()));
    for (const ListRow& row : m_rows)
        places.push_back(row.texts.value);
    return m_texts.column(column, std::move(places));
}

const ListRowExtras* ListRows::extrasOf(const ListRow& row) const
{
    if (!row.hasExtras)
        return nullptr;
    return &*m_extras.constFind(row.texts.value);
}

const ListCell& ListRows::cell(int row, int column) const
{
    static const ListCell plain;
    const ListRowExtras* extras = extrasOf((*this)[row]);
    return extras && column < extras->cells.size() ? extras->cells.at(column) : plain;
}

const Ref<Picture>& ListRows::image(int row) const
{
    static const Ref<Picture> none;
    const ListRowExtras* extras = extrasOf((*this)[row]);
    return extras ? extras->image : none;
}

const QVariant& ListRows::tag(int row) const
{
    static const QVariant none;
    const ListRowExtras* extras = extrasOf((*this)[row]);
    return extras ? extras->tag : none;
}

ListRowExtras& ListRows::editExtras(int row)
{
    changing();
    ListRow& data = (*this)[row];
    data.hasExtras = true;
    return m_extras[data.texts.value];
}

namespace {

bool isPlainValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList: return true;
    default: return false;
    }
}

} // namespace

void ListRows::setTag(int row, QVariant tag)
{
    m_extrasArePlainValues = m_extrasArePlainValues && isPlainValue(tag);
    editExtras(row).tag = std::move(tag);
}

void ListRows::setCellTag(int row, int column, const QVariant& tag)
{
    m_extrasArePlainValues = m_extrasArePlainValues && isPlainValue(tag);
    editCell(row, column).tag = tag;
}

void ListRows::setImage(int row, const Ref<Picture>& image)
{
    m_extrasArePlainValues = m_extrasArePlainValues && !image;
    editExtras(row).image = image;
}

void ListRows::setPlace(ListRow& row, ListTexts::Place place)
{
    if (row.hasExtras)
        m_extras.insert(place.value, m_extras.take(row.texts.value));
    row.texts = place;
}

ListRows::ListRows() = default;

// The owner that set the call is going as well.
ListRows::~ListRows()
{
    m_beforeChange = {};
    removeAll();
}

void ListRows::changing()
{
    ++m_changes;
    if (m_beforeChange)
        std::exchange(m_beforeChange, {})();
}

void ListRows::moving()
{
    ++m_moves;
    changing();
}

void ListRows::insert(int row, const RowTexts& texts, int depth)
{
    checkIndex(row, count() + 1);
    if (row == count())
        shareAttributesOfLastRow();
    else
        moving();
    checkIndex(depth, std::numeric_limits<qint16>::max() + 1);
    m_textsInRowOrder = m_textsInRowOrder && row == count();
    ListRow& added = m_rows.insert(size_t(row));
    added.texts = m_texts.add(texts, m_reachedAtOnce);
    added.depth = qint16(depth);
}

bool ListRows::append(std::span<TextsBlock* const> blocks, std::span<const TextsBlock::Row> rows)
{
    size_t untaken = 0;
    for (const TextsBlock* block : blocks) {
        if (!block || block->reachedAtOnce() != m_reachedAtOnce ||
            (block->taken() && !m_blocksTaken.contains(block->serial())))
            return false;
        untaken += block->taken() ? 0 : 1;
    }
    for (const TextsBlock::Row& row : rows)
        if (row.block >= blocks.size() || row.row >= blocks[row.block]->rows().size())
            return false;
    if (!m_texts.takes(untaken))
        return false;
    if (rows.empty())
        return true;
    shareAttributesOfLastRow();
    std::vector<quint32> begins;
    begins.reserve(blocks.size());
    for (TextsBlock* block : blocks) {
        if (!block->taken())
            m_blocksTaken.insert(block->serial(), m_texts.take(*block));
        begins.push_back(m_blocksTaken.value(block->serial()).value);
    }
    quint32 last = m_rows.empty() ? 0 : m_rows.back().texts.value;
    for (const TextsBlock::Row& row : rows) {
        const quint32 place = begins[row.block] | blocks[row.block]->rows()[row.row];
        // Rows of several blocks taken in turns lie where their blocks do.
        m_textsInRowOrder = m_textsInRowOrder && (m_rows.empty() || place > last);
        m_rows.insert(size_t(count())).texts = {place};
        last = place;
    }
    return true;
}

void ListRows::setTexts(int row, const QStringList& texts)
{
    changing();
    m_textsInRowOrder = m_textsInRowOrder && row == count() - 1;
    setPlace((*this)[row], m_texts.add(texts, m_reachedAtOnce));
}

ListCell& ListRows::editCell(int row, int column)
{
    auto& cells = editExtras(row).cells;
    if (column >= cells.size()) {
        cells.reserve(std::max<qsizetype>(column + 1, textCount(row)));
        cells.resize(column + 1);
    }
    return cells[column];
}

// Lists are filled row by row, so a row is complete when the next is added.
void ListRows::shareAttributesOfLastRow()
{
    constexpr int kRowsToCompare = 8;
    if (m_rows.empty() || !m_rows.back().hasExtras)
        return;
    auto& cells = m_extras.find(m_rows.back().texts.value)->cells;
    if (cells.isEmpty())
        return;
    for (int row = count() - 2; row >= std::max(0, count() - 1 - kRowsToCompare); --row) {
        if (const ListRowExtras* extras = extrasOf(m_rows[row]); extras && extras->cells == cells) {
            cells = extras->cells;
            return;
        }
    }
}

void ListRows::remove(int first, int number, bool textsAreRead)
{
    moving();
    if (first == 0 && number == count()) {
        removeAll();
        return;
    }
    const auto begin = m_rows.begin() + first;
    m_selectedCount -= int(std::count_if(begin, begin + number, [](const ListRow& row) { return row.selected; }));
    m_selectionStart = std::min(m_selectionStart, first);
    for (auto row = begin; row != begin + number; ++row)
        if (row->hasExtras)
            m_extras.remove(row->texts.value);
    std::optional<TextsGoing> going = first + number == count() && !textsAreRead ? textsGoingFrom(first) : std::nullopt;
    m_rows.erase(size_t(first), size_t(number));
    if (going)
        dropTexts(*going);
}

// Where rows are added at the end, as a list fills, each row's texts lie after those of the rows before it. Once a
// row is changed or moved, the rows that stay are looked at, where the rows that go are many enough to pay for that:
// a few that stay and whose texts were stored after those of the rows that go, as rows that a fill wrote again in
// place before it cut the rest, store their texts again after the cut.
std::optional<ListRows::TextsGoing> ListRows::textsGoingFrom(int first) const
{
    constexpr int kRowsLookedAtForEachGoing = 16;
    constexpr int kGoingForEachStoredAgain = 4;
    // Storing a row's texts again takes the window about 2 us: 100,000 rows changed before a cut held it 230-280 ms.
    constexpr qsizetype kMostStoredAgain = 4096;
    if (m_textsInRowOrder)
        return TextsGoing{m_rows[first].texts, {}};
    const int going = count() - first;
    if (qint64(going) * kRowsLookedAtForEachGoing < count())
        return std::nullopt;
    const auto byPlace = [](const ListRow& row) { return row.texts.value; };
    const quint32 from = std::ranges::min_element(m_rows.begin() + first, m_rows.end(), {}, byPlace)->texts.value;
    TextsGoing texts{{from}, {}};
    for (int row = 0; row < first; ++row) {
        if (m_rows[row].texts.value < from)
            continue;
        if (qint64(texts.storedAgain.size() + 1) * kGoingForEachStoredAgain > going ||
            std::ssize(texts.storedAgain) == kMostStoredAgain)
            return std::nullopt;
        texts.storedAgain.push_back(row);
    }
    return texts;
}

void ListRows::dropTexts(const TextsGoing& going)
{
    std::vector<QStringList> texts;
    std::vector<std::optional<ListRowExtras>> extras;
    for (const int row : going.storedAgain) {
        texts.push_back(m_texts.all(m_rows[row].texts));
        // Taken out first: a place stored anew may be the old one of another of these rows.
        extras.push_back(m_rows[row].hasExtras ? std::optional(m_extras.take(m_rows[row].texts.value)) : std::nullopt);
    }
    // Blocks taken may go with them; their later rows are not taken from there.
    m_blocksTaken.clear();
    m_texts.dropFrom(going.from);
    for (size_t index = 0; index < going.storedAgain.size(); ++index) {
        ListRow& row = m_rows[going.storedAgain[index]];
        row.texts = m_texts.add(texts[index], m_reachedAtOnce);
        if (extras[index])
            m_extras.insert(row.texts.value, std::move(*extras[index]));
    }
}

// A long list is freed on another thread, so that the list that takes its place need not wait. Tags and images that
// are more than plain values stay here, because whatever they hold may belong to this thread.
void ListRows::removeAll()
{
    moving();
    const bool plain = m_extrasArePlainValues;
    m_extrasArePlainValues = true;
    if (!plain)
        m_extras.clear();
    if (plain && count() >= kRowsFreedAside) {
        runAside([rows = std::make_shared<ListRowArray>(std::move(m_rows)),
                  texts = std::make_shared<ListTexts>(std::move(m_texts)),
                  extras = std::make_shared<QHash<quint32, ListRowExtras>>(std::move(m_extras))]() mutable {
            rows.reset();
            texts.reset();
            extras.reset();
        });
    }
    m_extras = {};
    m_rows.clear();
    m_texts.clear();
    m_blocksTaken.clear();
    m_textsInRowOrder = true;
    m_selectedCount = 0;
    m_selectionStart = 0;
}

void ListRows::reorder(const std::vector<int>& order)
{
    moving();
    ListRowArray rows;
    rows.reserve(order.size());
    // The rows are read from all over the old order: asking for each a few rows ahead spares most waits for memory.
    constexpr size_t kAhead = 16;
    for (size_t row = 0; row < order.size(); ++row) {
        if (row + kAhead < order.size())
            __builtin_prefetch(&m_rows[order[row + kAhead]]);
        rows.insert(size_t(rows.size())) = m_rows[order[row]];
    }
    m_rows = std::move(rows);
    m_textsInRowOrder = false;
    m_selectionStart = 0;
}

void ListRows::dropColumnsFrom(int column)
{
    changing();
    for (int row = 0; row < count(); ++row) {
        if (textCount(row) > column)
            setTexts(row, texts(row).mid(0, column));
        if (m_rows[row].hasExtras) {
            if (auto& cells = m_extras.find(m_rows[row].texts.value)->cells; cells.size() > column)
                cells.resize(column);
        }
    }
}

int ListRows::endOfBranch(int row) const
{
    const int depth = (*this)[row].depth;
    int end = row + 1;
    while (end < count() && m_rows[end].depth > depth)
        ++end;
    return end;
}

int ListRows::parentAt(int position, int depth) const
{
    int row = depth > 0 ? position - 1 : -1;
    while (row >= 0 && m_rows[row].depth >= depth)
        --row;
    return row;
}
