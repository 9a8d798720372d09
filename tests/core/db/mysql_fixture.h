// The connection settings of a backend on the test server, as the login window makes them.
#pragma once

#include "core/db/layout/layout_store.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "platform/sql/sqlite_database.h"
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

// The stored layout of the backend's database in a database in memory, as the layout editor holds it while it works.
inline Ref<SQLiteDatabase> workingLayoutOf(imDB_MySQL& backend)
{
    auto working = makeRef<SQLiteDatabase>();
    working->Connect();
    working->ExecuteSQL("CREATE TABLE " + imDB::GetScreenFieldsDefinition());
    const auto stored = backend.SelectChecked("SELECT * FROM " + backend.SchemaPrefix() + "screen_fields ORDER BY id");
    const QStringList columns = stored->ColumnNames();
    const auto insert = working->Prepare("INSERT INTO screen_fields (" + columns.join(',') + ") VALUES (" +
                                         QStringList(columns.size(), "?").join(',') + ")");
    for (const RowSet& row : *stored) {
        QVariantList values;
        for (int c = 0; c < row.ColumnCount(); ++c)
            values << row.ColumnAt(c).Value();
        insert->ExecuteSQL(values);
    }
    return working;
}
