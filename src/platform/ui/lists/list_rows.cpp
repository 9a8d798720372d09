#include "platform/ui/lists/list_rows.h"

#include <QStringEncoder>
#include <QThreadPool>

#include <algorithm>
#include <cstring>

namespace {

// Blocks grow up to a size that the allocator maps on its own and gives back whole.
constexpr size_t kFirstBlockSize = 4096;
constexpr size_t kLargestBlockSize = 4 * 1024 * 1024;
// Below this many rows, freeing them costs less than handing them to another thread.
constexpr int kRowsFreedAside = 20'000;

// Lengths take one byte below 128, two below 16384, and so on.
size_t writeLength(char* out, size_t length)
{
    size_t used = 0;
    do {
        out[used++] = char((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
        length >>= 7;
    } while (length > 0);
    return used;
}

size_t readLength(const char*& in)
{
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*in++);
        length |= size_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return length;
    }
}

// A half of a pair that stands alone has no UTF-8 form. It is written in the three bytes that the same rule gives its
// code, which a UTF-8 decoder refuses, so that it reads back as it was.
char* encodeKeepingHalves(char* out, QStringView text)
{
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        if (!unit.isSurrogate())
            continue;
        if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            ++index;
            continue;
        }
        out = toUtf8.appendToBuffer(out, text.sliced(start, index - start));
        *out++ = char(0xE0 | (unit.unicode() >> 12));
        *out++ = char(0x80 | ((unit.unicode() >> 6) & 0x3F));
        *out++ = char(0x80 | (unit.unicode() & 0x3F));
        start = index + 1;
    }
    return toUtf8.appendToBuffer(out, text.sliced(start));
}

// Where a half of a pair was kept on its own, or `end`.
const char* findKeptHalf(const char* in, const char* end)
{
    while (const void* found = std::memchr(in, 0xED, size_t(end - in))) {
        in = static_cast<const char*>(found);
        if (end - in >= 3 && quint8(in[1]) >= 0xA0)
            return in;
        ++in;
    }
    return end;
}

QString decode(const char* in, size_t length)
{
    const char* end = in + length;
    const char* half = findKeptHalf(in, end);
    if (half == end)
        return QString::fromUtf8(in, qsizetype(length));
    QString text;
    while (half != end) {
        text += QString::fromUtf8(in, half - in);
        text += QChar(
            char16_t(((quint8(half[0]) & 0x0F) << 12) | ((quint8(half[1]) & 0x3F) << 6) | (quint8(half[2]) & 0x3F)));
        in = half + 3;
        half = findKeptHalf(in, end);
    }
    return text + QString::fromUtf8(in, end - in);
}

} // namespace

bool ListCell::operator==(const ListCell& other) const
{
    // Variants of different types, such as 1 and true, would otherwise be equal.
    return offset == other.offset && type == other.type && alignment == other.alignment &&
           checkState == other.checkState && borderColor == other.borderColor && tooltip == other.tooltip &&
           tag.metaType() == other.tag.metaType() && tag == other.tag;
}

// A text is encoded straight into the block: its length, unknown until then, goes into two bytes kept for it in front.
ListTexts::Place ListTexts::add(const QStringList& texts)
{
    constexpr size_t kLongestLength = 5;      // bytes for any length
    constexpr size_t kShortLengths = 1 << 14; // fit in two bytes
    size_t needed = kLongestLength;
    for (const QString& text : texts)
        needed += kLongestLength + 3 * size_t(text.size());
    char* out = room(needed);
    const Place place{quint32(m_blocks.size() - 1), quint32(out - m_blocks.back().bytes.get())};
    char* write = out + writeLength(out, size_t(texts.size()));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QString& text : texts) {
        if (3 * size_t(text.size()) >= kShortLengths) {
            QByteArray bytes = toUtf8.encode(text);
            if (toUtf8.hasError()) {
                bytes.resize(3 * text.size());
                bytes.truncate(encodeKeepingHalves(bytes.data(), text) - bytes.data());
                toUtf8.resetState();
            }
            write += writeLength(write, size_t(bytes.size()));
            std::memcpy(write, bytes.constData(), size_t(bytes.size()));
            write += bytes.size();
            continue;
        }
        char* end = toUtf8.appendToBuffer(write + 2, text);
        if (toUtf8.hasError()) {
            end = encodeKeepingHalves(write + 2, text);
            toUtf8.resetState();
        }
        const auto length = size_t(end - write - 2);
        write[0] = char((length & 0x7F) | 0x80);
        write[1] = char(length >> 7);
        write = end;
    }
    m_blocks.back().used += size_t(write - out);
    return place;
}

char* ListTexts::room(size_t bytes)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes) {
        const size_t grown = m_blocks.empty() ? kFirstBlockSize : 2 * m_blocks.back().capacity;
        const size_t capacity = std::max(bytes, std::min(grown, kLargestBlockSize));
        m_blocks.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    return m_blocks.back().bytes.get() + m_blocks.back().used;
}

int ListTexts::count(Place place) const
{
    if (m_blocks.empty())
        return 0;
    const char* in = begin(place);
    return int(readLength(in));
}

