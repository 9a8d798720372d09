// Names, literals and the small pieces of dialect that the SQL builders ask for.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/base/text.h"

namespace {

constexpr qsizetype kLongestName = 64;

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

QString imDB_MySQL::SchemaName(const QString& name)
{
    if (name.isEmpty() || name.size() > kLongestName || !std::all_of(name.begin(), name.end(), isNameCharacter))
        return {};
    return u'`' + name + u'`';
}

QString imDB_MySQL::SchemaPrefix() const
{
    const QString prefix = TablePrefix.isEmpty() ? imDB::prefix() : TablePrefix;
    return m_lowercaseNames ? prefix.toLower() : prefix;
}

QString imDB_MySQL::SchemaLiteral(const QString& text)
{
    if (text.isEmpty())
        return "''";
    return "_utf8mb4 X'" + QString::fromLatin1(text.toUtf8().toHex()) + u'\'';
}

QString imDB_MySQL::SchemaTarget(const QString& moduleOrLink)
{
    if (moduleOrLink.startsWith(u"link_", Qt::CaseInsensitive))
        return moduleOrLink;
    if (text::same(moduleOrLink, QStringLiteral("address")))
        return "addresses";
    return moduleOrLink + u's';
}

const QStringList& imDB_MySQL::SchemaModules()
{
    static const QStringList names = [] {
        QStringList all = {"address", "event", "info", "item", "finance", "location"};
        const QStringList codes = {"adr", "evt", "inf", "itm", "fin", "loc"};
        for (qsizetype first = 0; first < codes.size(); ++first)
            for (qsizetype second = first; second < codes.size(); ++second)
                all << "link_" + codes[first] + u'_' + codes[second];
        return all;
    }();
    return names;
}

QString imDB_MySQL::EditLiteral(const QString& value, const QString& columnType, bool) const
{
    static const TextSet emptyIsNull = {"date", "datetime", "timestamp", "time", "integer",
                                        "int",  "bigint",   "double",    "real"};
    if (emptyIsNull.contains(columnType) && value.trimmed().isEmpty())
        return "NULL";
    return SchemaLiteral(value);
}

// Compared as text whatever the column's type, ignoring case but not accents.
QString imDB_MySQL::SearchPredicate(const QString& column, const QString& preparedPattern) const
{
    const QString quoted = SchemaName(column);
    if (quoted.isEmpty())
        return "0=1";
    return "CAST(" + quoted + " AS CHAR CHARACTER SET utf8mb4) COLLATE " + dialect().collation() + " LIKE " +
           SchemaLiteral(dialect().likePattern(preparedPattern));
}

// The server's Unicode order ignores case, and places a letter with an accent beside its base letter; the quick sort
// of the preferences keeps it for every language.
QString imDB_MySQL::OrderedText(const QString& column) const
{
    const bool quick = imDB::SUPRT && imDB::SUPRT->DoQuickSort;
    return column + " COLLATE " +
           (quick || m_languageCollation.isEmpty() ? dialect().collation() : m_languageCollation);
}

bool imDB_MySQL::LeavesLanguageOrderToTheCaller() const
{
    return m_languageCollation.isEmpty() && !(imDB::SUPRT && imDB::SUPRT->DoQuickSort);
}

QString imDB_MySQL::AddressOrder() const
{
    return " ORDER BY " + OrderedText("LastName") + ", " + OrderedText("FirstName") + ", id";
}

QString imDB_MySQL::LinkOrder() const
{
    return " ORDER BY " + OrderedText("Linkbox") + ", id";
}
