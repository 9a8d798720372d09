#include "model/links/record_ids.h"

#include "platform/base/exception.h"
#include "platform/base/number_bounds.h"
#include "platform/base/page_buffer.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/sql/database.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>
#include <vector>

namespace {

// A run shorter than this is cheaper in the list than as a range.
constexpr size_t kShortestRange = 3;
// The engine tries the ranges one after another for every row, so a selection full of gaps keeps its list.
constexpr size_t kMostRanges = 32;
// The most text of the ids beside the ranges for which a condition of them is as good as the ids as one value.
constexpr qsizetype kShortListedText = 16'384;

struct Run {
    qint64 first, last;
};

// From this many ids on, they are put in order, found in runs, counted and written as text in parts on as many
// threads, this one waiting: a million ids are megabytes of memory to go through at each step, and each step on one
// thread took a tenth of what a Select All of a million held the window for.
constexpr size_t kIdsInParts = 100'000;
constexpr size_t kMostParts = 8;

// The stretches of `items` things that the parts of a work take each.
struct Stretches {
    Stretches(size_t items, size_t parts) : items(items), parts(parts), length((items + parts - 1) / parts) {}

    std::pair<size_t, size_t> of(size_t part) const
    {
        const size_t from = std::min(part * length, items);
        return {from, std::min(from + length, items)};
    }

    size_t items, parts, length;
};

// The numbers are ascending and each once, so those that fill the span from the first to the last are one run, as the
// ids of a Select All mostly are: a million of them need not be gone through to find it.
bool isOneRun(const std::vector<qint64>& numbers)
{
    return !numbers.empty() && quint64(numbers.back() - numbers.front()) + 1 == numbers.size();
}

std::vector<Run> runsOf(const std::vector<qint64>& numbers)
{
    if (isOneRun(numbers))
        return {{numbers.front(), numbers.back()}};
    const Stretches stretches(numbers.size(), partsFor(numbers.size(), kIdsInParts, kMostParts));
    std::vector<std::vector<Run>> ofPart(stretches.parts);
    runInParts(stretches.parts, [&](size_t part) {
        std::vector<Run>& runs = ofPart[part];
        const auto [from, to] = stretches.of(part);
        for (size_t index = from; index < to; ++index) {
            const qint64 number = numbers[index];
            if (!runs.empty() && runs.back().last + 1 == number)
                runs.back().last = number;
            else
                runs.push_back({number, number});
        }
    });
    if (stretches.parts == 1)
        return std::move(ofPart.front());
    // A run that goes on from one stretch into the next is one.
    std::vector<Run> runs;
    for (const std::vector<Run>& part : ofPart) {
        auto next = part.begin();
        if (!runs.empty() && next != part.end() && runs.back().last + 1 == next->first)
            runs.back().last = (next++)->last;
        runs.insert(runs.end(), next, part.end());
    }
    return runs;
}

// The ids of one text as the statements take them. Every linked view asks for those of the same selection, so the
// last one is kept while the selection lasts: a selection of a million would otherwise be split and sorted again for
// each of them.
struct ReadIds {
    QString text;
    // Ascending and each once; empty if the text holds a number that the engine would not read as this one.
    std::vector<qint64> numbers;
    // Those numbers' runs of consecutive ids, where they go into the condition as ranges.
    std::vector<Run> runs;
    // Whether the long runs go into the condition as ranges; the ids that they leave, as the condition lists them.
    // Every linked view builds its conditions from the same selection, and writing the list of a spread selection of
    // half a million ids again for each of them held the window for seconds.
    bool takesRanges = false;
    QString listed;
    // The text as it is, for such a number, and the number of ids in it.
    QString asGiven;
    qsizetype givenCount = 0;
    // The numbers as one value, made when first asked for.
    mutable std::once_flag valueMade;
    mutable QByteArray value;
};

// The decimal digits of one id after another. An id that follows the one before it by one, as the ids of a long
// selection mostly do once in order, is the last one's digits counted up, without a division for each digit.
class Digits {
public:
    // The digits of `id` (positive), valid until the next call.
    std::u16string_view of(qint64 id)
    {
        if (m_size > 0 && id == m_last + 1 && countUp()) {
            m_last = id;
            return view();
        }
        m_last = id;
        m_size = 0;
        for (; id > 0; id /= 10)
            m_digits[kRoom - ++m_size] = char16_t(u'0' + int(id % 10));
        return view();
    }

private:
    static constexpr size_t kRoom = 20;

