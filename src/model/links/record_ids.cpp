#include "model/links/record_ids.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The ids of one text as the statements take them. Every linked view asks for those of the same selection, so the
// last one is kept while the selection lasts: a selection of a million would otherwise be split and sorted again for
// each of them.
struct ReadIds {
    QString text;
    // Ascending and each once; empty if the text holds a number that the engine would not read as this one.
    std::vector<qint64> numbers;
    // The text as it is, for such a number, and the number of ids in it.
    QString asGiven;
    qsizetype givenCount = 0;
};

std::mutex g_lastMutex;
std::shared_ptr<const ReadIds> g_last;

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
    std::ranges::sort(read->numbers);
    read->numbers.erase(std::ranges::unique(read->numbers).begin(), read->numbers.end());
    const std::lock_guard lock(g_lastMutex);
    g_last = read;
    return g_last;
}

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

void appendNumber(QString& list, qint64 number)
{
    if (!list.isEmpty())
        list += u',';
    list += QString::number(number);
}

} // namespace

qint64 recordIds::parse(const QString& id)
{
    return text::isDigits(id) ? id.toLongLong() : 0;
}

// Ascending and each once in the list: the engine takes an IN list into an index of its own, and the ids of a long
// selection in the order of its rows land all over that index, several times slower than in order.
QString recordIds::sqlCondition(const QString& column, const QString& ids)
{
    const auto read = readIds(ids);
    if (read->numbers.empty())
        return column + " IN (" + read->asGiven + ")";

    const std::vector<Run> runs = runsOf(read->numbers);
    const auto isRange = [](const Run& run) { return size_t(run.last - run.first) + 1 >= kShortestRange; };
    const bool takesRanges = size_t(std::ranges::count_if(runs, isRange)) <= kMostRanges;
    QStringList terms;
    QString list;
    list.reserve(ids.size());
    for (const Run& run : runs) {
        if (takesRanges && isRange(run)) {
            terms << QString("%1 BETWEEN %2 AND %3").arg(column).arg(run.first).arg(run.last);
            continue;
        }
        for (qint64 number = run.first; number <= run.last; ++number)
            appendNumber(list, number);
    }
    if (!list.isEmpty())
        terms.prepend(column + " IN (" + list + ")");
    return terms.size() == 1 ? terms.front() : "(" + terms.join(" OR ") + ")";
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
