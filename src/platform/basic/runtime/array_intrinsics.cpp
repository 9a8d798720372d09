/*
 * Carries out the array functions that a script calls. The array is the first argument, except
 * where newArray and arrayOf make one, and most functions reach it through subject, so that its
 * items are complete before they are read or moved. Elements enter through insertAt and leave
 * singly through takeAt, which keep the reference counts right; changes of size by bounds are left
 * to the heap.
 */
#include "platform/basic/runtime/intrinsics.h"

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

namespace basic::intrinsics {
namespace {

/// The array, with the cells of its texts made if they were pending.
Array& subject(const Invocation& call)
{
    auto& array = dereference<Array>(call.arguments[0].cell);
    call.heap.settle(array);
    return array;
}

std::vector<qint64> integers(std::span<const Slot> values)
{
    std::vector<qint64> result;
    for (const Slot& slot : values)
        result.push_back(slot.word.integer);
    return result;
}

// Takes no reference: insertAt adds one for the element it stores, while indexOf only compares.
Word asElement(const Array& array, const Slot& value)
{
    return array.holdsCells() ? Word::of(value.cell) : value.word;
}

/// A place between the elements, or after the last one.
void checkPosition(qint64 position, qint64 count)
{
    if (position < 0 || position > count)
        throwOutOfBounds(position, count);
}

void insertAt(Array& array, qint64 index, const Slot& value)
{
    checkPosition(index, std::ssize(array.items));
    // Charged before the insertion, so that a script out of memory gets its exception with the
    // items unchanged. The count is the new total, not the increase.
    array.heap->charge(array, std::ssize(array.items) + 1, sizeof(Word));
    array.items.insert(array.items.begin() + index, asElement(array, value));
    if (array.holdsCells())
        retain(value.cell);
}

// The array's reference passes to the returned Slot without a change of the count, so the caller
// must hand it on, as pop does, or release it, as remove does.
Slot takeAt(Array& array, qint64 index)
{
    const Word item = at(array.items, index);
    array.items.erase(array.items.begin() + index);
    return array.holdsCells() ? Slot{{}, item.cell()} : Slot{item};
}

} // namespace

Slot newArray(const Invocation& call)
{
    // Each argument is the last index of one dimension, so 2 and 3 make 3 * 4 = 12 items.
    return {{}, call.heap.makeArray(&call.result, integers(call.arguments))};
}

Slot arrayOf(const Invocation& call)
{
    Array* array = call.heap.makeArray(&call.result);
    for (const Slot& element : call.arguments)
        insertAt(*array, std::ssize(array->items), element);
    return {{}, array};
}

Slot resize(const Invocation& call)
{
    call.heap.resize(subject(call), integers(call.arguments.subspan(1)));
    return {};
}

Slot lastIndex(const Invocation& call)
{
    // Only sizes are needed, so pending texts are left unmade.
    const auto& array = dereference<Array>(call.arguments[0].cell);
    const qint64 dimension = call.arguments.size() > 1 ? call.arguments[1].word.integer : 1;
    // Asking for dimension -1 gives the number of dimensions.
    if (dimension == -1)
        return {{array.type->rank}};
    if (dimension < 1 || dimension > array.type->rank)
        throw OutOfBoundsException(QString("The array has no dimension %1.").arg(dimension));
    // Arrays of one dimension may have no extents and use their count. An empty array gives -1.
    return {{(array.extents.empty() ? array.count() : array.extents[size_t(dimension - 1)]) - 1}};
}

Slot append(const Invocation& call)
{
    insertAt(subject(call), std::ssize(subject(call).items), call.arguments[1]);
    return {};
}

Slot insert(const Invocation& call)
{
    insertAt(subject(call), call.arguments[1].word.integer, call.arguments[2]);
    return {};
}

Slot remove(const Invocation& call)
{
    release(takeAt(subject(call), call.arguments[1].word.integer).cell);
    return {};
}

Slot removeAll(const Invocation& call)
{
    // A last index of -1 in each dimension means no items, and the number of dimensions stays as
    // it was.
    call.heap.resize(subject(call), std::vector<qint64>(size_t(call.first.rank), -1));
    return {};
}

Slot pop(const Invocation& call)
{
    return takeAt(subject(call), std::ssize(subject(call).items) - 1);
}

Slot indexOf(const Invocation& call)
{
    const Array& array = subject(call);
    const Word wanted = asElement(array, call.arguments[1]);
    const qint64 start = call.arguments.size() > 2 ? call.arguments[2].word.integer : 0;
    // A start equal to the size is allowed, so searching an empty array from 0 gives -1 and no
    // exception.
    checkPosition(start, std::ssize(array.items));
    for (qint64 i = start; i < std::ssize(array.items); ++i) {
        if (compare(array.items[size_t(i)], wanted, *array.type->base) == 0)
            return {{i}};
    }
    return {{-1}};
}

Slot sort(const Invocation& call)
{
    const Array& keys = subject(call);
    // Sorts places rather than items, so that one order serves all the arrays: keys 30, 10, 20
    // give 1, 2, 0, and a second array a, b, c becomes b, c, a. Equal keys keep their order.
    std::vector<size_t> order(keys.items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare(keys.items[a], keys.items[b], *keys.type->base) < 0; });

    std::vector<std::vector<Word>> sorted; // all or none: the arrays must stay in step
    for (const Slot& argument : call.arguments) {
        auto& array = dereference<Array>(argument.cell);
        call.heap.settle(array);
        const std::vector<Word>& items = array.items;
        if (items.size() != order.size())
            throw OutOfBoundsException("Arrays that are sorted together must have the same size.");
        std::transform(order.begin(), order.end(), std::back_inserter(sorted.emplace_back()),
                       [&](size_t from) { return items[from]; });
    }
    // Each array gets its own items back in another order, so no reference count changes. An array
    // passed twice is also right, as both lists were built before this loop.
    for (size_t i = 0; i < sorted.size(); ++i)
        dereference<Array>(call.arguments[i].cell).items = std::move(sorted[i]);
    return {};
}

Slot shuffle(const Invocation& call)
{
    // Items only trade places, so the references they hold need no change.
    std::shuffle(subject(call).items.begin(), subject(call).items.end(), *QRandomGenerator::global());
    return {};
}

} // namespace basic::intrinsics