    std::u16string_view view() const { return {m_digits + kRoom - m_size, m_size}; }
    // False where a new digit would be needed, which the division then writes.
    bool countUp()
    {
        for (size_t place = kRoom; place > kRoom - m_size; --place) {
            char16_t& digit = m_digits[place - 1];
            if (digit != u'9') {
                ++digit;
                return true;
            }
            digit = u'0';
        }
        return false;
    }

    char16_t m_digits[kRoom] = {};
    size_t m_size = 0;
    qint64 m_last = 0;
};

// The decimal digits of the numbers from `first` to `last`, both positive.
qsizetype digitsFromTo(qint64 first, qint64 last)
{
    qsizetype digits = 0;
    qint64 lowest = 1;
    for (qsizetype count = 1;; ++count) {
        const bool widest = lowest > std::numeric_limits<qint64>::max() / 10;
        const qint64 highest = widest ? std::numeric_limits<qint64>::max() : lowest * 10 - 1;
        if (const qint64 from = std::max(first, lowest), to = std::min(last, highest); from <= to)
            digits += qsizetype(to - from + 1) * count;
        if (widest || highest >= last)
            return digits;
        lowest *= 10;
    }
}

// Written straight into the text, whose length is counted first: a text made for each of a million ids and joined
// would cost more than the rest of the statements. The ids are positive.
QString textOf(const std::vector<qint64>& ids)
{
    if (ids.empty())
        return {};
    const Stretches stretches(ids.size(), partsFor(ids.size(), kIdsInParts, kMostParts));
    // The digits of the parts before each part.
    std::vector<qsizetype> digitsBefore(stretches.parts + 1);
    if (isOneRun(ids)) {
        // As the ids of a Select All mostly are: their digits are counted by their number of digits.
        for (size_t part = 0; part < stretches.parts; ++part)
            if (const auto [from, to] = stretches.of(part); from < to)
                digitsBefore[part + 1] = digitsFromTo(ids[from], ids[to - 1]);
    } else {
        runInParts(stretches.parts, [&](size_t part) {
            Digits digits;
            const auto [from, to] = stretches.of(part);
            for (size_t index = from; index < to; ++index)
                digitsBefore[part + 1] += qsizetype(digits.of(ids[index]).size());
        });
    }
    std::partial_sum(digitsBefore.begin(), digitsBefore.end(), digitsBefore.begin());
    QString text(digitsBefore.back() + qsizetype(ids.size()) - 1, Qt::Uninitialized);
    QChar* const start = text.data();
    preferLargePages(start, size_t(text.size()) * sizeof(QChar));
    runInParts(stretches.parts, [&](size_t part) {
        Digits digits;
        const auto [from, to] = stretches.of(part);
        // Each id but the first follows a comma.
        QChar* out = start + digitsBefore[part] + qsizetype(from) - (from > 0 ? 1 : 0);
        for (size_t index = from; index < to; ++index) {
            if (index > 0)
                *out++ = u',';
            for (const char16_t digit : digits.of(ids[index]))
                *out++ = digit;
        }
    });
    return text;
}

std::mutex g_lastMutex;
std::shared_ptr<const ReadIds> g_last;

bool isRange(const Run& run)
{
    return size_t(run.last - run.first) + 1 >= kShortestRange;
}

// How many of the runs of ascending numbers are ranges, counted up to one more than the condition takes: a selection
// spread over the table has a run for every other id or so, and a vector of half a million runs held the window for
// milliseconds that it then had no use for.
size_t rangesIn(const std::vector<qint64>& numbers)
{
    if (isOneRun(numbers))
        return numbers.size() >= kShortestRange ? 1 : 0;
    size_t ranges = 0;
    size_t length = 0;
    for (size_t index = 0; index < numbers.size() && ranges <= kMostRanges; ++index) {
        length = index > 0 && numbers[index - 1] + 1 == numbers[index] ? length + 1 : 1;
        if (length == kShortestRange)
            ++ranges;
    }
    return ranges;
}

// `textListsNumbers`: the text is that of the numbers, as textOf() writes it.
std::shared_ptr<const ReadIds> keptAsLast(std::shared_ptr<ReadIds> read, bool textListsNumbers = false)
{
    const size_t ranges = rangesIn(read->numbers);
    read->takesRanges = ranges <= kMostRanges;
    if (read->takesRanges)
        read->runs = runsOf(read->numbers);
    if (!read->takesRanges || ranges == 0) {
        if (!read->numbers.empty())
            read->listed = textListsNumbers ? read->text : textOf(read->numbers);
    } else {
        std::vector<qint64> listed;
        for (const Run& run : read->runs)
            if (!isRange(run))
                for (qint64 number = run.first; number <= run.last; ++number)
                    listed.push_back(number);
        if (!listed.empty())
            read->listed = textOf(listed);
    }
    const std::lock_guard lock(g_lastMutex);
    g_last = std::move(read);
    return g_last;
}

// Null for ids that the statements refuse. Those that only ask about ids, as how many there are, are told so without
// an exception: an emptied selection asks at each sync of the linked views, and each exception took a backtrace.
std::shared_ptr<const ReadIds> readIdsIfValid(const QString& ids)
{
    {
        const std::lock_guard lock(g_lastMutex);
        if (g_last && g_last->text == ids)
            return g_last;
    }
    const QStringList list = ids.split(',', Qt::SkipEmptyParts);
    if (list.isEmpty() || !std::ranges::all_of(list, text::isDigits))
        return nullptr;
    auto read = std::make_shared<ReadIds>();
    read->text = ids;
    read->numbers.reserve(size_t(list.size()));
    for (const QString& id : list) {
        const qint64 number = recordIds::parse(id);
        if (number <= 0) {
            read->numbers.clear();
            read->asGiven = list.join(',');
            read->givenCount = list.size();
            break;
        }
        read->numbers.push_back(number);
    }
    recordIds::ascendingOnce(read->numbers);
    return keptAsLast(std::move(read));
}

std::shared_ptr<const ReadIds> readIds(const QString& ids)
{
    auto read = readIdsIfValid(ids);
    if (!read)
        throw DatabaseException("Invalid record identifier.");
    return read;
}

} // namespace

