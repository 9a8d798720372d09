#include "platform/ui/lists/list_rows.h"

#include "platform/base/exception.h"
#include "platform/base/number_bounds.h"
#include "platform/base/page_buffer.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/thread.h"
#include "platform/ui/lists/list_box.h"

#include <QHash>
#include <QStringEncoder>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <type_traits>

namespace {

// Blocks grow up to a size that has pages of its own.
constexpr size_t kFirstBlockSize = 4096;
constexpr size_t kLargestBlockSize = 4 * 1024 * 1024;
// Below this many rows, freeing them costs less than handing them to another thread.
constexpr int kRowsFreedAside = 20'000;
// From this many selected rows on, their numbers are read in stretches on as many threads, this one waiting: the
// rows of a million lie over tens of megabytes, reading them is mostly waiting for memory, and on one thread it took a
// third of what a Select All held the window for.
constexpr size_t kSelectedRowsReadInParts = 100'000;
// Their texts sooner: making a text and what its taker makes of it, each in memory new to the program more often than
// not, costs many times what reading a number does, and 300,000 on three threads held the window longer than when
// their taker made its part on eight.
constexpr size_t kSelectedTextsReadInParts = 10'000;
constexpr size_t kMostParts = 8;

// Lengths take one byte below 128, two below 16384, and so on.
size_t writeLength(char* out, quint64 length)
{
    size_t used = 0;
    do {
        out[used++] = char((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
        length >>= 7;
    } while (length > 0);
    return used;
}

quint64 readLength(const char*& in)
{
    quint64 length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*in++);
        length |= quint64(byte & 0x7F) << shift;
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

namespace {

// What a text's leading number says in its lowest two bits; the rest is the length, the kept text's number or the
// value.
enum Kind : quint64 { kStored = 0, kKept = 1, kWhole = 2 };
constexpr int kKindBits = 2;
// A place holds a block's number in the bits above these.
constexpr int kOffsetBits = 22;
constexpr size_t kBlocks = size_t(1) << (32 - kOffsetBits);
static_assert(kLargestBlockSize <= size_t(1) << kOffsetBits);
// Texts of the first columns are looked up among those kept; rows of more cells are rare.
constexpr int kColumnsKept = 64;
// A column keeps at most this many texts, whose numbers take three bytes at most.
constexpr size_t kMostKept = size_t(1) << 19;
// Whether the texts of a column repeat often enough is asked once it keeps this many, and whenever that doubles.
constexpr size_t kKeptBeforeAsking = 4096;
// Longer texts are stored whole, without looking for them.
constexpr qsizetype kLongestKept = 256;

size_t lengthSize(quint64 value)
{
    size_t size = 1;
    while (value >>= 7)
        ++size;
    return size;
}

// Writes `length` in exactly `size` bytes, which readLength() reads as any other: the bytes beyond those it needs say
// only that more follow.
void writeLengthIn(char* out, size_t size, quint64 length)
{
    for (size_t byte = 0; byte + 1 < size; ++byte, length >>= 7)
        out[byte] = char((length & 0x7F) | 0x80);
    out[size - 1] = char(length);
}

// The value of a text of 1 to 18 digits without a leading zero, which reads back as the same text.
std::optional<quint64> wholeNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    quint64 value = 0;
    for (const QChar digit : text) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = 10 * value + (digit.unicode() - u'0');
    }
    return value;
}

} // namespace

// The texts of one column that are kept once: where each lies, and a table of them by their hash, in which 0 is
// empty and n is the text numbered n - 1, with the high bits of the text's hash above it: a text whose bits differ is
// passed over without reading it, which lies anywhere in the blocks.
struct ListTexts::Column {
    static constexpr int kNumberBits = 20;
    static constexpr quint32 kNumberMask = (quint32(1) << kNumberBits) - 1;
    static_assert(kMostKept < kNumberMask);

    std::vector<const char*> kept;
    std::vector<quint32> table;
    size_t repeats = 0;
    bool closed = false;

