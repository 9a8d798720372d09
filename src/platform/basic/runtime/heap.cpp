#include "platform/basic/runtime/heap.h"

#include "platform/base/free_memory.h"
#include "platform/base/page_buffer.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/thread.h"

#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace basic {
namespace {

/// What a cell costs beyond its contents, the allocator's share included.
constexpr qint64 kCellOverhead = 128;

/// Room that a text of its own may have beyond twice its characters, as it grew.
constexpr qsizetype kSlackOfOwnText = 64;

/// From this many texts on, an array's are made and freed beside the thread that runs the script.
constexpr size_t kManyTexts = 10'000;

/// The long arrays whose texts are being freed on the thread pool.
std::atomic<int> arraysBeingFreed = 0;

[[noreturn]] void throwOutOfMemory()
{
    throw OutOfMemoryException("The script needs more memory than it may use.");
}

/// A long array of this many texts is going: as many rooms of its cells may be kept for the next.
void allowSpareRoomsFor(size_t texts);

} // namespace

const TextPositions& Text::positions()
{
    if (!knownPositions)
        knownPositions = std::make_unique<TextPositions>(value);
    return *knownPositions;
}

/// The texts of a long array as they came, each id as its number: the cells of a million ids, 96 bytes each and the
/// digits beside, written at a script's call for them held the window three to four times as long as a thousand did,
/// where a script that reads a few of them needs the cells of those alone.
struct PendingTexts {
    /// A place whose text is in `texts`, or, not there, empty and with no cell.
    static constexpr quint64 kText = std::numeric_limits<quint64>::max();

    explicit PendingTexts(size_t count) : count(count), numberPages(count * sizeof(quint64))
    {
        numbers = reinterpret_cast<quint64*>(numberPages.data());
    }

    /// What the cell of the text at `place` costs, as a cell made as it came would.
    qint64 costOf(size_t place) const
    {
        const quint64 number = numbers[place];
        if (number != kText)
            return digitsOf(number) * qint64(sizeof(QChar)) + kCellOverhead;
        const auto text = texts.find(place);
        return text == texts.end() ? 0 : text->second.size() * qint64(sizeof(QChar)) + kCellOverhead;
    }

    static qint64 digitsOf(quint64 number)
    {
        qint64 digits = 1;
        for (; number >= 10; number /= 10)
            ++digits;
        return digits;
    }

    const size_t count;
    /// In pages of their own, which go back to the system with the array: kept by the allocator for the next large
    /// document, the megabytes of a million stayed with the program after the script.
    PageBuffer numberPages;
    quint64* numbers = nullptr;
    std::unordered_map<size_t, QString> texts;
    /// The cells made so far, by place, each held by the array.
    std::unordered_map<size_t, Word> made;
    /// What the cells not made yet would cost, counted against the script's memory with the array.
    qint64 unmadeBytes = 0;
};

Array::~Array() = default;

qint64 Array::bytesBack()
{
    return bytes + (pending ? pending->unmadeBytes : 0);
}

