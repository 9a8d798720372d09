// Reading a column of the selected rows, or of all, at once and in parts on a few threads: the ids of a module's list,
// which scripts and the program ask for a million rows at a time.
#include "platform/base/number_bounds.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/thread.h"
#include "platform/ui/lists/list_rows.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>

namespace {

// From this many selected rows on, their numbers are read in stretches on as many threads, this one waiting: the
// rows of a million lie over tens of megabytes, reading them is mostly waiting for memory, and on one thread it took a
// third of what a Select All held the window for.
constexpr size_t kSelectedRowsReadInParts = 100'000;
// Their texts sooner: making a text and what its taker makes of it, each in memory new to the program more often than
// not, costs many times what reading a number does, and 300,000 on three threads held the window longer than when
// their taker made its part on eight.
constexpr size_t kSelectedTextsReadInParts = 10'000;
constexpr size_t kMostParts = 8;

} // namespace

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
