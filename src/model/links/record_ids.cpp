#include "model/links/record_ids.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <algorithm>
#include <vector>

qint64 recordIds::parse(const QString& id)
{
    return text::isDigits(id) ? id.toLongLong() : 0;
}

QString recordIds::sqlList(const QString& ids)
{
    const QStringList list = ids.split(',', Qt::SkipEmptyParts);
    if (list.isEmpty() || !std::ranges::all_of(list, text::isDigits))
        throw DatabaseException("Invalid record identifier.");
    // Ascending and each once: the engine takes an IN list into an index of its own, and the ids of a long selection
    // in the order of its rows land all over that index, several times slower than in order.
    std::vector<qint64> numbers;
    numbers.reserve(size_t(list.size()));
    for (const QString& id : list) {
        const qint64 number = parse(id);
        if (number <= 0)
            return list.join(','); // no number that the engine reads the same way
        numbers.push_back(number);
    }
    std::ranges::sort(numbers);
    numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
    QString joined;
    joined.reserve(ids.size());
    for (const qint64 number : numbers) {
        if (!joined.isEmpty())
            joined += u',';
        joined += QString::number(number);
    }
    return joined;
}
