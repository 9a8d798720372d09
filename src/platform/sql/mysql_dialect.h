// What a MySQL 8 server and a MariaDB server understand differently, so that the program's SQL is written once in
// MySQL 8's words and each difference is asked of one object. The connection picks it from the server's version before
// the session sets its character set, since the collation already differs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class MySQLDialect {
public:
    enum class Kind { mysql8, mariaDB };

    // MariaDB reports "10.11.19-MariaDB-0+deb12u1"; anything else is taken for MySQL.
    static const MySQLDialect& ForServerVersion(const QString& version);
    static const MySQLDialect& Of(Kind kind);

    Kind kind() const { return m_kind; }
    bool isMariaDB() const { return m_kind == Kind::mariaDB; }

    // The accent- and case-insensitive collation of utf8mb4 text.
    QString collation() const;
    // The server's collation of utf8mb4 text, sensitive to accents and not to case, that is meant to order text as
    // the language does ("sv" as in LanguageOrder::language()); empty where the server has none. Whether it does order
    // as the program's own order of that language is for the caller to find out.
    QString languageCollation(const QString& language) const;

    // A text column's default as an expression in parentheses, from UTF-8 bytes sent as a hexadecimal literal. MariaDB
    // stores the bytes of `_utf8mb4 X'..'` one by one as characters on a LONGTEXT column.
    QString textDefault(const QByteArray& utf8) const;

    // An expression that names this server and no other, for telling two connections' servers apart.
    QString serverIdentity() const;

    // The tail of an INSERT that replaces the given columns of a row whose key exists.
    QString upsertTail(const QStringList& quotedColumns) const;

    // A LIKE pattern's text as the server reads it. MariaDB takes a backslash as LIKE's escape even under
    // NO_BACKSLASH_ESCAPES, so a backslash meant as itself is doubled there.
    QString likePattern(const QString& pattern) const;

private:
    explicit constexpr MySQLDialect(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};
