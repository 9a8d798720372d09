// Reading the grant lines that the server prints for SHOW GRANTS: keywords outside quotes and parentheses, scopes, and
// the privilege columns of the server's grant tables.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace mysqlGrants {

// The position of `keyword` in `text` outside quotes and parentheses, ignoring case; -1 if there is none.
qsizetype GrantKeywordAt(const QString& text, const QString& keyword);
// A name in backquotes, with backquotes inside doubled.
QString GrantIdentifier(const QString& name);
// The Y/N columns of the server's table of accounts and the privileges they stand for, in the table's order.
struct PrivilegeColumn {
    const char* column;
    const char* privilege;
};
extern const PrivilegeColumn AccountGlobalPrivilegeMap[31];
// The first of them, those that the table of database grants has too.
std::span<const PrivilegeColumn> AccountSchemaPrivilegeMap();
// The privileges that ALL stands for on a database: what a group needs to administer one.
extern const QStringList kFullPrivilegeSet;
// The privileges on a database that its admin group does without, although ALL gives them: a routine stored there
// can run with the rights of whoever calls it, a server administrator's too, and the grant option would let its members
// give rights to any account of the server, those of other databases included.
extern const QStringList kAdminGroupForgoes;

} // namespace mysqlGrants
