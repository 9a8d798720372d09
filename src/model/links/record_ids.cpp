#include "model/links/record_ids.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

qint64 recordIds::parse(const QString& id)
{
    return text::isDigits(id) ? id.toLongLong() : 0;
}

QString recordIds::sqlList(const QString& ids)
{
    const QStringList list = ids.split(',', Qt::SkipEmptyParts);
    if (list.isEmpty() || !std::ranges::all_of(list, text::isDigits))
        throw DatabaseException("Invalid record identifier.");
    return list.join(',');
}