    // The number of the text, or -1 after making room for it in the table.
    qint64 find(const char* bytes, size_t size, size_t hash)
    {
        if (2 * (kept.size() + 1) > table.size())
            grow();
        const size_t mask = table.size() - 1;
        const quint32 bits = hashBits(hash);
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const quint32 entry = table[slot];
            if (entry == 0) {
                m_free = slot;
                m_freeBits = bits;
                return -1;
            }
            if ((entry & ~kNumberMask) != bits)
                continue;
            const char* in = kept[(entry & kNumberMask) - 1];
            if (readLength(in) >> kKindBits == size && std::memcmp(in, bytes, size) == 0)
                return (entry & kNumberMask) - 1;
        }
    }

    // Keeps the text stored at `at` in the slot that find() left free.
    void keep(const char* at)
    {
        kept.push_back(at);
        table[m_free] = m_freeBits | quint32(kept.size());
    }

    // Forgets the texts kept last for as long as `gone` says they lie where texts went, which the rows that named them
    // went with.
    template <class Gone>
    void forgetLast(const Gone& gone)
    {
        while (!kept.empty() && gone(kept.back())) {
            if (!table.empty())
                erase(slotOf(kept.size()));
            kept.pop_back();
        }
    }

    // A column whose texts seldom came again gives up its table, and keeps its texts for the rows that name them.
    void askWhetherWorthIt()
    {
        if (kept.size() < kKeptBeforeAsking || (kept.size() & (kept.size() - 1)) != 0)
            return;
        if (2 * repeats < kept.size() || kept.size() >= kMostKept) {
            closed = true;
            std::vector<quint32>().swap(table);
            kept.shrink_to_fit();
        }
    }

private:
    static quint32 hashBits(size_t hash)
    {
        return quint32(hash >> (8 * sizeof(size_t) - (32 - kNumberBits))) << kNumberBits;
    }

    // The hash of the kept text that the entry names.
    size_t hashOf(quint32 entry) const
    {
        const char* in = kept[(entry & kNumberMask) - 1];
        const size_t size = readLength(in) >> kKindBits;
        return qHashBits(in, size);
    }

    void grow()
    {
        std::vector<quint32> old = std::exchange(table, std::vector<quint32>(std::max<size_t>(64, 2 * table.size())));
        const size_t mask = table.size() - 1;
        for (const quint32 entry : old) {
            if (entry == 0)
                continue;
            size_t slot = hashOf(entry) & mask;
            while (table[slot] != 0)
                slot = (slot + 1) & mask;
            table[slot] = entry;
        }
    }

    // Where the table has the text numbered `number` - 1.
    size_t slotOf(size_t number) const
    {
        const size_t mask = table.size() - 1;
        size_t slot = hashOf(quint32(number)) & mask;
        while ((table[slot] & kNumberMask) != number)
            slot = (slot + 1) & mask;
        return slot;
    }

    // Empties the slot, and moves up the entries after it that could not be found past an empty slot.
    void erase(size_t slot)
    {
        const size_t mask = table.size() - 1;
        size_t hole = slot;
        for (size_t next = (slot + 1) & mask; table[next] != 0; next = (next + 1) & mask) {
            const size_t home = hashOf(table[next]) & mask;
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                table[hole] = table[next];
                hole = next;
            }
        }
        table[hole] = 0;
    }

    size_t m_free = 0;
    quint32 m_freeBits = 0;
};

// A list of a million rows holds a million of these.
static_assert(sizeof(ListRow) <= 8);

ListTexts::ListTexts() = default;
ListTexts::~ListTexts() = default;
ListTexts::ListTexts(ListTexts&&) noexcept = default;
ListTexts& ListTexts::operator=(ListTexts&&) noexcept = default;

ListTexts::Place ListTexts::add(const QStringList& texts, int reachedAtOnce)
{
    constexpr size_t kLongestLength = 10; // bytes for any leading number
    // The count, the text reached at once and how far it lies.
    size_t needed = 3 * kLongestLength;
    for (const QString& text : texts)
        needed += kLongestLength + 3 * size_t(text.size());
    char* out = room(needed);
    const Place place{quint32((m_blocks.size() - 1) << kOffsetBits | size_t(out - m_blocks.back().bytes.data()))};
    char* end = out + writeLength(out, size_t(texts.size()));
    // Where that text lies is known once the texts before it are written, in as many bytes as the longest it may be;
    // the first of them stands for none.
    const int reached = reachedAtOnce > 0 && reachedAtOnce < texts.size() ? reachedAtOnce : 0;
    char* distance = nullptr;
    size_t distanceBytes = 0;
    if (texts.size() >= 2) {
        end += writeLength(end, quint64(reached));
        distance = end;
        distanceBytes = reached == 0 ? 1 : lengthSize(needed);
        end += distanceBytes;
    }
    const char* const first = end;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (int column = 0; column < texts.size(); ++column) {
        if (distance && column == reached)
            writeLengthIn(distance, distanceBytes, quint64(end - first));
        end = write(end, column, texts[column], toUtf8);
    }
    m_blocks.back().used += size_t(end - out);
    return place;
}

