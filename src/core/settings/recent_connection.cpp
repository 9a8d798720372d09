#include "core/settings/recent_connection.h"

#include "platform/base/text.h"

#include <QStringList>

namespace {

constexpr qsizetype kFieldsBeforePath = 6;

QString fieldsBeforePath(const RecentConnection& c)
{
    return QStringList{c.databaseName, c.host, c.port, c.typeName, c.prefix, c.dataSource}.join(',');
}

} // namespace

RecentConnection RecentConnection::parse(const QString& text)
{
    const QStringList fields = text.split(',');
    QStringList pathParts = fields.mid(kFieldsBeforePath);
    const QString password = pathParts.size() > 1 ? pathParts.takeLast() : QString();
    return {fields.value(0), fields.value(1), fields.value(2),     fields.value(3),
            fields.value(4), fields.value(5), pathParts.join(','), password};
}

QString RecentConnection::toText() const
{
    // Only the path may hold commas. A local database is named after its file, so nothing is lost by this.
    RecentConnection stored = *this;
    if (!filePath.isEmpty())
        stored.databaseName.replace(',', ' ');
    return fieldsBeforePath(stored) + ',' + filePath + ',' + wrappedPassword;
}

bool RecentConnection::isSameAs(const RecentConnection& other) const
{
    return filePath == other.filePath && text::same(fieldsBeforePath(*this), fieldsBeforePath(other));
}
