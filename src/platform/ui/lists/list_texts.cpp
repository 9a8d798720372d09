// The texts of a list's rows as they lie in their blocks: written, read, kept once for a column, and dropped from the
// end (ListTexts in list_rows.h).
#include "platform/base/page_buffer.h"
#include "platform/base/thread.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/row_texts.h"

#include <QByteArrayView>
#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Blocks grow up to a size that has pages of its own.
constexpr size_t kFirstBlockSize = 4096;
constexpr size_t kLargestBlockSize = 4 * 1024 * 1024;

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

// With `longest`, the bytes of the first `longest` characters and one more, which lie within four bytes a character,
// cut before a character's first byte.
QString decode(const char* in, size_t length, qsizetype longest = -1)
{
    if (longest >= 0 && length > size_t(longest + 1) * 4) {
        length = size_t(longest + 1) * 4;
        while (length > 0 && (quint8(in[length]) & 0xC0) == 0x80)
            --length;
    }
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

namespace {

// What a text's leading number says in its lowest two bits; the rest is the length, the kept text's number or the
// value.
// A text of a block written apart (TextsBlock) that an earlier row of the block holds is named by how far back the
// leading number of that text lies from its own.
enum Kind : quint64 { kStored = 0, kKept = 1, kWhole = 2, kEarlier = 3 };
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
// Texts of more bytes are stored whole, without looking for them.
constexpr size_t kLongestKept = 256;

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

// The value of a text of 1 to 18 digits without a leading zero, which reads back as the same text: a QString, or
// UTF-8 bytes.
char16_t unitOf(QChar unit)
{
    return unit.unicode();
}
char16_t unitOf(char byte)
{
    return quint8(byte);
}

template <class Text>
std::optional<quint64> wholeNumber(const Text& text)
{
    const auto size = qsizetype(text.size());
    if (size == 0 || size > 18 || (size > 1 && unitOf(text[0]) == u'0'))
        return std::nullopt;
    quint64 value = 0;
    for (const auto each : text) {
        const char16_t digit = unitOf(each);
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = 10 * value + quint64(digit - u'0');
    }
    return value;
}

// Whether the bytes are UTF-8, which a text reads back from exactly; most are ASCII alone.
bool isUtf8(std::string_view bytes)
{
    constexpr quint64 kHighBits = 0x8080808080808080u;
    size_t at = 0;
    for (quint64 word; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word & kHighBits)
            return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
    }
    for (; at < bytes.size(); ++at)
        if (quint8(bytes[at]) >= 0x80)
            return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
    return true;
}

} // namespace

// The texts of one column that are kept once: where each lies, and a table of them by their hash, in which 0 is
// empty and n is the text numbered n - 1, with the high bits of the text's hash above it: a text whose bits differ is
// passed over without reading it, which lies anywhere in the blocks. The low bits of each kept text's hash, which
// place it in the table, are kept beside it: the table grows, and forgets the texts of rows cut from the end, without
// reading and hashing those texts again, which took about a sixth of the time that the rows of a search took to
// be added.
struct ListTexts::Column {
    static constexpr int kNumberBits = 20;
    static constexpr quint32 kNumberMask = (quint32(1) << kNumberBits) - 1;
    static_assert(kMostKept < kNumberMask);

    std::vector<const char*> kept;
    std::vector<quint32> hashes;
    std::vector<quint32> table;
    size_t repeats = 0;
    bool closed = false;