// The UTF-8 form is encoded straight into the block, behind room for the longest length it may have, and moved up
// to its length once that is known.
char* ListTexts::write(char* out, int column, const QString& text, QStringEncoder& toUtf8)
{
    if (const auto whole = wholeNumber(text))
        return out + writeLength(out, *whole << kKindBits | kWhole);
    const size_t room = lengthSize(quint64(3 * text.size()) << kKindBits);
    char* end = toUtf8.appendToBuffer(out + room, text);
    if (toUtf8.hasError()) {
        end = encodeKeepingHalves(out + room, text);
        toUtf8.resetState();
    }
    const auto size = size_t(end - out - room);
    Column* kept = nullptr;
    if (column < kColumnsKept && text.size() <= kLongestKept) {
        if (column >= std::ssize(m_columns))
            m_columns.resize(size_t(column) + 1);
        kept = &m_columns[size_t(column)];
        if (kept->closed) {
            kept = nullptr;
        } else if (const qint64 number = kept->find(out + room, size, qHashBits(out + room, size)); number >= 0) {
            ++kept->repeats;
            return out + writeLength(out, quint64(number) << kKindBits | kKept);
        }
    }
    const size_t lengthBytes = lengthSize(quint64(size) << kKindBits);
    if (lengthBytes < room)
        std::memmove(out + lengthBytes, out + room, size);
    writeLength(out, quint64(size) << kKindBits | kStored);
    if (kept && kept->kept.size() < kMostKept) {
        kept->keep(out);
        kept->askWhetherWorthIt();
    }
    return out + lengthBytes + size;
}

const char* ListTexts::read(const char* in, int column, QString* text) const
{
    const quint64 lead = readLength(in);
    const quint64 value = lead >> kKindBits;
    switch (lead & ((1 << kKindBits) - 1)) {
    case kStored:
        if (text)
            *text = decode(in, size_t(value));
        return in + value;
    case kKept:
        if (text)
            read(m_columns[size_t(column)].kept[size_t(value)], column, text);
        return in;
    default:
        if (text)
            *text = QString::number(value);
        return in;
    }
}

void ListTexts::dropFrom(Place place)
{
    const size_t block = place.value >> kOffsetBits;
    const size_t offset = place.value & ((1u << kOffsetBits) - 1);
    if (block >= m_blocks.size())
        return;
    const std::less<const char*> before;
    const auto within = [&](const char* at, const Block& of) {
        return !before(at, of.bytes.data()) && before(at, of.bytes.data() + of.bytes.size());
    };
    const char* cut = m_blocks[block].bytes.data() + offset;
    const auto gone = [&](const char* at) {
        if (within(at, m_blocks[block]))
            return !before(at, cut);
        return std::any_of(m_blocks.begin() + qsizetype(block) + 1, m_blocks.end(),
                           [&](const Block& later) { return within(at, later); });
    };
    for (Column& column : m_columns)
        column.forgetLast(gone);
    // The blocks of half a million rows took the window 6 to 9 ms to give back to the system.
    auto freed = std::make_shared<std::vector<Block>>(std::make_move_iterator(m_blocks.begin() + qsizetype(block) + 1),
                                                      std::make_move_iterator(m_blocks.end()));
    m_blocks.erase(m_blocks.begin() + qsizetype(block) + 1, m_blocks.end());
    m_blocks.back().used = std::min(m_blocks.back().used, offset);
    if (freed->size() > 1)
        QThreadPool::globalInstance()->start([freed]() mutable { freed.reset(); });
}

