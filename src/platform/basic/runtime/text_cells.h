// The cells of a long array's texts, laid side by side in blocks of 64 kB and made in parts on a few threads; and the
// whole blocks kept for the next script as they go back.
#pragma once

#include "platform/basic/runtime/heap_internal.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace basic {

using Chains = std::vector<std::pair<Cell*, Cell*>>;

/// The whole blocks that the cells of a long array went back to, kept for the next script for a few seconds after the
/// last went, each in the state of memory in use: a script that asked for the ids of a million selected rows had the
/// system find, fault in and zero 96 MB of new pages at every call, which was the most of what making their cells
/// cost. No more are kept than the blocks of the longest array that went meanwhile, so that a script which let go of
/// six such arrays keeps one array's worth, and no cell of a script lies in one: what a script keeps and what its
/// memory counts stay as they were.
class SpareRooms {
public:
    static SpareRooms& instance();

    /// The memory of a whole block, or null.
    void* take();
    /// Takes the block, unless as many as allowed are kept.
    bool keep(void* room);
    void allow(size_t rooms);
    /// Those kept, and those not yet back with the system.
    size_t count();
    /// Frees those kept, and lets the allocator hand them back to the system.
    void handBack();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kKeptFor = std::chrono::seconds(3);

    static Clock::time_point handBackTime() { return Clock::now() + kKeptFor; }

    /// An array that went as long before as blocks are kept for, and left none to hand back, allows none: a script
    /// that had let go of ten million texts of its own once would have had six arrays of a million ids kept whole.
    void lapseUnusedAllowance();
    /// On a thread of its own, which ends with the hand-back: the thread pool would have one fewer meanwhile. Each
    /// block taken or kept meanwhile puts it off.
    void handBackWhenUnused();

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
qint64 makeTextCells(QStringList& values, bool take, std::span<Word> items, Heap* heap, Chains& chains);

} // namespace basic
