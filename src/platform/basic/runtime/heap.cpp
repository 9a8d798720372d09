// The cells of a running script and what they are counted as against its memory. The texts of long arrays are made
// in blocks (text_cells.cpp), or kept until the script reaches them (pending_texts.cpp).
#include "platform/basic/runtime/heap.h"

#include "platform/base/free_memory.h"
#include "platform/base/page_buffer.h"
#include "platform/base/thread.h"
#include "platform/basic/runtime/heap_internal.h"

#include <malloc.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace basic {
namespace {

/// Room that a text of its own may have beyond twice its characters, as it grew.
constexpr qsizetype kSlackOfOwnText = 64;

/// The long arrays whose texts are being freed on the thread pool.
std::atomic<int> arraysBeingFreed = 0;

[[noreturn]] void throwOutOfMemory()
{
    throw OutOfMemoryException("The script needs more memory than it may use.");
}

} // namespace

const TextPositions& Text::findPositions()
{
    knownPositions = std::make_unique<TextPositions>(value);
    return *knownPositions;
}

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
        runAside([texts = std::shared_ptr<PendingTexts>(std::move(pending))]() mutable {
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
        runAside([aside] {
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

Cell* Heap::makeNewSharedText(QStringView value)
{
    if (value.isEmpty())
        return nullptr;
    if (value.size() != 1 || value.front().unicode() >= m_characters.size())
        return makeText(value.toString());
    Text*& kept = m_characters[value.front().unicode()];
    if (!kept)
        kept = makeText(value.toString());
    return retain(kept);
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

void Heap::disown(Cell& cell)
{
    (cell.previous ? cell.previous->next : m_newest) = cell.next;
    if (cell.next)
        cell.next->previous = cell.previous;
    m_bytesLeft += cell.bytesBack();
}

} // namespace basic
