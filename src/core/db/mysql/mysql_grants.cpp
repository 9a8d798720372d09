/*
 * Maps the privilege columns of the grant tables to the names used in grant lines, and scans and
 * quotes the text of such lines. The scanner skips quoted text and anything in parentheses, so a
 * name or a column list is not taken for syntax. The quoting helper writes names in the form the
 * scanner skips.
 */
#include "core/db/mysql/mysql_grants.h"

namespace mysqlGrants {

// The order carries meaning: AccountSchemaPrivilegeMap cuts off a prefix, so a privilege that also
// exists per database must stay among the first 19 entries.
const PrivilegeColumn AccountGlobalPrivilegeMap[31] = {
    {"Select_priv", "SELECT"},
    {"Insert_priv", "INSERT"},
    {"Update_priv", "UPDATE"},
    {"Delete_priv", "DELETE"},
    {"Create_priv", "CREATE"},
    {"Drop_priv", "DROP"},
    {"Grant_priv", "GRANT OPTION"},
    {"References_priv", "REFERENCES"},
    {"Index_priv", "INDEX"},
    {"Alter_priv", "ALTER"},
    {"Create_tmp_table_priv", "CREATE TEMPORARY TABLES"},
    {"Lock_tables_priv", "LOCK TABLES"},
    {"Create_view_priv", "CREATE VIEW"},
    {"Show_view_priv", "SHOW VIEW"},
    {"Create_routine_priv", "CREATE ROUTINE"},
    {"Alter_routine_priv", "ALTER ROUTINE"},
    {"Execute_priv", "EXECUTE"},
    {"Event_priv", "EVENT"},
    {"Trigger_priv", "TRIGGER"},
    {"Reload_priv", "RELOAD"},
    {"Shutdown_priv", "SHUTDOWN"},
    {"Process_priv", "PROCESS"},
    {"File_priv", "FILE"},
    {"Show_db_priv", "SHOW DATABASES"},
    {"Super_priv", "SUPER"},
    {"Repl_slave_priv", "REPLICATION SLAVE"},
    {"Repl_client_priv", "REPLICATION CLIENT"},
    {"Create_user_priv", "CREATE USER"},
    {"Create_tablespace_priv", "CREATE TABLESPACE"},
    {"Create_role_priv", "CREATE ROLE"},
    {"Drop_role_priv", "DROP ROLE"},
};

std::span<const PrivilegeColumn> AccountSchemaPrivilegeMap()
{
    // Select_priv through Trigger_priv; Reload_priv is the first entry left out.
    constexpr size_t kSchemaPrivileges = 19;
    return std::span(AccountGlobalPrivilegeMap).first(kSchemaPrivileges);
}

const QStringList kFullPrivilegeSet = {"SELECT", "INSERT", "UPDATE", "DELETE",  "CREATE",
                                       "ALTER",  "DROP",   "INDEX",  "TRIGGER", "CREATE TEMPORARY TABLES"};
const QStringList kAdminGroupForgoes = {"CREATE ROUTINE", "ALTER ROUTINE", "GRANT OPTION"};

// A doubled quote character inside a quote is the character itself.
qsizetype GrantKeywordAt(const QString& text, const QString& keyword)
{
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Quotes are tested before parentheses and the keyword. In "SELECT (`a ON b`) ON `d`.*"
        // the search for " ON " passes over the quoted one and returns 17.
        if (!quote.isNull()) {
            if (c == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote)
                    ++i;
                else
                    quote = QChar();
            }
        } else if (c == u'`' || c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && QStringView(text).mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString GrantIdentifier(const QString& name)
{
    // The name a`b becomes `a``b`.
    return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
}

} // namespace mysqlGrants
