#include "platform/sql/quoting.h"

namespace sql {

QString escape(const QString& text)
{
    return QString(text).replace(u'\'', u"''"_qs);
}

QString quote(const QString& text)
{
    return u'\'' + escape(text) + u'\'';
}

// Not double quotes: SQLite reads a misspelt name in those as a text literal and reports nothing.
QString identifier(const QString& name)
{
    return u'`' + QString(name).replace(u'`', u"``"_qs) + u'`';
}

} // namespace sql