char* ListTexts::room(size_t bytes)
{
    // A row starts where its place can say, and a block that holds one long row takes no other.
    if (m_blocks.empty() || m_blocks.back().bytes.size() - m_blocks.back().used < bytes ||
        m_blocks.back().used >= kLargestBlockSize) {
        if (m_blocks.size() == kBlocks)
            throw OutOfBoundsException("The list cannot hold more texts.");
        const size_t grown = m_blocks.empty() ? kFirstBlockSize : 2 * m_blocks.back().bytes.size();
        m_blocks.push_back({PageBuffer(std::max(bytes, std::min(grown, kLargestBlockSize))), 0});
    }
    return m_blocks.back().bytes.data() + m_blocks.back().used;
}

const char* ListTexts::begin(Place place) const
{
    return m_blocks[place.value >> kOffsetBits].bytes.data() + (place.value & ((1u << kOffsetBits) - 1));
}

int ListTexts::count(Place place) const
{
    if (m_blocks.empty())
        return 0;
    const char* in = begin(place);
    return int(readLength(in));
}

namespace {

// Past the text that starts at `in`, as read() does without a text, for the many rows whose ids are read at once. The
// lead of most texts is one byte.
const char* skipText(const char* in)
{
    const auto first = quint8(*in);
    const quint64 lead = first < 0x80 ? (++in, first) : readLength(in);
    return (lead & ((1 << kKindBits) - 1)) == kStored ? in + (lead >> kKindBits) : in;
}

// Past the count of a row's texts that `in` has been read from, and the text that it reaches at once and where, if it
// has more than one.
const char* firstText(const char* in, quint64 count)
{
    if (count >= 2) {
        readLength(in);
        readLength(in);
    }
    return in;
}

// Where the text numbered `index` of the row at `in` begins; null where the row has no text there.
const char* textOfRow(const char* in, qint64 index)
{
    const quint64 count = readLength(in);
    if (index < 0 || quint64(index) >= count)
        return nullptr;
    if (count < 2)
        return in;
    const quint64 reached = readLength(in);
    const quint64 distance = readLength(in);
    if (quint64(index) == reached)
        return in + distance;
    for (qint64 skipped = 0; skipped < index; ++skipped)
        in = skipText(in);
    return in;
}

} // namespace

std::optional<quint64> ListTexts::wholeNumberAt(Place place, int index) const
{
    const char* in = m_blocks.empty() ? nullptr : textOfRow(begin(place), index);
    if (!in)
        return std::nullopt;
    const quint64 lead = readLength(in);
    if ((lead & ((1 << kKindBits) - 1)) != kWhole)
        return std::nullopt;
    return lead >> kKindBits;
}

QString ListTexts::at(Place place, int index) const
{
    const char* in = m_blocks.empty() ? nullptr : textOfRow(begin(place), index);
    if (!in)
        return {};
    QString text;
    read(in, index, &text);
    return text;
}

ColumnTexts ListTexts::column(int index, std::vector<quint32> places) const
{
    ColumnTexts texts;
    texts.m_column = index;
    for (const Block& block : m_blocks)
        texts.m_blocks.push_back(block.bytes.data());
    if (index >= 0 && size_t(index) < m_columns.size())
        texts.m_kept = m_columns[size_t(index)].kept;
    texts.m_places = std::move(places);
    return texts;
}

QString ColumnTexts::at(qsizetype row) const
{
    const quint32 place = m_places[size_t(row)];
    const char* in = textOfRow(m_blocks[place >> kOffsetBits] + (place & ((1u << kOffsetBits) - 1)), m_column);
    if (!in)
        return {};
    quint64 lead = readLength(in);
    if ((lead & ((1 << kKindBits) - 1)) == kKept) {
        // Where the kept text was first stored.
        in = m_kept[size_t(lead >> kKindBits)];
        lead = readLength(in);
    }
    if ((lead & ((1 << kKindBits) - 1)) == kWhole)
        return QString::number(lead >> kKindBits);
    return decode(in, size_t(lead >> kKindBits));
}

ColumnTexts ListRows::columnTexts(int column) const
{
    std::vector<quint32> places;
    places.reserve(size_t(count()));
    for (const ListRow& row : m_rows)
        places.push_back(row.texts.value);
    return m_texts.column(column, std::move(places));
}