    // The number of the text, or -1 after making room for it in the table. The text of the row before is asked
    // first: rows that come in the list's order repeat their first column's text row after row, and that text lies in
    // memory just read, where the table and the kept texts that it names lie anywhere.
    qint64 find(const char* bytes, size_t size)
    {
        if (m_last >= 0 && m_lastSize == size && std::memcmp(m_lastBytes, bytes, size) == 0)
            return m_last;
        const qint64 number = find(bytes, size, qHashBits(bytes, size));
        if (number >= 0)
            remember(number);
        return number;
    }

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
                m_freeHash = quint32(hash);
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
        hashes.push_back(m_freeHash);
        table[m_free] = m_freeBits | quint32(kept.size());
        remember(qint64(kept.size()) - 1);
    }

    // Forgets the texts kept last for as long as `gone` says they lie where texts went, which the rows that named them
    // went with.
    template <class Gone>
    void forgetLast(const Gone& gone)
    {
        while (!kept.empty() && gone(kept.back())) {
            if (!table.empty()) {
                erase(slotOf(kept.size()));
                hashes.pop_back();
            }
            kept.pop_back();
        }
        if (m_last >= qint64(kept.size()))
            m_last = -1;
    }

    // No text kept; a table of up to `mostKept` texts keeps its memory.
    void empty(size_t mostKept)
    {
        if (table.size() > 2 * mostKept) {
            *this = Column();
            return;
        }
        kept.clear();
        hashes.clear();
        std::fill(table.begin(), table.end(), 0);
        repeats = 0;
        closed = false;
        m_last = -1;
    }

    // A column whose texts seldom came again gives up its table, and keeps its texts for the rows that name them.
    void askWhetherWorthIt()
    {
        if (kept.size() < kKeptBeforeAsking || (kept.size() & (kept.size() - 1)) != 0)
            return;
        if (2 * repeats < kept.size() || kept.size() >= kMostKept) {
            closed = true;
            m_last = -1;
            std::vector<quint32>().swap(table);
            std::vector<quint32>().swap(hashes);
            kept.shrink_to_fit();
        }
    }

private:
    static quint32 hashBits(size_t hash)
    {
        return quint32(hash >> (8 * sizeof(size_t) - (32 - kNumberBits))) << kNumberBits;
    }

    // The low bits of the hash of the kept text that the entry names.
    size_t hashOf(quint32 entry) const { return hashes[(entry & kNumberMask) - 1]; }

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

    // Where the kept text numbered `number` has its bytes, for the next find().
    void remember(qint64 number)
    {
        const char* in = kept[size_t(number)];
        m_lastSize = size_t(readLength(in) >> kKindBits);
        m_lastBytes = in;
        m_last = number;
    }

    size_t m_free = 0;
    quint32 m_freeBits = 0;
    quint32 m_freeHash = 0;
    qint64 m_last = -1;
    const char* m_lastBytes = nullptr;
    size_t m_lastSize = 0;
};

ListTexts::ListTexts() = default;
ListTexts::~ListTexts() = default;
ListTexts::ListTexts(ListTexts&&) noexcept = default;
ListTexts& ListTexts::operator=(ListTexts&&) noexcept = default;

ListTexts::Place ListTexts::add(const QStringList& texts, int reachedAtOnce)
{
    return add(RowTexts(texts), reachedAtOnce);
}

namespace {

constexpr size_t kLongestLength = 10; // bytes for any leading number

// The bytes that the row's texts may take at most. Bytes that are not UTF-8 may take three for each once they are
// read as a text.
size_t roomFor(const RowTexts& texts)
{
    // The count, the text reached at once and how far it lies.
    size_t needed = 3 * kLongestLength;
    for (qsizetype column = 0; column < texts.size(); ++column) {
        const auto bytes = texts.utf8(column);
        needed += kLongestLength + 3 * (bytes ? bytes->size() : size_t(texts.text(column).size()));
    }
    return needed;
}

// The UTF-8 form is encoded straight into the block, behind room for the longest length it may have, and `store`
// moves it up to its length once that is known, or names a text kept already in its place.
template <class Store>
char* writeText(char* out, int column, const QString& text, std::optional<QStringEncoder>& encoder, const Store& store)
{
    if (const auto whole = wholeNumber(text))
        return out + writeLength(out, *whole << kKindBits | kWhole);
    // Most rows of a database give bytes alone, and need none.
    if (!encoder)
        encoder.emplace(QStringEncoder::Utf8);
    QStringEncoder& toUtf8 = *encoder;
    const size_t room = lengthSize(quint64(3 * text.size()) << kKindBits);
    char* end = toUtf8.appendToBuffer(out + room, text);
    if (toUtf8.hasError()) {
        end = encodeKeepingHalves(out + room, text);
        toUtf8.resetState();
    }
    return store(out, column, out + room, size_t(end - out - room));
}

// Bytes of UTF-8 are the text's stored form already. Any others are stored as the text that they read as, which is
// what the cell then shows, and whose form can differ from them.
template <class Store>
char* writeText(char* out, int column, std::string_view utf8, std::optional<QStringEncoder>& toUtf8, const Store& store)
{
    if (!isUtf8(utf8))
        return writeText(out, column, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), toUtf8, store);
    if (const auto whole = wholeNumber(utf8))
        return out + writeLength(out, *whole << kKindBits | kWhole);
    return store(out, column, utf8.data(), utf8.size());
}