qint64 recordIds::parse(const QString& id)
{
    return text::isDigits(id) ? id.toLongLong() : 0;
}

// Puts positive numbers in ascending order, each once. The ids of a long selection mostly fill a range of the
// table's ids, which a mark for each id of the range puts in order many times faster than a sort.
void recordIds::ascendingOnce(std::vector<qint64>& numbers, const PositiveBounds* known)
{
    const Stretches stretches(numbers.size(), partsFor(numbers.size(), kIdsInParts, kMostParts));
    PositiveBounds all;
    if (known) {
        all = *known;
    } else {
        std::vector<PositiveBounds> ofPart(stretches.parts);
        runInParts(stretches.parts, [&](size_t part) {
            const auto [from, to] = stretches.of(part);
            for (size_t index = from; index < to; ++index)
                ofPart[part].add(numbers[index]);
        });
        for (const PositiveBounds& bounds : ofPart)
            all.add(bounds);
    }
    if (all.positive < numbers.size())
        std::erase_if(numbers, [](qint64 number) { return number <= 0; });
    if (numbers.empty())
        return;
    const auto span = quint64(all.highest - all.lowest) + 1;
    constexpr quint64 kMarksPerNumber = 8;
    if (span / kMarksPerNumber > numbers.size()) {
        std::ranges::sort(numbers);
        numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
        // Where bounds given counted a number that is not positive as one.
        numbers.erase(numbers.begin(), std::ranges::upper_bound(numbers, 0));
        return;
    }
    // Each part marks the numbers of its stretch in marks of its own, which two threads writing the same word would
    // lose; then each part joins the marks of a stretch of words and writes their numbers behind those of the words
    // before them.
    const Stretches marked(numbers.size(), stretches.parts);
    const auto words = static_cast<size_t>((span + 63) / 64);
    std::vector<std::vector<quint64>> marks(marked.parts);
    // Bounds given that do not hold for these numbers mark nothing outside the marks: they are found again.
    std::vector<char> outside(marked.parts, 0);
    runInParts(marked.parts, [&](size_t part) {
        std::vector<quint64>& own = marks[part];
        own.resize(words);
        const auto [from, to] = marked.of(part);
        for (size_t index = from; index < to; ++index) {
            const auto offset = quint64(numbers[index] - all.lowest);
            if (offset >= span) {
                outside[part] = 1;
                return;
            }
            own[size_t(offset / 64)] |= quint64(1) << (offset % 64);
        }
    });
    if (known && std::ranges::find(outside, 1) != outside.end())
        return ascendingOnce(numbers);
    const Stretches ofWords(words, marked.parts);
    std::vector<size_t> before(marked.parts + 1);
    runInParts(marked.parts, [&](size_t part) {
        const auto [from, to] = ofWords.of(part);
        size_t count = 0;
        for (size_t word = from; word < to; ++word) {
            quint64 bits = marks[0][word];
            for (size_t other = 1; other < marks.size(); ++other)
                bits |= marks[other][word];
            marks[0][word] = bits;
            count += size_t(std::popcount(bits));
        }
        before[part + 1] = count;
    });
    std::partial_sum(before.begin(), before.end(), before.begin());
    numbers.resize(before.back());
    runInParts(marked.parts, [&](size_t part) {
        const auto [from, to] = ofWords.of(part);
        qint64* out = numbers.data() + before[part];
        for (size_t word = from; word < to; ++word)
            for (quint64 bits = marks[0][word]; bits != 0; bits &= bits - 1)
                *out++ = all.lowest + qint64(word * 64 + size_t(std::countr_zero(bits)));
    });
}

