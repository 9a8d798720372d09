// The connection settings of a backend on the test server, as the login window makes them.
#pragma once

#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "support/base/mysql_server.h"

// As the server's administrator unless another login is given.
inline Ref<imDBProperties> serverSettings(const support::MySQLServer& server, const QString& database,
                                          const QString& user = {}, const QString& password = {})
{
    auto settings = makeRef<imDBProperties>();
    settings->DatabaseType = imDB::isType::MySQL;
    settings->Host = server.host;
    settings->Port = server.port;
    settings->UserName = user.isEmpty() ? server.user : user;
    settings->Password = user.isEmpty() ? server.password : password;
    settings->DatabaseName = database;
    return settings;
}

// Roles outlive the database whose groups they are, and the test server is shared by all tests of a run.
inline void dropGroupRoles(const support::MySQLServer& server, const QString& database)
{
    const auto root = server.connect();
    const auto roles = root->SelectSQL("SELECT rolename FROM " +
                                       imDB_MySQL::AccountRoleCatalog(imDB_MySQL::AccountLiteral(database)) + " AS g");
    for (const RowSet& row : *roles)
        root->ExecuteSQL("DROP ROLE IF EXISTS " + imDB_MySQL::AccountLiteral(row.StringAt(0)));
}