// Writes the row at `out`, which has roomFor() it, and answers where it ends. `store(out, column, bytes, size)` writes
// a text of `size` bytes at `bytes`, which lie at or after `out`, or elsewhere, and answers where it ends.
template <class Store>
char* writeRow(char* out, const RowTexts& texts, int reachedAtOnce, size_t needed, const Store& store)
{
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
    std::optional<QStringEncoder> toUtf8;
    for (int column = 0; column < texts.size(); ++column) {
        if (distance && column == reached)
            writeLengthIn(distance, distanceBytes, quint64(end - first));
        const auto bytes = texts.utf8(column);
        end = bytes ? writeText(end, column, *bytes, toUtf8, store)
                    : writeText(end, column, texts.text(column), toUtf8, store);
    }
    return end;
}

// Writes the text's length and moves its bytes behind it, where they are not there already.
char* storeWhole(char* out, const char* bytes, size_t size)
{
    const size_t lengthBytes = lengthSize(quint64(size) << kKindBits);
    if (bytes != out + lengthBytes)
        std::memmove(out + lengthBytes, bytes, size);
    writeLength(out, quint64(size) << kKindBits | kStored);
    return out + lengthBytes + size;
}

} // namespace

ListTexts::Place ListTexts::add(const RowTexts& texts, int reachedAtOnce)
{
    const size_t needed = roomFor(texts);
    char* out = room(needed);
    const Place place{quint32((m_blocks.size() - 1) << kOffsetBits | size_t(out - m_blocks.back().bytes.data()))};
    const char* end =
        writeRow(out, texts, reachedAtOnce, needed, [this](char* at, int column, const char* bytes, size_t size) {
            return store(at, column, bytes, size);
        });
    m_blocks.back().used += size_t(end - out);
    return place;
}

ListTexts::Place ListTexts::take(TextsBlock& block)
{
    if (m_blocks.size() == kBlocks || block.m_taken)
        throw OutOfBoundsException("The list cannot hold more texts.");
    const Place place{quint32(m_blocks.size() << kOffsetBits)};
    m_blocks.push_back({std::move(block.m_bytes), block.m_used});
    block.m_used = 0;
    block.m_taken = true;
    return place;
}

// Blocks taken whole are smaller than those that rows added one by one fill: a sixteenth of the blocks stays for
// those, so that a list that takes blocks until no more fit still takes its other rows.
bool ListTexts::takes(size_t blocks) const
{
    return m_blocks.size() + blocks + kBlocks / 16 <= kBlocks;
}

// The bytes are moved or copied to their place only where they are not kept already, which most of a column that
// repeats its texts are.
char* ListTexts::store(char* out, int column, const char* bytes, size_t size)
{
    Column* kept = nullptr;
    if (column < kColumnsKept && size <= kLongestKept) {
        if (column >= std::ssize(m_columns))
            m_columns.resize(size_t(column) + 1);
        kept = &m_columns[size_t(column)];
        if (kept->closed) {
            kept = nullptr;
        } else if (const qint64 number = kept->find(bytes, size); number >= 0) {
            ++kept->repeats;
            return out + writeLength(out, quint64(number) << kKindBits | kKept);
        }
    }
    char* const end = storeWhole(out, bytes, size);
    if (kept && kept->kept.size() < kMostKept) {
        kept->keep(out);
        kept->askWhetherWorthIt();
    }
    return end;
}

