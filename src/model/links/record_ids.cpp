#include "model/links/record_ids.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A run shorter than this is cheaper in the list than as a range.
constexpr size_t kShortestRange = 3;
// The engine tries the ranges one after another for every row, so a selection full of gaps keeps its list.
constexpr size_t kMostRanges = 32;

struct Run {
    qint64 first, last;
};

std::vector<Run> runsOf(const std::vector<qint64>& numbers)
{
    std::vector<Run> runs;
    for (const qint64 number : numbers) {
        if (!runs.empty() && runs.back().last + 1 == number)
            runs.back().last = number;
        else
            runs.push_back({number, number});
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
    // Those numbers' runs of consecutive ids.
    std::vector<Run> runs;
    // Whether the long runs go into the condition as ranges; the ids that they leave, as the condition lists them.
    // Every linked view builds its conditions from the same selection, and writing the list of a spread selection of
    // half a million ids again for each of them held the window for seconds.
    bool takesRanges = false;
    QString listed;
    // The text as it is, for such a number, and the number of ids in it.
    QString asGiven;
    qsizetype givenCount = 0;
};

// Written straight into the text, whose length is counted first: a text made for each of a million ids and joined
// would cost more than the rest of the statements.
QString textOf(const std::vector<qint64>& ids)
{
    const auto digitsOf = [](qint64 id) {
        qsizetype digits = 1;
        for (; id >= 10; id /= 10)
            ++digits;
        return digits;
    };
    qsizetype length = qsizetype(ids.size()) - 1;
    for (const qint64 id : ids)
        length += digitsOf(id);
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t index = 0; index < ids.size(); ++index) {
        if (index > 0)
            *out++ = u',';
        qint64 id = ids[index];
        QChar* end = out + digitsOf(id);
        for (QChar* digit = end; digit != out; id /= 10)
            *--digit = QChar(u'0' + int(id % 10));
        out = end;
    }
    return text;
}

std::mutex g_lastMutex;
std::shared_ptr<const ReadIds> g_last;

bool isRange(const Run& run)
{
    return size_t(run.last - run.first) + 1 >= kShortestRange;
}

// `textListsNumbers`: the text is that of the numbers, as textOf() writes it.
std::shared_ptr<const ReadIds> keptAsLast(std::shared_ptr<ReadIds> read, bool textListsNumbers = false)
{
    read->runs = runsOf(read->numbers);
    const auto ranges = size_t(std::ranges::count_if(read->runs, isRange));
    read->takesRanges = ranges <= kMostRanges;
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

std::shared_ptr<const ReadIds> readIds(const QString& ids)
{
    {
        const std::lock_guard lock(g_lastMutex);
        if (g_last && g_last->text == ids)
            return g_last;
    }
    auto read = std::make_shared<ReadIds>();
    read->text = ids;
    const QStringList list = ids.split(',', Qt::SkipEmptyParts);
    if (list.isEmpty() || !std::ranges::all_of(list, text::isDigits))
        throw DatabaseException("Invalid record identifier.");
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

} // namespace

qint64 recordIds::parse(const QString& id)
{
    return text::isDigits(id) ? id.toLongLong() : 0;
}

// Puts positive numbers in ascending order, each once. The ids of a long selection mostly fill a range of the
// table's ids, which a mark for each id of the range puts in order many times faster than a sort.
void recordIds::ascendingOnce(std::vector<qint64>& numbers)
{
    if (numbers.empty())
        return;
    const auto [lowest, highest] = std::ranges::minmax(numbers);
    const auto span = quint64(highest - lowest) + 1;
    constexpr quint64 kMarksPerNumber = 8;
    if (span / kMarksPerNumber > numbers.size()) {
        std::ranges::sort(numbers);
        numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
        return;
    }
    std::vector<bool> marked(static_cast<size_t>(span));
    for (const qint64 number : numbers)
        marked[size_t(number - lowest)] = true;
    numbers.clear();
    for (size_t offset = 0; offset < marked.size(); ++offset)
        if (marked[offset])
            numbers.push_back(lowest + qint64(offset));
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

QString recordIds::joined(std::vector<qint64> ids)
{
    std::erase_if(ids, [](qint64 id) { return id <= 0; });
    if (ids.empty())
        return {};
    auto read = std::make_shared<ReadIds>();
    recordIds::ascendingOnce(ids);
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

qsizetype recordIds::distinctCount(const QString& ids)
{
    try {
        const auto read = readIds(ids);
        return read->numbers.empty() ? read->givenCount : qsizetype(read->numbers.size());
    } catch (const DatabaseException&) {
        return 0;
    }
}