void Array::releaseContents()
{
    if (!holdsCells())
        return;
    if (pending) {
        for (const auto& [place, item] : pending->made)
            release(item.cell());
        pending->made.clear();
        // What the texts not made were counted as comes back with the array's own cost; their megabytes go back to
        // the system beside this thread, with what the allocator kept of what the script let go of, as the cells of a
        // long array's texts do.
        bytes += std::exchange(pending->unmadeBytes, 0);
        arraysBeingFreed.fetch_add(1);
        QThreadPool::globalInstance()->start([texts = std::shared_ptr<PendingTexts>(std::move(pending))]() mutable {
            texts.reset();
            if (arraysBeingFreed.fetch_sub(1) == 1)
                malloc_trim(0);
        });
        return;
    }
    // The texts of a long array that go with it are freed on another thread: each lies where the window's thread
    // has to wait for memory, and freeing a million held the window a tenth of a second.
    if (type->base->is(TypeKind::String) && items.size() >= kManyTexts) {
        // The array's own places take them there: a list of their own was megabytes more to fault in and fill.
        auto aside = std::make_shared<std::vector<Word>>(std::move(items));
        items.clear();
        heap->disownTexts(*aside);
        allowSpareRoomsFor(aside->size());
        arraysBeingFreed.fetch_add(1);
        QThreadPool::globalInstance()->start([aside] {
            {
                const freeMemory::TopsHandedBack handedBack;
                for (const Word item : *aside)
                    delete item.cell();
                aside->clear();
                aside->shrink_to_fit();
            }
            // The texts were made on the threads that read them and in parts on others, and the allocator keeps what
            // they leave in each of those threads' heaps, in pieces between the blocks still used and as the free top
            // of each, which it keeps for the next large document and gives back only while its bound is lowered: a
            // script that asks for a million ids and labels again and again grew by a hundred megabytes or more a
            // round, and one that held six arrays of a million ids left the program 450 MB larger once it had ended.
            // The last of the arrays freed together hands the rest back to the system, here rather than where the
            // script or the window allocates.
            if (arraysBeingFreed.fetch_sub(1) == 1)
                malloc_trim(0);
        });
    }
    for (const Word item : items)
        release(item.cell());
}

void Instance::releaseContents()
{
    for (const Slot& field : fields)
        release(field.cell);
}

void Delegate::releaseContents()
{
    release(receiver);
}

Heap::~Heap()
{
    while (m_newest)
        delete std::exchange(m_newest, m_newest->next);
}

void Heap::ensureRoom(qint64 bytes) const
{
    if (bytes > m_bytesLeft)
        throwOutOfMemory();
}

void Heap::adopt(Cell& cell, const Type* type, qint64 bytes)
{
    cell.type = type;
    cell.heap = this;
    cell.bytes = bytes;
    cell.next = m_newest;
    if (m_newest)
        m_newest->previous = &cell;
    m_newest = &cell;
    m_bytesLeft -= bytes;
}

void Heap::charge(Cell& cell, qint64 count, qint64 itemBytes)
{
    qint64 bytes = 0;
    if (__builtin_mul_overflow(count, itemBytes, &bytes) || __builtin_add_overflow(bytes, kCellOverhead, &bytes))
        throwOutOfMemory();
    ensureRoom(bytes - cell.bytes);
    m_bytesLeft -= bytes - std::exchange(cell.bytes, bytes);
}

Text* Heap::makeText(QString value)
{
    ensureRoom(value.size() * qint64(sizeof(QChar)) + kCellOverhead);
    // A text that is a part of a larger one, as an id of a long array is of the digits that it shares with the ids
    // beside it, gets memory of its own: a copy of it that the script kept kept the whole, which its memory does not
    // count, and a script that kept a copy of one id of each of many arrays held a hundred times what it counted.
    if (value.capacity() > 2 * value.size() + kSlackOfOwnText)
        value = QString(value.constData(), value.size());
    Text* text = make<Text>(primitive(TypeKind::String));
    charge(*text, value.size(), sizeof(QChar));
    text->value = std::move(value);
    return text;
}

namespace {

using Chains = std::vector<std::pair<Cell*, Cell*>>;

/// The whole blocks that the cells of a long array went back to, kept for the next script for a few seconds after the
/// last went, each in the state of memory in use: a script that asked for the ids of a million selected rows had the
/// system find, fault in and zero 96 MB of new pages at every call, which was the most of what making their cells
/// cost. No more are kept than the blocks of the longest array that went meanwhile, so that a script which let go of
/// six such arrays keeps one array's worth, and no cell of a script lies in one: what a script keeps and what its
/// memory counts stay as they were.
class SpareRooms {
public:
    static SpareRooms& instance()
    {
        // Never destroyed: a block may go back on any thread while the program ends.
        static auto* const rooms = new SpareRooms;
        return *rooms;
    }

