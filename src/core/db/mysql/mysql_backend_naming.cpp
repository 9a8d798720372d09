// Names, literals and the small pieces of dialect that the SQL builders ask for.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "platform/base/text.h"
#include "platform/sql/mysql_database.h"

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
// of the preferences keeps it for every language. A column that an older program or an administrator left in another
// character set, as the three-byte utf8mb3, takes none of the utf8mb4 collations: it is ordered as utf8mb4, which its
// index cannot give, so that its rows come in the same order as those of a utf8mb4 column. A column of a compound
// statement's rows, which the program names with a "$" at its end (as the linked lists' LINKBOX$), takes its character
// set from the tables' columns that it unites: where any column of the database is of another one, it is converted too.
QString imDB_MySQL::OrderedText(const QString& column) const
{
    const bool quick = imDB::SUPRT && imDB::SUPRT->DoQuickSort;
    const QString collation = quick || m_languageCollation.isEmpty() ? dialect().collation() : m_languageCollation;
    QString name = column;
    if (name.startsWith(u'`') && name.endsWith(u'`') && name.size() > 2)
        name = name.sliced(1, name.size() - 2);
    const TextSet& others = OfAnotherCharacterSet();
    if (others.contains(name) || (name.endsWith(u'$') && !others.empty()))
        return "CONVERT(" + column + " USING utf8mb4) COLLATE " + collation;
    return column + " COLLATE " + collation;
}

// Asked once a session, and again once the connection changes a table's definition or the database in use.
const TextSet& imDB_MySQL::OfAnotherCharacterSet() const
{
    if (!m_connection) {
        m_otherCharacterSets = {};
        return m_otherCharacterSets.columns;
    }
    if (m_otherCharacterSets.of == m_connection.get() && m_otherCharacterSets.at == m_connection->definitionChanges())
        return m_otherCharacterSets.columns;
    m_otherCharacterSets = {m_connection.get(), m_connection->definitionChanges(), {}};
    try {
        const auto found = m_connection->SelectSQL(
            "SELECT DISTINCT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
            "CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME<>'utf8mb4'");
        for (const RowSet& row : *found)
            m_otherCharacterSets.columns.insert(row.StringAt(0));
    } catch (const DatabaseException& error) {
        // Ordered as the program's own columns: a list of such a column then fails with the server's reason.
        imLog::Record(error.Message, "Fehler", "imDB_MySQL.OrderedText");
    }
    m_otherCharacterSets.at = m_connection->definitionChanges();
    return m_otherCharacterSets.columns;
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
