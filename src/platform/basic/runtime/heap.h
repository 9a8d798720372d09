// The values of a running script. Numbers stand unboxed in slots; everything else is a reference-counted cell.
#pragma once

#include "platform/base/exception.h"
#include "platform/basic/runtime/slot.h"
#include "platform/basic/runtime/text_positions.h"
#include "platform/basic/runtime/types.h"

#include <QStringList>

class TextsInParts;

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace basic {

DECLARE_EXCEPTION(OutOfMemoryException);
DECLARE_EXCEPTION(StackOverflowException);
DECLARE_EXCEPTION(TypeMismatchException);
DECLARE_EXCEPTION(DivisionByZeroException);

class Heap;
struct Cell;

struct Cell {
    virtual ~Cell() = default;
    virtual void releaseContents() {}
    /// What the heap has back as it lets go of the cell: what it cost, unless it shares memory with others.
    virtual qint64 bytesBack() { return bytes; }

    qint64 references = 1;
    const Type* type = nullptr;
    Heap* heap = nullptr;
    qint64 bytes = 0;
    Cell* previous = nullptr;
    Cell* next = nullptr;
};

/// A String without a cell is empty. The cells of a long array of them lie side by side in blocks (text_cells.h).
struct Text : Cell {
    /// Made on the first question about a position; whoever changes the value drops them.
    const TextPositions& positions() { return knownPositions ? *knownPositions : findPositions(); }

    QString value;
    std::unique_ptr<TextPositions> knownPositions;

private:
    const TextPositions& findPositions();
};

/// Text cells made on whichever thread before a heap takes them (Heap::adoptTexts), each with its value; those that no
/// heap has taken go with it.
struct LooseTexts {
    LooseTexts() = default;
    LooseTexts(const LooseTexts&) = delete;
    LooseTexts& operator=(const LooseTexts&) = delete;
    ~LooseTexts();

    /// A cell for each value, made in parts on a few threads for a long list; the values are moved where `take` is
    /// true.
    static std::unique_ptr<LooseTexts> of(QStringList& values, bool take);

    std::vector<Word> items;
    /// The cells linked as a heap links them, a chain for each part.
    std::vector<std::pair<Cell*, Cell*>> chains;
    qint64 bytes = 0;
};

/// A number, Boolean, Color or enumerator inside a Variant.
struct Boxed final : Cell {
    Word value;
};

/// The texts of a long array of String as a host function handed them over, each id as its number, before the script
/// has reached them (heap_internal.h, pending_texts.cpp).
struct PendingTexts;

struct Array final : Cell {
    ~Array() override;
    void releaseContents() override;
    qint64 bytesBack() override;
    bool holdsCells() const { return type->base->isOnHeap(); }
    qint64 count() const { return pending ? pendingCount : std::ssize(items); }

    std::vector<Word> items;     ///< Row by row.
    std::vector<qint64> extents; ///< Only with several dimensions.
    /// While set, `items` is empty and the array's places are these texts: the cell of each is made as the script
    /// first reaches its place, and those of all once it changes, copies or looks through the array (Heap::settle).
    std::unique_ptr<PendingTexts> pending;
    qint64 pendingCount = 0;
};

/// An object of a class, or a structure.
struct Instance final : Cell {
    void releaseContents() override;

    std::vector<Slot> fields;
    std::shared_ptr<Instance*> weakSelf; ///< Made for the first weak delegate; nulled when the object dies.
    bool destructed = false;
    int generation = 0;   ///< See Heap::generation.
    int raisedInLine = 0; ///< Of an exception: where it was first raised, however often it is passed on.
};

struct Delegate final : Cell {
    void releaseContents() override;
    bool hasReceiver() const { return receiver || weakReceiver; }
    Cell* liveReceiver() const { return weakReceiver ? *weakReceiver : receiver; }

    int function = 0;
    Cell* receiver = nullptr;
    std::shared_ptr<Instance*> weakReceiver;
};

/// Owns every cell of one run, so cycles and whatever an exception left behind are freed with it.
class Heap {
public:
    explicit Heap(qint64 byteLimit) : m_bytesLeft(byteLimit) {}
    Heap(const Heap&) = delete;
    ~Heap();

    template <class T>
    T* make(const Type* type)
    {
        ensureRoom(sizeof(T));
        T* cell = new T;
        adopt(*cell, type, sizeof(T));
        return cell;
    }

    Text* makeText(QString value);
    /// The text of `value`, which may be a cell that others hold too: the heap keeps one of each character of Latin-1
    /// that a script asked for, so that walking a text character by character makes and frees no cell at each step.
    /// Whoever changes a text's value in place must hold the only reference to it.
    Cell* makeSharedText(QStringView value)
    {
        if (value.size() == 1 && value.front().unicode() < m_characters.size()) {
            if (Cell* kept = m_characters[value.front().unicode()]) {
                ++kept->references;
                return kept;
            }
        }
        return makeNewSharedText(value);
    }
    /// A text for each value, into `items`, which has room for them all. The values are moved where `take` is true.
    void makeTexts(QStringList& values, bool take, std::span<Word> items);
    /// Takes the cells into `items`, which has room for them all, and leaves `texts` empty. Throws
    /// OutOfMemoryException, and then leaves them loose.
    void adoptTexts(LooseTexts& texts, std::span<Word> items);
    /// Fills the empty array of String with the texts that `tell` hands over: a few with a cell for each, made as it
    /// comes on the thread that hands it over; many kept as they come, each cell made where the script reaches it
    /// (pendingElement, settle), and counted against the script's memory as if made. Throws OutOfMemoryException, or
    /// what `tell` throws, and then leaves it with no cells.
    void tellTexts(Array& array, const std::function<void(TextsInParts&)>& tell);
    /// The place of an array whose texts are pending, with its cell made if it had none.
    Word& pendingElement(Array& array, qint64 index);
    /// Makes the cells of an array's pending texts, in parts, and leaves them in its places; does nothing otherwise.
    void settle(Array& array);
    Array* makeArray(const Type* type, std::span<const qint64> bounds = {});
    Instance* makeInstance(const Type* type);
    /// A copy of a structure, with the structures and arrays in it.
    Cell* clone(const Cell* original);
    /// Sets the last index of each dimension, and keeps the elements that still have a place.
    void resize(Array& array, std::span<const qint64> bounds);

    /// Accounts for a cell's new size before it grows. Throws OutOfMemoryException.
    void charge(Cell& cell, qint64 count, qint64 itemBytes);

    /// Called when the last reference is gone. An object with a destructor waits until the machine has run that.
    void dispose(Cell* cell);
    bool hasDoomed() const { return !m_doomed.empty(); }
    std::vector<Instance*> takeDoomed() { return std::exchange(m_doomed, {}); }

    /// Given to new objects: 0, or within a destructor one more than that of its object. It tells destructors that
    /// breed without end from those of a long chain.
    int generation = 0;

private:
    Cell* makeNewSharedText(QStringView value);
    void ensureRoom(qint64 bytes) const;
    /// Chains of cells made for this heap, as its newest, with what they cost.
    void join(const std::vector<std::pair<Cell*, Cell*>>& chains, qint64 bytes);
    void adopt(Cell& cell, const Type* type, qint64 bytes);
    /// Takes a cell that is no longer referenced out of the heap without destroying it.
    void disown(Cell& cell);
    /// Takes the text cells of a long array's places that nothing else holds out of the heap, as disown() does, read in
    /// parts: a million read on this thread held the window for as long as the script's end took besides. The others
    /// are released, and their places emptied.
    void disownTexts(std::vector<Word>& items);
    friend struct Array;
    void destroy(Cell* cell);
    void reshape(Array& array, const std::vector<qint64>& extents, qint64 count);

    qint64 m_bytesLeft;
    Cell* m_newest = nullptr;
    std::array<Text*, 256> m_characters{}; ///< Each holds a reference of the heap's.
    std::vector<Cell*> m_unreferenced;
    std::vector<Instance*> m_doomed;
    bool m_disposing = false;
};

/// The blocks that the texts of long arrays lay in are kept a few seconds after the last of them went, for the next
/// script's (spare_text_rooms.cpp): how many are, or are still on their way back, and handing them back to the system
/// at once.
size_t spareTextRooms();
void handBackSpareTextRooms();

inline Cell* retain(Cell* cell)
{
    if (cell)
        ++cell->references;
    return cell;
}

inline void release(Cell* cell)
{
    if (cell && --cell->references == 0)
        cell->heap->dispose(cell);
}

/// Stores a reference that is already counted.
inline void replace(Slot& slot, Cell* owned)
{
    release(std::exchange(slot.cell, owned));
}

template <class T>
T& dereference(Cell* cell)
{
    if (!cell) [[unlikely]]
        throwNilObject();
    return *static_cast<T*>(cell);
}

inline const QString& textOf(const Cell* cell)
{
    static const QString kEmpty;
    return cell ? static_cast<const Text*>(cell)->value : kEmpty;
}

} // namespace basic