    /// The memory of a whole block, or null.
    void* take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_rooms.empty())
            return nullptr;
        void* const room = m_rooms.back();
        m_rooms.pop_back();
        m_handBackAt = handBackTime();
        return room;
    }

    /// Takes the block, unless as many as allowed are kept.
    bool keep(void* room)
    {
        const std::lock_guard lock(m_mutex);
        lapseUnusedAllowance();
        if (m_rooms.size() >= m_allowed)
            return false;
        if (!m_handingBack) {
            try {
                std::thread([this] { handBackWhenUnused(); }).detach();
            } catch (const std::system_error&) {
                // Nothing would hand it back: it goes now.
                return false;
            }
            m_handingBack = true;
        }
        try {
            m_rooms.push_back(room);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_handBackAt = handBackTime();
        return true;
    }

    void allow(size_t rooms)
    {
        const std::lock_guard lock(m_mutex);
        lapseUnusedAllowance();
        m_allowed = std::max(m_allowed, rooms);
        m_allowedUntil = handBackTime();
    }

    /// Those kept, and those not yet back with the system.
    size_t count()
    {
        const std::lock_guard lock(m_mutex);
        return m_rooms.size() + m_goingBack;
    }

    /// Frees those kept, and lets the allocator hand them back to the system.
    void handBack()
    {
        std::vector<void*> rooms;
        {
            const std::lock_guard lock(m_mutex);
            rooms = std::exchange(m_rooms, {});
            m_allowed = 0;
            m_goingBack += rooms.size();
        }
        if (rooms.empty())
            return;
        {
            const freeMemory::TopsHandedBack handedBack;
            for (void* const room : rooms)
                std::free(room);
        }
        malloc_trim(0);
        const std::lock_guard lock(m_mutex);
        m_goingBack -= rooms.size();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kKeptFor = std::chrono::seconds(3);

    static Clock::time_point handBackTime() { return Clock::now() + kKeptFor; }

    /// An array that went as long before as blocks are kept for, and left none to hand back, allows none: a script
    /// that had let go of ten million texts of its own once would have had six arrays of a million ids kept whole.
    void lapseUnusedAllowance()
    {
        if (!m_handingBack && Clock::now() >= m_allowedUntil)
            m_allowed = 0;
    }

    /// On a thread of its own, which ends with the hand-back: the thread pool would have one fewer meanwhile. Each
    /// block taken or kept meanwhile puts it off.
    void handBackWhenUnused()
    {
        std::unique_lock lock(m_mutex);
        while (Clock::now() < m_handBackAt)
            m_wake.wait_until(lock, m_handBackAt);
        m_handingBack = false;
        lock.unlock();
        handBack();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<void*> m_rooms;
    size_t m_goingBack = 0;
    size_t m_allowed = 0;
    Clock::time_point m_allowedUntil;
    Clock::time_point m_handBackAt;
    bool m_handingBack = false;
};

/// A text cell that lies among others in a block, to which it goes back: a million cells of a long array made one by
/// one cost the allocator a call each. The block goes with the last of its cells, on whichever thread that is freed,
/// back to the allocator or, where it had room for a whole block's cells, to the spare ones. A text that the script
/// keeps keeps the whole block, so its heap has the cells' share of what they cost back only with the last of them: a
/// script that kept one text of each of a thousand long arrays held a gigabyte while its memory counted a thousand
/// texts, and now meets its limit as it would with any other value.
struct TextInBlock final : Text {
    struct Block {
        Block(size_t cells, bool whole) : live(cells), cells(cells), owned(cells), whole(whole) {}
        std::atomic<size_t> live;
        size_t cells;
        /// Those that the heap has not let go of yet, on the thread that runs the script or in parts while it waits.
        std::atomic<size_t> owned;
        /// Made with room for a block's whole number of cells, whatever it has made since.
        const bool whole;
    };

    qint64 bytesBack() override
    {
        const qint64 value = bytes - kCellOverhead;
        return block->owned.fetch_sub(1, std::memory_order_relaxed) == 1 ? value + qint64(block->cells) * kCellOverhead
                                                                         : value;
    }

    static void operator delete(TextInBlock* text, std::destroying_delete_t)
    {
        Block* const block = text->block;
        text->~TextInBlock();
        if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const bool whole = block->whole;
            block->~Block();
            if (!whole || !SpareRooms::instance().keep(block))
                std::free(block);
        }
    }

    Block* block = nullptr;
};

/// 64 kB, so that a cell that a script keeps keeps little besides: blocks of a megabyte made a million cells no faster.
constexpr size_t kTextsInBlock = (1 << 16) / sizeof(TextInBlock);
constexpr size_t kFirstTextInBlock =
    (sizeof(TextInBlock::Block) + alignof(TextInBlock) - 1) / alignof(TextInBlock) * alignof(TextInBlock);

void allowSpareRoomsFor(size_t texts)
{
    SpareRooms::instance().allow(texts / kTextsInBlock);
}

/// Room for `count` cells, each of which is made in it before any goes.
struct TextRoom {
    explicit TextRoom(size_t count)
    {
        const bool whole = count == kTextsInBlock;
        void* memory = whole ? SpareRooms::instance().take() : nullptr;
        if (!memory)
            memory = std::malloc(kFirstTextInBlock + count * sizeof(TextInBlock));
        if (!memory)
            throw std::bad_alloc();
        // Its pages are not backed beforehand: asking the system for the pages of each 64 kB block drained its lists
        // of pages under a lock that the parts' threads took from each other, and the first call of a session held
        // the window two to three times as long as with the pages faulted in as the cells are written.
        block = new (memory) TextInBlock::Block(count, whole);
        next = reinterpret_cast<TextInBlock*>(static_cast<char*>(memory) + kFirstTextInBlock);
        left = count;
    }

    TextInBlock* make()
    {
        auto* text = new (next++) TextInBlock;
        text->block = block;
        --left;
        return text;
    }

    /// Where fewer cells were made in it than it was made for, as when their maker failed: the block goes with the
    /// last of those there are.
    void close()
    {
        if (left == 0)
            return;
        block->live.fetch_sub(left);
        block->cells -= left;
        block->owned.fetch_sub(left, std::memory_order_relaxed);
        left = 0;
    }

    TextInBlock::Block* block = nullptr;
    TextInBlock* next = nullptr;
    size_t left = 0;
};

/// The text cells of one part, in rooms made as they are needed, linked one after the other as a heap links them.
struct TextChain {
    explicit TextChain(size_t count = 0) : left(count) {}
    /// The room goes with it, to be closed once.
    TextChain(TextChain&& other) noexcept
        : room(std::exchange(other.room, std::nullopt)), chars(std::move(other.chars)),
          nextChar(std::exchange(other.nextChar, nullptr)), charsLeft(std::exchange(other.charsLeft, 0)),
          first(other.first), last(other.last), bytes(other.bytes), left(other.left)
    {}
    TextChain& operator=(TextChain&&) = delete;
    ~TextChain() { close(); }

    /// No more cells come, and those made may go: see TextRoom::close.
    void close()
    {
        if (room)
            room->close();
        room.reset();
    }

    /// A cell for the next of the `left` texts still to come.
    Text* add(QString value, Heap* heap)
    {
        if (left == 0)
            throw OutOfBoundsException("More texts came than were told.");
        if (!room || room->left == 0)
            room.emplace(std::min(kTextsInBlock, left));
        --left;
        Text* const text = room->make();
        text->type = primitive(TypeKind::String);
        text->heap = heap;
        text->value = std::move(value);
        text->bytes = text->value.size() * qint64(sizeof(QChar)) + kCellOverhead;
        bytes += text->bytes;
        text->previous = last;
        (last ? last->next : first) = text;
        last = text;
        return text;
    }

    /// A cell for the decimal digits of `number`, as add() with its text. The digits of many lie side by side in one
    /// text of the chain's, which each of them shares: a million ids made as texts of their own cost the allocator a
    /// call each, and the system the faults of their memory, the most of what making them cost.
    Text* addNumber(quint64 number, Heap* heap)
    {
        constexpr qsizetype kMostDigits = 20;
        char16_t digits[kMostDigits];
        char16_t* const end = digits + kMostDigits;
        char16_t* start = end;
        do {
            *--start = char16_t(u'0' + number % 10);
            number /= 10;
        } while (number > 0);
        const qsizetype length = end - start;
        // Each text is followed by its terminating zero, as a text of its own is.
        if (charsLeft < length + 1) {
            chars = QString(kCharsTogether, Qt::Uninitialized);
            nextChar = reinterpret_cast<char16_t*>(chars.data());
            charsLeft = kCharsTogether;
        }
        char16_t* const at = std::copy(start, end, nextChar) - length;
        at[length] = u'\0';
        nextChar += length + 1;
        charsLeft -= length + 1;
        // One more holder of the shared text, which goes with the last of them, wherever a copy of one is kept.
        QString::DataPointer& shared = chars.data_ptr();
        shared.d_ptr()->ref();
        return add(QString(QString::DataPointer(shared.d_ptr(), at, length)), heap);
    }

    std::optional<TextRoom> room;
    /// Where addNumber() writes, written only through `nextChar`: the text itself is shared from its first number on.
    QString chars;
    char16_t* nextChar = nullptr;
    qsizetype charsLeft = 0;
    /// 16 kB, which a number that a script keeps keeps with it.
    static constexpr qsizetype kCharsTogether = 8 * 1024;
    Cell* first = nullptr;
    Cell* last = nullptr;
    /// What its cells cost.
    qint64 bytes = 0;
    size_t left;
};

/// A text cell for each value into `items`, owned by `heap` where it is known. A million cells made one after the
/// other held the window a tenth of a second: they are made in parts on a few threads, each part a chain of its own,
/// which the heap joins to its own. Tells what they cost.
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
        QThreadPool::globalInstance()->start([emptied = std::exchange(values, {})] {});
    qint64 total = 0;
    for (const qint64 partBytes : bytes)
        total += partBytes;
    return total;
}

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