// Ascending and each once in the list: the engine takes an IN list into an index of its own, and the ids of a long
// selection in the order of its rows land all over that index, several times slower than in order.
QString recordIds::sqlCondition(const QString& column, const QString& ids)
{
    QString condition;
    appendSqlCondition(condition, column, ids);
    return condition;
}

void recordIds::appendSqlCondition(QString& statement, const QString& column, const QString& ids)
{
    const auto read = readIds(ids);
    const auto appendList = [&](const QString& list) {
        statement += column;
        statement += u" IN (";
        statement += list;
        statement += u')';
    };
    if (read->numbers.empty())
        return appendList(read->asGiven);

    QStringList ranges;
    for (const Run& run : read->runs)
        if (read->takesRanges && isRange(run))
            ranges << QString("%1 BETWEEN %2 AND %3").arg(column).arg(run.first).arg(run.last);
    const bool listed = !read->listed.isEmpty();
    const bool several = ranges.size() + (listed ? 1 : 0) > 1;
    if (several)
        statement += u'(';
    if (listed)
        appendList(read->listed);
    for (const QString& range : ranges) {
        if (listed || &range != &ranges.front())
            statement += u" OR ";
        statement += range;
    }
    if (several)
        statement += u')';
}

QString recordIds::joined(std::vector<qint64> ids, const PositiveBounds* known)
{
    recordIds::ascendingOnce(ids, known);
    if (ids.empty())
        return {};
    auto read = std::make_shared<ReadIds>();
    read->text = textOf(ids);
    read->numbers = std::move(ids);
    const QString text = read->text;
    keptAsLast(std::move(read), true);
    return text;
}

void recordIds::keepOnly(const QString& ids)
{
    std::shared_ptr<const ReadIds> gone;
    const std::lock_guard lock(g_lastMutex);
    if (g_last && g_last->text != ids)
        gone = std::exchange(g_last, nullptr);
}

QByteArray recordIds::listValue(const QString& ids)
{
    const auto read = readIdsIfValid(ids);
    // Ranges and a short list make a short condition, which the statement takes at once: a Select All of a million
    // had its eight megabytes copied into the value for nothing.
    if (!read ||
        (read->takesRanges && read->listed.size() <= kShortListedText && std::ranges::any_of(read->runs, isRange)))
        return {};
    std::call_once(read->valueMade, [&] { read->value = sql::idListValue(read->numbers); });
    return read->value;
}

void recordIds::check(const QString& ids)
{
    readIds(ids);
}

qsizetype recordIds::distinctCount(const QString& ids)
{
    const auto read = readIdsIfValid(ids);
    if (!read)
        return 0;
    return read->numbers.empty() ? read->givenCount : qsizetype(read->numbers.size());
}
