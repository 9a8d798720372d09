// What the sources of the script's heap share: what a cell is counted as, when an array's texts are many, and the
// texts of a long array that are kept until the script reaches them.
#pragma once

#include "platform/base/page_buffer.h"
#include "platform/basic/runtime/heap.h"

#include <QString>

#include <cstddef>
#include <limits>
#include <unordered_map>

namespace basic {

/// What a cell costs beyond its contents, the allocator's share included.
constexpr qint64 kCellOverhead = 128;

/// From this many texts on, an array's are made and freed beside the thread that runs the script.
constexpr size_t kManyTexts = 10'000;

/// A long array of this many texts is going: as many rooms of its cells may be kept for the next.
void allowSpareRoomsFor(size_t texts);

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

} // namespace basic