void Heap::join(const std::vector<std::pair<Cell*, Cell*>>& chains, qint64 bytes)
{
    for (const auto& [first, last] : chains) {
        if (!first)
            continue;
        last->next = m_newest;
        if (m_newest)
            m_newest->previous = last;
        m_newest = first;
    }
    m_bytesLeft -= bytes;
}

Array* Heap::makeArray(const Type* type, std::span<const qint64> bounds)
{
    Array* array = make<Array>(type);
    if (type->rank > 1)
        array->extents.resize(size_t(type->rank));
    if (!bounds.empty())
        resize(*array, bounds);
    return array;
}

Instance* Heap::makeInstance(const Type* type)
{
    Instance* instance = make<Instance>(type);
    instance->generation = generation;
    charge(*instance, std::ssize(type->fields), sizeof(Slot));
    instance->fields.resize(type->fields.size());
    for (size_t i = 0; i < type->fields.size(); ++i) {
        const Type::Field& field = type->fields[i];
        if (field.type->is(TypeKind::Array))
            instance->fields[i].cell = makeArray(field.type, field.bounds);
        else if (field.type->is(TypeKind::Structure))
            instance->fields[i].cell = makeInstance(field.type);
    }
    return instance;
}

Cell* Heap::clone(const Cell* original)
{
    if (original && original->type->is(TypeKind::Structure)) {
        Instance* copy = make<Instance>(original->type);
        charge(*copy, std::ssize(original->type->fields), sizeof(Slot));
        for (const Slot& field : static_cast<const Instance*>(original)->fields)
            copy->fields.push_back({field.word, clone(field.cell)});
        return copy;
    }
    if (original && original->type->is(TypeKind::Array)) {
        settle(*static_cast<Array*>(const_cast<Cell*>(original)));
        const std::vector<Word>& items = static_cast<const Array*>(original)->items;
        Array* copy = makeArray(original->type);
        charge(*copy, std::ssize(items), sizeof(Word));
        for (const Word item : items)
            copy->items.push_back(copy->holdsCells() ? Word::of(clone(item.cell())) : item);
        return copy;
    }
    return retain(const_cast<Cell*>(original));
}