QString ListTexts::at(Place place, int index) const
{
    if (index < 0 || index >= count(place))
        return {};
    const char* in = begin(place);
    readLength(in);
    for (int skipped = 0; skipped < index; ++skipped)
        in += readLength(in);
    const size_t length = readLength(in);
    return decode(in, length);
}

QStringList ListTexts::all(Place place) const
{
    QStringList texts;
    if (m_blocks.empty())
        return texts;
    const char* in = begin(place);
    const size_t count = readLength(in);
    texts.reserve(qsizetype(count));
    for (size_t index = 0; index < count; ++index) {
        const size_t length = readLength(in);
        texts << decode(in, length);
        in += length;
    }
    return texts;
}

const ListCell& ListRow::cell(int column) const
{
    static const ListCell plain;
    return extras && column < extras->cells.size() ? extras->cells.at(column) : plain;
}

const Ref<Picture>& ListRow::image() const
{
    static const Ref<Picture> none;
    return extras ? extras->image : none;
}

const QVariant& ListRow::tag() const
{
    static const QVariant none;
    return extras ? extras->tag : none;
}

ListRowExtras& ListRow::editExtras()
{
    if (!extras)
        extras = std::make_unique<ListRowExtras>();
    return *extras;
}

ListRows::ListRows() = default;

ListRows::~ListRows()
{
    removeAll();
}

void ListRows::insert(int row, const QStringList& texts, int depth)
{
    checkIndex(row, count() + 1);
    if (row == count())
        shareAttributesOfLastRow();
    ListRow& added = row == count() ? m_rows.emplace_back() : *m_rows.emplace(m_rows.begin() + row);
    added.texts = m_texts.add(texts);
    added.depth = depth;
}

void ListRows::setTexts(int row, const QStringList& texts)
{
    (*this)[row].texts = m_texts.add(texts);
}

ListCell& ListRows::editCell(int row, int column)
{
    auto& cells = (*this)[row].editExtras().cells;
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
    if (m_rows.empty() || !m_rows.back().extras || m_rows.back().extras->cells.isEmpty())
        return;
    auto& cells = m_rows.back().extras->cells;
    for (int row = count() - 2; row >= std::max(0, count() - 1 - kRowsToCompare); --row) {
        if (m_rows[row].extras && m_rows[row].extras->cells == cells) {
            cells = m_rows[row].extras->cells;
            return;
        }
    }
}

void ListRows::remove(int first, int number)
{
    if (first == 0 && number == count()) {
        removeAll();
        return;
    }
    const auto begin = m_rows.begin() + first;
    m_selectedCount -= int(std::count_if(begin, begin + number, [](const ListRow& row) { return row.selected; }));
    m_selectionStart = std::min(m_selectionStart, first);
    m_rows.erase(begin, begin + number);
}

// A long list is freed on another thread, so that the list that takes its place need not wait. Tags and images stay
// here, because whatever they hold may belong to this thread.
void ListRows::removeAll()
{
    const bool plain =
        std::none_of(m_rows.begin(), m_rows.end(), [](const ListRow& row) { return row.extras != nullptr; });
    if (plain && count() >= kRowsFreedAside) {
        QThreadPool::globalInstance()->start([rows = std::make_shared<std::deque<ListRow>>(std::move(m_rows)),
                                              texts = std::make_shared<ListTexts>(std::move(m_texts))]() mutable {
            rows.reset();
            texts.reset();
        });
    }
    m_rows = std::deque<ListRow>();
    m_texts = ListTexts();
    m_selectedCount = 0;
    m_selectionStart = 0;
}

void ListRows::reorder(const std::vector<int>& order)
{
    std::deque<ListRow> rows;
    for (int row : order)
        rows.push_back(std::move(m_rows[row]));
    m_rows = std::move(rows);
    m_selectionStart = 0;
}

void ListRows::dropColumnsFrom(int column)
{
    for (int row = 0; row < count(); ++row) {
        if (textCount(row) > column)
            setTexts(row, texts(row).mid(0, column));
        if (auto& extras = m_rows[row].extras; extras && extras->cells.size() > column)
            extras->cells.resize(column);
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

int ListRows::firstSelected() const
{
    if (m_selectedCount == 0)
        return -1;
    while (!m_rows[m_selectionStart].selected)
        ++m_selectionStart;
    return m_selectionStart;
}

std::vector<int> ListRows::selected() const
{
    std::vector<int> rows;
    for (int row = firstSelected(); std::ssize(rows) < m_selectedCount; ++row)
        if (m_rows[row].selected)
            rows.push_back(row);
    return rows;
}

bool ListRows::setSelected(int row, bool selected)
{
    if (std::exchange((*this)[row].selected, selected) == selected)
        return false;
    if (selected)
        m_selectionStart = m_selectedCount == 0 ? row : std::min(m_selectionStart, row);
    m_selectedCount += selected ? 1 : -1;
    return true;
}

bool ListRows::selectOnly(std::vector<int> rows)
{
    for (int row : rows)
        checkIndex(row, count());
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto before = selected();
    if (rows == before)
        return false;
    for (int row : before)
        setSelected(row, false);
    for (int row : rows)
        setSelected(row, true);
    return true;
}
