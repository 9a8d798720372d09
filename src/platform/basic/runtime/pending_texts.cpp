// The texts that a host function hands over for an array of String: for a few, a cell made for each as it comes; for
// many, kept as they came until the script reaches them (Heap::tellTexts, pendingElement, settle).
#include "platform/base/page_buffer.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/thread.h"
#include "platform/basic/runtime/heap.h"
#include "platform/basic/runtime/text_cells.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace basic {
namespace {

/// The cells of the texts that a host function hands over in parts (Heap::tellTexts), each made where its text is.
class TextCellsInParts final : public TextsInParts {
public:
    TextCellsInParts(Heap& heap, Array& array) : m_heap(heap), m_array(array) {}

    void begin(std::span<const size_t> textsOfPart) override
    {
        if (!m_parts.empty())
            throw OutOfBoundsException("The texts were told twice.");
        const qint64 last = std::accumulate(textsOfPart.begin(), textsOfPart.end(), qint64(0)) - 1;
        m_heap.resize(m_array, {&last, 1});
        m_parts.reserve(textsOfPart.size());
        for (const size_t count : textsOfPart)
            m_parts.emplace_back(count);
    }

    void put(size_t part, size_t place, QString text) override
    {
        Word& item = emptyAt(place);
        item = Word::of(static_cast<Cell*>(at(m_parts, qint64(part)).chain.add(std::move(text), &m_heap)));
    }

    void putNumber(size_t part, size_t place, quint64 number) override
    {
        Word& item = emptyAt(place);
        item = Word::of(static_cast<Cell*>(at(m_parts, qint64(part)).chain.addNumber(number, &m_heap)));
    }

    /// The chains to join to the heap, with what their cells cost.
    qint64 end(Chains& chains)
    {
        qint64 bytes = 0;
        for (Part& part : m_parts) {
            part.chain.close();
            chains.emplace_back(part.chain.first, part.chain.last);
            bytes += part.chain.bytes;
        }
        return bytes;
    }

private:
    Word& emptyAt(size_t place)
    {
        Word& item = at(m_array.items, qint64(place));
        if (item.cell())
            throw OutOfBoundsException("A text came twice.");
        return item;
    }

    /// A line of the processor's cache each, as the parts write theirs at once.
    struct alignas(64) Part {
        explicit Part(size_t count) : chain(count) {}
        TextChain chain;
    };

    Heap& m_heap;
    Array& m_array;
    std::vector<Part> m_parts;
};

/// The texts that a host function hands over in parts, kept as they come, each place marked as its text comes, so that
/// one that comes twice is refused as where each is made into a cell at once.
class PendingTextsInParts final : public TextsInParts {
public:
    explicit PendingTextsInParts(size_t count)
        : m_texts(std::make_unique<PendingTexts>(count)), m_marks(new std::atomic<quint64>[count / 64 + 1]())
    {}

    void begin(std::span<const size_t> textsOfPart) override
    {
        if (!m_parts.empty())
            throw OutOfBoundsException("The texts were told twice.");
        m_parts.reserve(textsOfPart.size());
        for (const size_t count : textsOfPart)
            m_parts.emplace_back(count);
    }

    void put(size_t part, size_t place, QString text) override
    {
        Part& into = take(part, place);
        m_texts->numbers[place] = PendingTexts::kText;
        into.bytes += text.size() * qint64(sizeof(QChar)) + kCellOverhead;
        into.texts.emplace_back(place, std::move(text));
    }

    void putNumber(size_t part, size_t place, quint64 number) override
    {
        if (number == PendingTexts::kText) {
            put(part, place, QString::number(number));
            return;
        }
        take(part, place).bytes += PendingTexts::digitsOf(number) * qint64(sizeof(QChar)) + kCellOverhead;
        m_texts->numbers[place] = number;
    }

    /// The texts, once every part has come, with what their cells would cost; a place that none came to is empty.
    std::unique_ptr<PendingTexts> end()
    {
        size_t came = 0;
        for (Part& part : m_parts) {
            came += part.came;
            m_texts->unmadeBytes += part.bytes;
            for (auto& [place, text] : part.texts)
                m_texts->texts.emplace(place, std::move(text));
        }
        for (size_t place = 0; came < m_texts->count && place < m_texts->count; ++place)
            if (!(m_marks[place / 64].load(std::memory_order_relaxed) & (quint64(1) << (place % 64))))
                m_texts->numbers[place] = PendingTexts::kText;
        return std::move(m_texts);
    }

private:
    struct alignas(64) Part {
        explicit Part(size_t told) : told(told) {}
        size_t told;
        size_t came = 0;
        qint64 bytes = 0;
        std::vector<std::pair<size_t, QString>> texts;
    };

    Part& take(size_t part, size_t place)
    {
        checkIndex(qint64(place), qint64(m_texts->count));
        const quint64 mark = quint64(1) << (place % 64);
        if (m_marks[place / 64].fetch_or(mark, std::memory_order_relaxed) & mark)
            throw OutOfBoundsException("A text came twice.");
        Part& into = at(m_parts, qint64(part));
        if (into.came == into.told)
            throw OutOfBoundsException("More texts came than were told.");
        ++into.came;
        return into;
    }

    std::unique_ptr<PendingTexts> m_texts;
    std::unique_ptr<std::atomic<quint64>[]> m_marks;
    std::vector<Part> m_parts;
};

/// Hands the texts to the cells made as they come for a few, and to those kept as they come for many.
class TextsTold final : public TextsInParts {
public:
    TextsTold(Heap& heap, Array& array) : m_heap(heap), m_array(array) {}