void Heap::resize(Array& array, std::span<const qint64> bounds)
{
    settle(array);
    std::vector<qint64> extents;
    qint64 count = 1;
    for (const qint64 bound : bounds) {
        if (bound < -1)
            throw OutOfBoundsException(QString("An array cannot end at index %1.").arg(bound));
        if (bound == std::numeric_limits<qint64>::max() || __builtin_mul_overflow(count, bound + 1, &count))
            throwOutOfMemory();
        extents.push_back(bound + 1);
    }
    charge(array, count, sizeof(Word));
    if (extents.size() > 1) {
        reshape(array, extents, count);
    } else {
        for (size_t i = size_t(count); array.holdsCells() && i < array.items.size(); ++i)
            release(array.items[i].cell());
        // A long array's megabytes, new to the program more often than not, had this thread take each of their faults
        // as it set them to zeros: 8 ms for a million items. An array that grows a little at a time still takes twice
        // its room, as the vector would.
        if (const auto grown = size_t(count); grown > array.items.capacity() && grown >= kManyTexts) {
            array.items.reserve(std::max(grown, 2 * array.items.size()));
            populatePagesInParts(array.items.data() + array.items.size(), (grown - array.items.size()) * sizeof(Word));
        }
        array.items.resize(size_t(count));
        if (array.items.size() < array.items.capacity() / 4)
            array.items.shrink_to_fit();
    }
    if (array.type->base->is(TypeKind::Structure)) {
        for (Word& item : array.items) {
            if (!item.cell())
                item = Word::of(makeInstance(array.type->base));
        }
    }
}