QStringList ListTexts::all(Place place) const
{
    QStringList texts;
    if (m_blocks.empty())
        return texts;
    const char* in = begin(place);
    const size_t count = readLength(in);
    in = firstText(in, count);
    texts.reserve(qsizetype(count));
    for (size_t index = 0; index < count; ++index)
        in = read(in, int(index), &texts.emplace_back());
    return texts;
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

static_assert(std::is_trivially_copyable_v<ListRow>);

void ListRowArray::reserve(size_t count)
{
    if ((m_first + count) * sizeof(ListRow) > m_bytes.size())
        m_bytes.resize((m_first + count) * sizeof(ListRow));
}

ListRow& ListRowArray::insert(size_t row)
{
    constexpr size_t kFirstCapacity = 16;
    if (m_first > 0 && row <= m_count / 2) {
        --m_first;
        std::memmove(rows(), rows() + 1, row * sizeof(ListRow));
    } else {
        if ((m_first + m_count + 1) * sizeof(ListRow) > m_bytes.size())
            reserve(std::max(kFirstCapacity, 2 * m_count));
        std::memmove(rows() + row + 1, rows() + row, (m_count - row) * sizeof(ListRow));
    }
    ++m_count;
    return *new (rows() + row) ListRow;
}

void ListRowArray::erase(size_t first, size_t number)
{
    const size_t after = m_count - first - number;
    if (first < after) {
        std::memmove(rows() + number, rows(), first * sizeof(ListRow));
        m_first += number;
    } else {
        std::memmove(rows() + first, rows() + first + number, after * sizeof(ListRow));
    }
    m_count -= number;
    if (m_count == 0)
        m_first = 0;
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

void ListRows::insert(int row, const QStringList& texts, int depth)
{
    checkIndex(row, count() + 1);
    if (row == count())
        shareAttributesOfLastRow();
    else
        changing();
    checkIndex(depth, std::numeric_limits<qint16>::max() + 1);
    m_textsInRowOrder = m_textsInRowOrder && row == count();
    ListRow& added = m_rows.insert(size_t(row));
    added.texts = m_texts.add(texts, m_reachedAtOnce);
    added.depth = qint16(depth);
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
    changing();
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
    changing();
    const bool plain = m_extrasArePlainValues;
    m_extrasArePlainValues = true;
    if (!plain)
        m_extras.clear();
    if (plain && count() >= kRowsFreedAside) {
        QThreadPool::globalInstance()->start(
            [rows = std::make_shared<ListRowArray>(std::move(m_rows)),
             texts = std::make_shared<ListTexts>(std::move(m_texts)),
             extras = std::make_shared<QHash<quint32, ListRowExtras>>(std::move(m_extras))]() mutable {
                rows.reset();
                texts.reset();
                extras.reset();
            });
    }
    m_extras = {};
    m_rows = ListRowArray();
    m_texts = ListTexts();
    m_textsInRowOrder = true;
    m_selectedCount = 0;
    m_selectionStart = 0;
}

void ListRows::reorder(const std::vector<int>& order)
{
    changing();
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

std::vector<qint64> ListRows::selectedWholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag,
                                                   PositiveBounds* bounds) const
{
    if (bounds)
        *bounds = {};
    if (m_selectedCount == 0)
        return {};
    const int first = firstSelected();
    const size_t parts = partsFor(size_t(m_selectedCount), kSelectedRowsReadInParts, kMostParts);
    const int length = (count() - first + int(parts) - 1) / int(parts);
    const auto stretchOf = [&](size_t part) {
        const int from = std::min(first + int(part) * length, count());
        return std::pair(m_rows.begin() + from, m_rows.begin() + std::min(from + length, count()));
    };
    // Each stretch writes its numbers into the one buffer, behind those of the stretches before it: a buffer of each
    // stretch, joined into one, had every number copied and its memory touched for the first time twice over. Where
    // every row from the first selected one is selected, as after a Select All or a Shift+End, a stretch's numbers
    // are its rows, and nothing is counted.
    const auto numbersOf = size_t(m_selectedCount);
    const bool allFromFirst = m_selectedCount == count() - first;
    std::vector<size_t> before(parts + 1);
    for (size_t part = 0; part < parts; ++part)
        before[part + 1] = size_t(stretchOf(part).second - stretchOf(part).first);
    std::vector<qint64> numbers;
    numbers.reserve(numbersOf);
    preferLargePages(numbers.data(), numbersOf * sizeof(qint64));
    if (parts > 1) {
        // The buffer's memory is new to the program more often than not, and the zeros that it is first set to below
        // had this thread take every fault of its megabytes, 12 to 15 ms at a million: the parts take them here.
        const size_t bytesOfPart = (numbersOf * sizeof(qint64) + parts - 1) / parts;
        runInParts(parts, [&](size_t part) {
            const size_t firstByte = std::min(part * bytesOfPart, numbersOf * sizeof(qint64));
            populatePages(reinterpret_cast<char*>(numbers.data()) + firstByte,
                          std::min(bytesOfPart, numbersOf * sizeof(qint64) - firstByte));
            if (!allFromFirst) {
                const auto [from, to] = stretchOf(part);
                before[part + 1] = size_t(std::count_if(from, to, [](const ListRow& row) { return row.selected; }));
            }
        });
    }
    std::partial_sum(before.begin(), before.end(), before.begin());
    numbers.resize(numbersOf);
    // Where a row with a tag of its own stands among the numbers, which hold its row until its tag is read on this
    // thread alone.
    std::vector<std::vector<size_t>> withTag(parts);
    // The bounds are learnt here, where every number passes anyway: a pass of their own over a million took the
    // window milliseconds more.
    std::vector<PositiveBounds> boundsOf(bounds ? parts : 0);
    runInParts(parts, [&](size_t part) {
        const auto [from, to] = stretchOf(part);
        size_t place = before[part];
        // Where the numbers of this stretch end: the rows after its last selected one are not gone through, as the
        // million after a click on one near the top of a long list were.
        const size_t end = parts == 1 ? numbersOf : before[part + 1];
        PositiveBounds found;
        for (const ListRow* each = from; each != to && place < end; ++each) {
            if (!each->selected)
                continue;
            if (each->hasExtras && extrasOf(*each)->tag.isValid()) {
                withTag[part].push_back(place);
                numbers[place++] = qint64(each - m_rows.begin());
            } else {
                numbers[place] = qint64(m_texts.wholeNumberAt(each->texts, column).value_or(0));
                found.add(numbers[place++]);
            }
        }
        if (bounds)
            boundsOf[part] = found;
    });
    for (const std::vector<size_t>& places : withTag)
        for (const size_t place : places) {
            numbers[place] = ofRowWithTag(int(numbers[place]));
            if (bounds)
                bounds->add(numbers[place]);
        }
    for (const PositiveBounds& found : boundsOf)
        bounds->add(found);
    return numbers;
}

void ListRows::wholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag, char* out) const
{
    const size_t parts = partsFor(size_t(count()), kSelectedRowsReadInParts, kMostParts);
    const int length = (count() + int(parts) - 1) / int(parts);
    const auto write = [out](size_t place, qint64 number) {
        std::memcpy(out + place * sizeof number, &number, sizeof number);
    };
    // A row with a tag of its own has its number read on this thread alone.
    std::vector<std::vector<int>> withTag(parts);
    runInParts(parts, [&](size_t part) {
        const int from = std::min(int(part) * length, count());
        const int to = std::min(from + length, count());
        for (int row = from; row < to; ++row) {
            const ListRow& each = m_rows[row];
            if (each.hasExtras && extrasOf(each)->tag.isValid())
                withTag[part].push_back(row);
            else
                write(size_t(row), qint64(m_texts.wholeNumberAt(each.texts, column).value_or(0)));
        }
    });
    for (const std::vector<int>& rows : withTag)
        for (const int row : rows)
            write(size_t(row), ofRowWithTag(row));
}

void ListRows::tellTexts(int column, bool onlySelected, const std::function<QString(int row)>& ofOtherRow,
                         TextsInParts& into) const
{
    const int told = onlySelected ? m_selectedCount : count();
    if (told == 0)
        return;
    const int first = onlySelected ? firstSelected() : 0;
    const size_t parts = partsFor(size_t(told), kSelectedTextsReadInParts, kMostParts);
    const int length = (count() - first + int(parts) - 1) / int(parts);
    const auto stretch = [&](size_t part) {
        const int from = std::min(first + int(part) * length, count());
        return std::pair(from, std::min(from + length, count()));
    };
    // Where each stretch's texts begin, so that each hands its own over in their places. Where every row from the first
    // told is told, as every row is, or every selected one after a Select All, a stretch's texts are its rows, and
    // nothing is counted; nor where one stretch has them all.
    const bool allFromFirst = told == count() - first;
    std::vector<size_t> starts(parts + 1, 0);
    if (parts == 1)
        starts[1] = size_t(told);
    else if (allFromFirst)
        for (size_t part = 0; part < parts; ++part)
            starts[part + 1] = size_t(stretch(part).second - stretch(part).first);
    else
        runInParts(parts, [&](size_t part) {
            const auto [from, to] = stretch(part);
            starts[part + 1] = size_t(std::count_if(m_rows.begin() + from, m_rows.begin() + to,
                                                    [](const ListRow& row) { return row.selected; }));
        });
    into.begin(std::span(starts).subspan(1));
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    // The places whose text is asked of `ofOtherRow`, with their rows: a tag of a row's own is read on this thread.
    std::vector<std::vector<std::pair<size_t, int>>> others(parts);
    runInParts(parts, [&](size_t part) {
        const auto [from, to] = stretch(part);
        size_t place = starts[part];
        // The rows after the stretch's last one told are not gone through: after a click on a row near the top of a
        // list of a million, the window went through every row after it twice, 0.8 ms.
        for (int row = from; row < to && place < starts[part + 1]; ++row) {
            const ListRow& each = m_rows[row];
            if (!allFromFirst && !each.selected)
                continue;
            const bool ownTag = each.hasExtras && extrasOf(each)->tag.isValid();
            // An id is mostly a whole number, which the row keeps as its value: it is handed over as that, with no
            // text made of it here.
            if (const auto whole = ownTag ? std::nullopt : m_texts.wholeNumberAt(each.texts, column)) {
                into.putNumber(part, place++, *whole);
                continue;
            }
            QString text = ownTag ? QString() : m_texts.at(each.texts, column);
            if (text.isEmpty())
                others[part].emplace_back(place, row);
            else
                into.put(part, place, std::move(text));
            ++place;
        }
    });
    for (size_t part = 0; part < parts; ++part)
        for (const auto& [place, row] : others[part])
            into.put(part, place, ofOtherRow(row));
}

bool ListRows::setSelected(int row, bool selected)
{
    ListRow& changed = (*this)[row];
    if (changed.selected == selected)
        return false;
    changed.selected = selected;
    if (selected)
        m_selectionStart = m_selectedCount == 0 ? row : std::min(m_selectionStart, row);
    m_selectedCount += selected ? 1 : -1;
    return true;
}

bool ListRows::selectOnly(std::vector<int> rows)
{
    for (int row : rows)
        checkIndex(row, count());
    // Select All gives every row in order.
    if (!std::ranges::is_sorted(rows))
        std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // As many rows, all of them selected, are the selection as it was. Listing that only to compare it, and setting
    // each row through the checks of a single one, took a Select All of a million longer than all the rest of it.
    if (std::ssize(rows) == m_selectedCount &&
        std::ranges::all_of(rows, [this](int row) { return m_rows[row].selected; }))
        return false;
    selectNone();
    for (int row : rows)
        m_rows[row].selected = true;
    m_selectedCount = int(rows.size());
    m_selectionStart = rows.empty() ? 0 : rows.front();
    return true;
}

bool ListRows::selectOnly(int first, int last)
{
    if (first > last)
        std::swap(first, last);
    checkIndex(first, count());
    checkIndex(last, count());
    if (last - first + 1 == m_selectedCount && firstSelected() == first &&
        std::all_of(&m_rows[first], &m_rows[last] + 1, [](const ListRow& row) { return row.selected; }))
        return false;
    selectNone();
    for (ListRow* row = &m_rows[first]; row != &m_rows[last] + 1; ++row)
        row->selected = true;
    m_selectedCount = last - first + 1;
    m_selectionStart = first;
    return true;
}

void ListRows::selectNone()
{
    for (int row = firstSelected(); m_selectedCount > 0; ++row) {
        ListRow& each = m_rows[row];
        if (each.selected) {
            each.selected = false;
            --m_selectedCount;
        }
    }
    m_selectionStart = 0;
}
