#include "platform/sql/mysql_dialect.h"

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
    return Of(version.contains(u"MariaDB", Qt::CaseInsensitive) ? Kind::mariaDB : kMySQL8);
}

QString MySQLDialect::collation() const
{
    return m_kind == kMySQL8 ? "utf8mb4_0900_as_ci" : "utf8mb4_uca1400_nopad_as_ci";
}

QString MySQLDialect::textDefault(const QByteArray& utf8) const
{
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
    for (const QString& column : quotedColumns)
        assignments << (m_kind == kMySQL8 ? column + "=incoming." + column : column + "=VALUES(" + column + u')');
    return (m_kind == kMySQL8 ? "AS incoming ON DUPLICATE KEY UPDATE " : "ON DUPLICATE KEY UPDATE ") +
           assignments.join(u',');
}

QString MySQLDialect::likePattern(const QString& pattern) const
{
    if (m_kind == kMySQL8)
        return pattern;
    return QString(pattern).replace(u'\\', QStringLiteral("\\\\"));
}
