#include "platform/basic/runtime/text_cells.h"

#include "platform/base/thread.h"

namespace basic {

void allowSpareRoomsFor(size_t texts)
{
    SpareRooms::instance().allow(texts / kTextsInBlock);
}

qint64 makeTextCells(QStringList& values, bool take, std::span<Word> items, Heap* heap, Chains& chains)
{
    const auto count = size_t(values.size());
    QString* const from = take ? values.data() : nullptr;
    const size_t parts = partsFor(count, kManyTexts, 8);
    const size_t length = (count + parts - 1) / parts;
    chains.assign(parts, {nullptr, nullptr});
    // Each part adds up its own cost and tells it once: the parts' sums lie side by side, and adding to them at each
    // cell made the threads take the same bit of memory from each other a million times.
    std::vector<qint64> bytes(parts, 0);
    runInParts(parts, [&](size_t part) {
        const size_t end = std::min(count, (part + 1) * length);
        TextChain chain(end - std::min(end, part * length));
        for (size_t i = part * length; i < end; ++i)
            items[i] =
                Word::of(static_cast<Cell*>(chain.add(from ? std::move(from[i]) : values.at(qsizetype(i)), heap)));
        chains[part] = {chain.first, chain.last};
        bytes[part] = chain.bytes;
    });
    // Letting go of the emptied list reads each of its million places once more.
    if (take && count >= kManyTexts)
        runAside([emptied = std::exchange(values, {})] {});
    qint64 total = 0;
    for (const qint64 partBytes : bytes)
        total += partBytes;
    return total;
}

void Heap::makeTexts(QStringList& values, bool take, std::span<Word> items)
{
    const auto count = size_t(values.size());
    if (count < kManyTexts) {
        for (size_t i = 0; i < count; ++i)
            items[i] = Word::of(makeText(take ? std::move(values[qsizetype(i)]) : values.at(qsizetype(i))));
        return;
    }
    qint64 bytes = 0;
    for (const QString& value : std::as_const(values))
        bytes += value.size() * qint64(sizeof(QChar)) + kCellOverhead;
    ensureRoom(bytes);
    Chains chains;
    try {
        makeTextCells(values, take, items, this, chains);
    } catch (...) {
        for (Word& item : items)
            delete std::exchange(item, {}).cell();
        throw;
    }
    join(chains, bytes);
}

std::unique_ptr<LooseTexts> LooseTexts::of(QStringList& values, bool take)
{
    auto texts = std::make_unique<LooseTexts>();
    texts->items.resize(size_t(values.size()));
    texts->bytes = makeTextCells(values, take, texts->items, nullptr, texts->chains);
    return texts;
}

LooseTexts::~LooseTexts()
{
    for (const Word item : items)
        delete item.cell();
}

void Heap::adoptTexts(LooseTexts& texts, std::span<Word> items)
{
    ensureRoom(texts.bytes);
    const size_t count = texts.items.size();
    const size_t parts = partsFor(count, kManyTexts, 8);
    const size_t length = (count + parts - 1) / parts;
    runInParts(parts, [&](size_t part) {
        for (size_t i = part * length; i < std::min(count, (part + 1) * length); ++i)
            texts.items[i].cell()->heap = this;
    });
    std::ranges::copy(texts.items, items.begin());
    join(texts.chains, texts.bytes);
    texts.items.clear();
    texts.chains.clear();
    texts.bytes = 0;
}

void Heap::disownTexts(std::vector<Word>& items)
{
    // Cells that lie one after the other in the heap's chain, from `head` to `tail`, which go from it at once.
    struct Stretch {
        Cell* head;
        Cell* tail;
    };
    const size_t count = items.size();
    const size_t parts = partsFor(count, kManyTexts, 8);
    const size_t length = (count + parts - 1) / parts;
    std::vector<std::vector<Stretch>> stretches(parts);
    // The places of cells that something else holds too.
    std::vector<std::vector<size_t>> shared(parts);
    std::vector<qint64> bytesBack(parts, 0);
    // The parts only read the cells and the chain, which nothing changes while this thread waits for them.
    runInParts(parts, [&](size_t part) {
        std::vector<Stretch>& own = stretches[part];
        qint64 bytes = 0;
        for (size_t i = part * length; i < std::min(count, (part + 1) * length); ++i) {
            Cell* const cell = items[i].cell();
            if (!cell)
                continue;
            if (cell->references != 1) {
                shared[part].push_back(i);
                continue;
            }
            bytes += cell->bytesBack();
            // The cells of a long array were mostly made one after the other, in the order of its places or, one by
            // one at the heap's newest, in the other.
            if (!own.empty() && own.back().tail->next == cell)
                own.back().tail = cell;
            else if (!own.empty() && own.back().head->previous == cell)
                own.back().head = cell;
            else
                own.push_back({cell, cell});
        }
        bytesBack[part] = bytes;
    });
    for (const std::vector<Stretch>& own : stretches)
        for (const auto& [head, tail] : own) {
            (head->previous ? head->previous->next : m_newest) = tail->next;
            if (tail->next)
                tail->next->previous = head->previous;
        }
    for (const std::vector<size_t>& places : shared)
        for (const size_t place : places)
            release(std::exchange(items[place], {}).cell());
    for (const qint64 bytes : bytesBack)
        m_bytesLeft += bytes;
}

} // namespace basic
