/*
 * Gives the SQL that differs between MySQL 8 and MariaDB, as text only, without asking a server.
 * ForServerVersion picks one of two shared instances, and each method branches on its kind.
 */
#include "platform/sql/mysql_dialect.h"

#include <QHash>

namespace {

constexpr auto kMySQL8 = MySQLDialect::Kind::mysql8;

} // namespace

const MySQLDialect& MySQLDialect::Of(Kind kind)
{
    static const MySQLDialect mysql8(Kind::mysql8);
    static const MySQLDialect mariaDB(Kind::mariaDB);
    return kind == kMySQL8 ? mysql8 : mariaDB;
}

const MySQLDialect& MySQLDialect::ForServerVersion(const QString& version)
{
    // Whatever does not name MariaDB, an empty text included, is taken for MySQL 8.
    return Of(version.contains(u"MariaDB", Qt::CaseInsensitive) ? Kind::mariaDB : kMySQL8);
}

QString MySQLDialect::collation() const
{
    return m_kind == kMySQL8 ? "utf8mb4_0900_as_ci" : "utf8mb4_uca1400_nopad_as_ci";
}

// MySQL 8 orders a language's own letters only in collations that ignore accents or heed case, where ties would fall
// otherwise than in the list.
QString MySQLDialect::languageCollation(const QString& language) const
{
    static const QHash<QString, QString> names = {
        {"sv", "swedish"},    {"fi", "swedish"},   {"da", "danish"},   {"nb", "danish"},   {"nn", "danish"},
        {"no", "danish"},     {"is", "icelandic"}, {"cs", "czech"},    {"sk", "slovak"},   {"pl", "polish"},
        {"hu", "hungarian"},  {"es", "spanish"},   {"et", "estonian"}, {"lv", "latvian"},  {"lt", "lithuanian"},
        {"ro", "romanian"},   {"sl", "slovenian"}, {"hr", "croatian"}, {"bs", "croatian"}, {"tr", "turkish"},
        {"vi", "vietnamese"}, {"eo", "esperanto"}, {"fa", "persian"},  {"si", "sinhala"},
    };
    // Codes must match exactly: "sv" is found, "sv-SE" is not and gives an empty name. On MariaDB,
    // "nb" leads to utf8mb4_uca1400_danish_nopad_as_ci.
    const QString name = names.value(language);
    if (m_kind == kMySQL8 || name.isEmpty())
        return {};
    return "utf8mb4_uca1400_" + name + "_nopad_as_ci";
}

QString MySQLDialect::textDefault(const QByteArray& utf8) const
{
    // Hex leaves nothing to quote or escape: the bytes C3 A5 become X'c3a5', whatever the
    // session's character set.
    const QString hex = "X'" + QString::fromLatin1(utf8.toHex()) + u'\'';
    return m_kind == kMySQL8 ? "(_utf8mb4 " + hex + u')' : "(CONVERT(" + hex + " USING utf8mb4))";
}

QString MySQLDialect::serverIdentity() const
{
    return m_kind == kMySQL8 ? "@@server_uuid" : "@@server_uid";
}

QString MySQLDialect::upsertTail(const QStringList& quotedColumns) const
{
    QStringList assignments;
    // Names must come quoted and are inserted as they are; at least one is needed for a complete
    // clause. A column c becomes c=incoming.c on MySQL 8, where "incoming" is the alias set below,
    // and c=VALUES(c) on MariaDB.
    for (const QString& column : quotedColumns)
        assignments << (m_kind == kMySQL8 ? column + "=incoming." + column : column + "=VALUES(" + column + u')');
    return (m_kind == kMySQL8 ? "AS incoming ON DUPLICATE KEY UPDATE " : "ON DUPLICATE KEY UPDATE ") +
           assignments.join(u',');
}

QString MySQLDialect::likePattern(const QString& pattern) const
{
    if (m_kind == kMySQL8)
        return pattern;
    // Doubles each backslash in a copy: a\_b becomes a\\_b.
    return QString(pattern).replace(u'\\', QStringLiteral("\\\\"));
}