void Heap::reshape(Array& array, const std::vector<qint64>& extents, qint64 count)
{
    std::vector<Word> items(static_cast<size_t>(count));
    for (size_t from = 0; count > 0 && from < array.items.size(); ++from) {
        qint64 rest = qint64(from);
        qint64 to = 0;
        qint64 stride = 1;
        bool fits = true;
        for (size_t dimension = extents.size(); fits && dimension-- > 0;) {
            const qint64 index = rest % array.extents[dimension];
            rest /= array.extents[dimension];
            fits = index < extents[dimension];
            to += fits ? index * stride : 0;
            stride *= extents[dimension];
        }
        if (fits)
            items[size_t(to)] = std::exchange(array.items[from], {});
    }
    array.releaseContents();
    array.items = std::move(items);
    array.extents = extents;
}

void Heap::dispose(Cell* cell)
{
    if (cell->type->is(TypeKind::Class)) {
        auto* instance = static_cast<Instance*>(cell);
        if (instance->weakSelf)
            *instance->weakSelf = nullptr;
        if (!cell->type->destructors.empty() && !std::exchange(instance->destructed, true)) {
            instance->references = 1;
            m_doomed.push_back(instance);
            return;
        }
    }
    // A work list in place of recursion: a linked list may be millions of objects long.
    m_unreferenced.push_back(cell);
    if (std::exchange(m_disposing, true))
        return;
    while (!m_unreferenced.empty()) {
        Cell* next = m_unreferenced.back();
        m_unreferenced.pop_back();
        destroy(next);
    }
    m_disposing = false;
}

void Heap::destroy(Cell* cell)
{
    cell->releaseContents();
    disown(*cell);
    delete cell;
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

size_t spareTextRooms()
{
    return SpareRooms::instance().count();
}

void handBackSpareTextRooms()
{
    SpareRooms::instance().handBack();
}

void Heap::disown(Cell& cell)
{
    (cell.previous ? cell.previous->next : m_newest) = cell.next;
    if (cell.next)
        cell.next->previous = cell.previous;
    m_bytesLeft += cell.bytesBack();
}

} // namespace basic