    void begin(std::span<const size_t> textsOfPart) override
    {
        if (!m_cells && !m_pending) {
            const size_t count = std::accumulate(textsOfPart.begin(), textsOfPart.end(), size_t(0));
            if (count < kManyTexts) {
                m_cells.emplace(m_heap, m_array);
            } else {
                // The places are counted as the array's own would be.
                m_heap.charge(m_array, qint64(count), sizeof(Word));
                m_pending.emplace(count);
            }
        }
        taker().begin(textsOfPart);
    }

    void put(size_t part, size_t place, QString text) override { taker().put(part, place, std::move(text)); }
    void putNumber(size_t part, size_t place, quint64 number) override { taker().putNumber(part, place, number); }

    std::optional<TextCellsInParts> m_cells;
    std::optional<PendingTextsInParts> m_pending;

private:
    TextsInParts& taker()
    {
        if (m_pending)
            return *m_pending;
        if (m_cells)
            return *m_cells;
        throw OutOfBoundsException("A text came before the texts were told.");
    }

    Heap& m_heap;
    Array& m_array;
};

/// Of an array's pending texts, this many may get a cell of their own, as the script reaches them, before the rest
/// are made together.
size_t cellsMadeOneByOne(size_t count)
{
    return std::min<size_t>(4'096, count / 16);
}

} // namespace

void Heap::tellTexts(Array& array, const std::function<void(TextsInParts&)>& tell)
{
    TextsTold told(*this, array);
    Chains chains;
    qint64 bytes = 0;
    try {
        tell(told);
        if (told.m_pending) {
            std::unique_ptr<PendingTexts> texts = told.m_pending->end();
            ensureRoom(texts->unmadeBytes);
            m_bytesLeft -= texts->unmadeBytes;
            array.pendingCount = qint64(texts->count);
            array.pending = std::move(texts);
            return;
        }
        if (told.m_cells) {
            bytes = told.m_cells->end(chains);
            ensureRoom(bytes);
        }
    } catch (...) {
        if (told.m_cells) {
            chains.clear();
            told.m_cells->end(chains);
            std::ranges::fill(array.items, Word());
            for (const auto& [first, last] : chains)
                for (Cell* cell = first; cell;)
                    delete std::exchange(cell, cell->next);
        }
        throw;
    }
    join(chains, bytes);
}

Word& Heap::pendingElement(Array& array, qint64 index)
{
    PendingTexts& texts = *array.pending;
    checkIndex(index, qint64(texts.count));
    const auto place = size_t(index);
    if (const auto made = texts.made.find(place); made != texts.made.end())
        return made->second;
    if (texts.made.size() >= cellsMadeOneByOne(texts.count)) {
        settle(array);
        return array.items[place];
    }
    Word& item = texts.made.emplace(place, Word()).first->second;
    // What the text was counted as goes to its cell.
    const qint64 cost = texts.costOf(place);
    m_bytesLeft += cost;
    texts.unmadeBytes -= cost;
    try {
        if (const quint64 number = texts.numbers[place]; number != PendingTexts::kText)
            item = Word::of(makeText(QString::number(number)));
        else if (const auto text = texts.texts.find(place); text != texts.texts.end())
            item = Word::of(makeText(text->second));
    } catch (...) {
        texts.made.erase(place);
        m_bytesLeft -= cost;
        texts.unmadeBytes += cost;
        throw;
    }
    return item;
}

void Heap::settle(Array& array)
{
    if (!array.pending)
        return;
    PendingTexts& texts = *array.pending;
    const size_t count = texts.count;
    std::vector<Word> items;
    items.reserve(count);
    populatePagesInParts(items.data(), count * sizeof(Word));
    items.resize(count);
    std::vector<size_t> made;
    made.reserve(texts.made.size());
    for (const auto& [place, item] : texts.made) {
        items[place] = item;
        made.push_back(place);
    }
    std::ranges::sort(made);
    const size_t parts = partsFor(count, kManyTexts, 8);
    const size_t length = (count + parts - 1) / parts;
    std::vector<std::optional<TextChain>> chainOf(parts);
    try {
        runInParts(parts, [&](size_t part) {
            const size_t from = std::min(count, part * length);
            const size_t to = std::min(count, from + length);
            auto skip = std::ranges::lower_bound(made, from);
            TextChain& chain = chainOf[part].emplace(to - from);
            for (size_t place = from; place < to; ++place) {
                if (skip != made.end() && *skip == place) {
                    ++skip;
                    continue;
                }
                const quint64 number = texts.numbers[place];
                if (number != PendingTexts::kText)
                    items[place] = Word::of(static_cast<Cell*>(chain.addNumber(number, this)));
                else if (const auto text = texts.texts.find(place); text != texts.texts.end())
                    items[place] = Word::of(static_cast<Cell*>(chain.add(text->second, this)));
            }
            chain.close();
        });
    } catch (...) {
        for (std::optional<TextChain>& chain : chainOf) {
            if (!chain)
                continue;
            chain->close();
            for (Cell* cell = chain->first; cell;)
                delete std::exchange(cell, cell->next);
        }
        throw;
    }
    Chains chains;
    qint64 bytes = 0;
    for (std::optional<TextChain>& chain : chainOf) {
        chains.emplace_back(chain->first, chain->last);
        bytes += chain->bytes;
    }
    // The cells cost what their texts were counted as.
    m_bytesLeft += texts.unmadeBytes;
    texts.unmadeBytes = 0;
    join(chains, bytes);
    array.items = std::move(items);
    array.pending.reset();
    array.pendingCount = 0;
}

} // namespace basic