const char* ListTexts::read(const char* in, int column, QString* text, qsizetype longest) const
{
    const char* const at = in;
    const quint64 lead = readLength(in);
    const quint64 value = lead >> kKindBits;
    switch (lead & ((1 << kKindBits) - 1)) {
    case kStored:
        if (text)
            *text = decode(in, size_t(value), longest);
        return in + value;
    case kKept:
        if (text)
            read(m_columns[size_t(column)].kept[size_t(value)], column, text, longest);
        return in;
    case kEarlier:
        if (text)
            read(at - value, column, text, longest);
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
        runAside([freed]() mutable { freed.reset(); });
}

// A list filled anew, as at each search, took as long to allocate the blocks and the columns' tables as to write the
// texts into them where they were, of a few hundred rows. What a list of many rows took goes: memory that it no
// longer needs.
void ListTexts::clear()
{
    constexpr size_t kLargestBlockKept = PageBuffer::kMappedFrom;
    if (!m_blocks.empty() && m_blocks.back().bytes.size() <= kLargestBlockKept) {
        Block last = std::move(m_blocks.back());
        last.used = 0;
        m_blocks.clear();
        m_blocks.push_back(std::move(last));
    } else {
        m_blocks.clear();
    }
    for (Column& column : m_columns)
        column.empty(kKeptBeforeAsking);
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

namespace {

std::optional<bool> bytesBeginWith(const char* in, size_t length, QLatin1StringView lowered)
{
    const auto first = length > 0 ? quint8(in[0]) : 0;
    // A blank is trimmed away, as the list's typing reads the text (QChar::isSpace of ASCII).
    if (first == 0 || first >= 0x80 || first == ' ' || (first >= '\t' && first <= '\r'))
        return std::nullopt;
    for (qsizetype index = 0; index < lowered.size(); ++index) {
        if (size_t(index) >= length)
            return false;
        const auto byte = quint8(in[index]);
        if (byte >= 0x80)
            return std::nullopt;
        if (char(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte) != lowered[index])
            return false;
    }
    return true;
}

} // namespace

std::optional<bool> ListTexts::beginsWithAscii(Place place, int index, QLatin1StringView lowered) const
{
    const char* in = m_blocks.empty() ? nullptr : textOfRow(begin(place), index);
    if (!in)
        return std::nullopt;
    const char* const at = in;
    quint64 lead = readLength(in);
    if ((lead & ((1 << kKindBits) - 1)) == kKept) {
        in = m_columns[size_t(index)].kept[size_t(lead >> kKindBits)];
        lead = readLength(in);
    } else if ((lead & ((1 << kKindBits) - 1)) == kEarlier) {
        in = at - (lead >> kKindBits);
        lead = readLength(in);
    }
    if ((lead & ((1 << kKindBits) - 1)) == kWhole) {
        char digits[24];
        const int written =
            std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(lead >> kKindBits));
        return bytesBeginWith(digits, size_t(written), lowered);
    }
    return bytesBeginWith(in, size_t(lead >> kKindBits), lowered);
}

QString ListTexts::at(Place place, int index, qsizetype longest) const
{
    const char* in = m_blocks.empty() ? nullptr : textOfRow(begin(place), index);
    if (!in)
        return {};
    QString text;
    read(in, index, &text, longest);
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
    const char* const at = in;
    quint64 lead = readLength(in);
    if ((lead & ((1 << kKindBits) - 1)) == kKept) {
        // Where the kept text was first stored.
        in = m_kept[size_t(lead >> kKindBits)];
        lead = readLength(in);
    } else if ((lead & ((1 << kKindBits) - 1)) == kEarlier) {
        in = at - (lead >> kKindBits);
        lead = readLength(in);
    }
    if ((lead & ((1 << kKindBits) - 1)) == kWhole)
        return QString::number(lead >> kKindBits);
    return decode(in, size_t(lead >> kKindBits));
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

// The texts of a column that the block holds, by their hash: in the table, 0 is empty and n the text numbered n - 1,
// whose leading number lies at `leads[n - 1]` in the block. The text of the row before is asked first, as the list's
// own columns do. A column whose texts seldom come again stops looking for them.
struct TextsBlock::Column {
    static constexpr size_t kAskedAfter = 256;

    std::vector<quint32> leads;
    std::vector<quint32> table;
    size_t repeats = 0;
    bool closed = false;
    qint64 last = -1;

    // The number of the text, or -1 after leaving `free` the slot for it.
    qint64 find(const char* block, const char* bytes, size_t size, size_t& free)
    {
        if (last >= 0 && sameAs(block, size_t(last), bytes, size))
            return last;
        if (2 * (leads.size() + 1) > table.size())
            grow(block);
        const size_t mask = table.size() - 1;
        for (size_t slot = qHashBits(bytes, size) & mask;; slot = (slot + 1) & mask) {
            if (table[slot] == 0) {
                free = slot;
                return -1;
            }
            if (sameAs(block, table[slot] - 1, bytes, size))
                return last = table[slot] - 1;
        }
    }

    void keep(size_t free, size_t lead)
    {
        leads.push_back(quint32(lead));
        table[free] = quint32(leads.size());
        last = qint64(leads.size()) - 1;
        if (leads.size() == kAskedAfter && 2 * repeats < leads.size()) {
            closed = true;
            std::vector<quint32>().swap(table);
            std::vector<quint32>().swap(leads);
        }
    }

private:
    bool sameAs(const char* block, size_t number, const char* bytes, size_t size) const
    {
        const char* in = block + leads[number];
        return readLength(in) >> kKindBits == size && std::memcmp(in, bytes, size) == 0;
    }

    void grow(const char* block)
    {
        // As many as a column that is asked whether it is worth it holds, at first.
        std::vector<quint32> old =
            std::exchange(table, std::vector<quint32>(std::max<size_t>(4 * kAskedAfter, 2 * table.size())));
        const size_t mask = table.size() - 1;
        for (const quint32 entry : old) {
            if (entry == 0)
                continue;
            const char* in = block + leads[entry - 1];
            const size_t size = size_t(readLength(in) >> kKindBits);
            size_t slot = qHashBits(in, size) & mask;
            while (table[slot] != 0)
                slot = (slot + 1) & mask;
            table[slot] = entry;
        }
    }
};

TextsBlock::TextsBlock(int reachedAtOnce) : m_reachedAtOnce(reachedAtOnce)
{
    static std::atomic<quint64> made = 0;
    m_serial = ++made;
}
TextsBlock::~TextsBlock() = default;
TextsBlock::TextsBlock(TextsBlock&&) noexcept = default;
TextsBlock& TextsBlock::operator=(TextsBlock&&) noexcept = default;

char* TextsBlock::room(size_t bytes)
{
    if (m_bytes.size() - m_used < bytes) {
        if (m_used + bytes > kLargestBlockSize)
            throw OutOfBoundsException("A block of a list's texts cannot hold more of them.");
        m_bytes.resize(
            std::min(kLargestBlockSize, std::max(m_used + bytes, std::max(kFirstBlockSize, 2 * m_bytes.size()))));
    }
    return m_bytes.data() + m_used;
}

void TextsBlock::finish()
{
    std::vector<Column>().swap(m_columns);
}

void TextsBlock::add(const RowTexts& texts)
{
    const size_t needed = roomFor(texts);
    char* out = room(needed);
    const char* block = m_bytes.data();
    const char* end =
        writeRow(out, texts, m_reachedAtOnce, needed, [&](char* at, int column, const char* bytes, size_t size) {
            if (column >= kColumnsKept || size > kLongestKept)
                return storeWhole(at, bytes, size);
            if (column >= std::ssize(m_columns))
                m_columns.resize(size_t(column) + 1);
            Column& kept = m_columns[size_t(column)];
            if (kept.closed)
                return storeWhole(at, bytes, size);
            size_t free = 0;
            if (const qint64 number = kept.find(block, bytes, size, free); number >= 0) {
                ++kept.repeats;
                const auto back = quint64(at - block) - kept.leads[size_t(number)];
                return at + writeLength(at, back << kKindBits | kEarlier);
            }
            char* const stored = storeWhole(at, bytes, size);
            kept.keep(free, size_t(at - block));
            return stored;
        });
    m_rows.push_back(quint32(out - block));
    m_used += size_t(end - out);
}
