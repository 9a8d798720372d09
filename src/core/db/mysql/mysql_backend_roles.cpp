// The four groups of a database as roles on the server, the members of each, and the permission level that the
// logged-in account's grants give it. MySQL 8 and MariaDB keep roles differently: MariaDB names a role without a host,
// keeps memberships in mysql.roles_mapping, activates one role at a time and needs the admin option to grant a role.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/mysql/mysql_grants.h"
#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

namespace {

// Ties a database's four groups to server roles, creates those roles with their grants, lists and
// assigns their members, and works out what the logged-in account may do. AccountRoleCatalog is
// the common root: a derived table of group name, rank and role name that the queries join or
// filter. Rights are read from the SHOW GRANTS lines by EffectiveAccountPrivileges;
// imPermissionLevel turns the resulting set into a level, and AccessibleLoginDatabases repeats the
// reading for each database. CreateUserGroupRights has to have made the roles before a group can
// be listed or given to an account.
constexpr qint64 kFoundByBackend = -1;
// These equal the sortorder values in AccountRoleCatalog and the positions in the role list that
// CreateUserGroupRights builds, so the order has to change in all of them together.
enum GroupOrder { kAdminGroup = 0, kSuperuserGroup = 1 };

} // namespace

// The argument is an SQL expression, not a name, and appears four times. A group name of up to 32
// characters is its own role name; a longer one becomes kp_ and 29 hex digits of its hash, again
// 32 in all. For the database shop the admin role is shop_admin; a database name of 30 characters
// gives a group name of 36 and so a hashed role. The hash depends on the name alone, so each query
// arrives at the same role.
QString imDB_MySQL::AccountRoleCatalog(const QString& database)
{
    return QString("(SELECT groupname,sortorder,IF(CHAR_LENGTH(groupname)<=32,groupname,"
                   "CONCAT('kp_',LEFT(SHA2(groupname,256),29))) AS rolename FROM (SELECT CONCAT(%1,'_admin') AS "
                   "groupname,0 AS sortorder UNION ALL SELECT CONCAT(%1,'_superuser'),1 UNION ALL SELECT "
                   "CONCAT(%1,'_user'),2 UNION ALL SELECT CONCAT(%1,'_guest'),3) AS logicalgroups)")
        .arg(database);
}

QString imDB_MySQL::roleIdentity(const QString& roleName) const
{
    return dialect().isMariaDB() ? AccountLiteral(roleName) : AccountLiteral(roleName) + "@'%'";
}

// Of the database's roles that the account may use, the one with the lowest sortorder wins: a
// member of both shop_user and shop_admin gets shop_admin. The name is bound four times, once for
// each placeholder in the catalogue.
void imDB_MySQL::activateGroupRole(MySQLDatabase& connection, const QString& database)
{
    const auto role = connection.SelectSQL("SELECT g.rolename FROM " + AccountRoleCatalog("?") +
                                               " AS g JOIN information_schema.APPLICABLE_ROLES AS a "
                                               "ON BINARY a.ROLE_NAME=BINARY g.rolename AND a.GRANTEE=CURRENT_USER() "
                                               "ORDER BY g.sortorder LIMIT 1",
                                           {database, database, database, database});
    // Without a matching role NONE is set, so the role of a database tried before does not stay
    // active and lend its rights.
    connection.SetUpSession(role->RowCount() > 0 ? "SET ROLE " + AccountLiteral(role->StringAt(0)) : "SET ROLE NONE");
}

// An empty result always comes with a recorded error, so callers only test for empty and return.
QString imDB_MySQL::AccountDatabase()
{
    try {
        const QString name = m_connection->SelectValue("SELECT DATABASE()").StringValue();
        if (name.isEmpty())
            Fail(kFoundByBackend, imStrings::imMySQLUINoDatabase());
        return name;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return {};
    }
}

// Translates a group name into its role name, which differs when the group name is too long. The
// comparison is binary: Shop_Admin does not find shop_admin. An empty result means that the error
// is recorded.
QString imDB_MySQL::AccountRoleName(const QString& group)
{
    try {
        const auto rows = m_connection->SelectSQL(
            "SELECT rolename FROM " + AccountRoleCatalog() + " AS g WHERE BINARY groupname=?", {group});
        if (rows->RowCount() > 0)
            return rows->StringAt(0);
        Fail(kFoundByBackend, imStrings::imMySQLUIUnknownGroup());
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
    }
    return {};
}

// Reads everything it needs first, then collects all statements and runs them as one batch, so a
// failed check leaves the server unchanged. A failure within the batch does leave the earlier
// statements in effect; CREATE ROLE IF NOT EXISTS lets the whole be run again.
bool imDB_MySQL::CreateUserGroupRights()
{
    if (!Ready())
        return false;
    const QString database = AccountDatabase();
    if (database.isEmpty())
        return false;
    const bool mariaDB = dialect().isMariaDB();
    QStringList roles, statements, guards;
    // Paired with statements by index in ExecuteAccountCommands. A statement with parameters must
    // therefore have its values at its own position; those past the end of this list run without
    // any.
    QList<QVariantList> values;
    // Stays false on MariaDB, so wildcards in the database name are escaped there too.
    bool literalNames = false;
    try {
        const auto catalogue = m_connection->SelectSQL("SELECT groupname, rolename FROM " + AccountRoleCatalog() +
                                                       " AS g ORDER BY sortorder");
        // The order matters: roles[0] to roles[3] are admin, superuser, user and guest, and the
        // grants below address them by position.
        for (const RowSet& row : *catalogue)
            roles << row.Column("rolename").StringValue();
        // A name that an account can log in with is no role's.
        const QString existing = mariaDB ? "SELECT is_role FROM mysql.user WHERE BINARY User=? AND Host=''"
                                         : "SELECT account_locked FROM mysql.user WHERE BINARY User=? AND Host='%'";
        // No row means that the name is free, and Y that it is a role already; MySQL keeps a role
        // as a locked account, hence account_locked. Any other value stops here, before a single
        // statement has run.
        for (const QString& role : roles) {
            const auto rows = m_connection->SelectSQL(existing, {role});
            if (rows->RowCount() > 0 && !text::same(rows->StringAt(0), QStringLiteral("Y")))
                return Fail(kFoundByBackend, imStrings::imMySQLUIRoleNameUsed() + role);
            statements << "CREATE ROLE IF NOT EXISTS " + roleIdentity(role);
        }
        // Roles made by another administrator, whose grants the account procedures made under this one must make.
        if (mariaDB)
            RoleAdminOptionStatements(roles, statements, values);
        else
            literalNames = m_connection->SelectValue("SELECT @@partial_revokes").BooleanValue();
        guards = ScriptGuardStatements();
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }

    // Without partial revokes the server reads "_" and "%" of a database grant as wildcards.
    QString pattern = database;
    // The backslash is doubled first, otherwise those added for % and _ would be doubled as well.
    // my_shop becomes my\_shop; unescaped, the grant would also cover a database named my1shop.
    if (!literalNames)
        pattern.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'%', QStringLiteral("\\%"))
            .replace(u'_', QStringLiteral("\\_"));
    const QString target = mysqlGrants::GrantIdentifier(pattern) + ".*";
    const QString admin = roleIdentity(roles[kAdminGroup]);
    // Each read of the server's tables without the grant option, which an earlier version gave.
    const auto readable = [&](const QString& privileges, const QString& on) {
        // GRANT without the option does not take away one given before, so a REVOKE follows each
        // time. The GRANT comes first so that there is a grant on the table for the REVOKE to act
        // on.
        statements << "GRANT " + privileges + " ON " + on + " TO " + admin
                   << "REVOKE GRANT OPTION ON " + on + " FROM " + admin;
    };

    // The admin group manages its members through the database's account procedures, and holds no right on the whole
    // server. Nor does it store routines, since one that runs with its caller's rights would run with a server
    // administrator's when that administrator uses the database (reads a view that calls it, say), nor pass rights on.
    statements << "GRANT ALL PRIVILEGES ON " + target + " TO " + admin
               << "REVOKE " + mysqlGrants::kAdminGroupForgoes.join(", ") + " ON " + target + " FROM " + admin;
    // The right on mysql.user is given column by column, so the admin group can read only what is
    // collected here. A query that members of the group run and that needs a further column of
    // that table needs it added to this list.
    QStringList columns = {"User", "Host"};
    if (mariaDB)
        columns << "is_role"
                << "default_role";
    else
        columns << "account_locked";
    // MySQL's mysql.user has columns for the role privileges and MariaDB's has not. Naming a
    // column that the table lacks would make the GRANT fail and end the batch.
    for (const auto& [column, privilege] : mysqlGrants::AccountGlobalPrivilegeMap) {
        const bool roleColumn = QByteArrayView(column).endsWith("role_priv");
        if (!(mariaDB && roleColumn))
            columns << mysqlGrants::GrantIdentifier(column);
    }
    readable("SELECT (" + columns.join(u',') + ")", "mysql.user");
    // Both servers share these tables; the role tables added below differ. One that the server
    // does not have would stop the batch at its GRANT.
    QStringList tables = {"db", "tables_priv", "columns_priv", "procs_priv"};
    if (!mariaDB)
        tables << "global_grants";
    tables << "proxies_priv";
    if (mariaDB)
        tables << "roles_mapping";
    else
        tables << "role_edges"
               << "default_roles";
    for (const QString& table : tables)
        readable("SELECT", "mysql." + mysqlGrants::GrantIdentifier(table));
    // Superuser and user receive the same rights on the tables. Only the role's name tells them
    // apart, which is why imPermissionLevel asks for the active role at its end.
    statements << "GRANT SELECT, INSERT, UPDATE, DELETE ON " + target + " TO " + roleIdentity(roles[1])
               << "GRANT SELECT, INSERT, UPDATE, DELETE ON " + target + " TO " + roleIdentity(roles[2])
               << "GRANT SELECT ON " + target + " TO " + roleIdentity(roles[3]);
    // The guards come last, after the roles, the grants and the procedures.
    statements << AccountProcedureStatements() << guards;
    return ExecuteAccountCommands(statements, false, values);
}

// The join with mysql.user leaves out groups whose role does not exist on the server yet, so the
// result may hold fewer than four rows. An empty reference means failure, unlike a row set without
// rows.
Ref<RowSet> imDB_MySQL::ShowGroups()
{
    if (!Ready())
        return {};
    const QString role =
        dialect().isMariaDB() ? "u.Host='' WHERE u.is_role='Y'" : "u.Host='%' WHERE u.account_locked='Y'";
    try {
        return m_connection->SelectSQL("SELECT g.groupname FROM " + AccountRoleCatalog() +
                                       " AS g JOIN mysql.user AS u ON BINARY u.User=BINARY g.rolename AND " + role +
                                       " ORDER BY g.sortorder");
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return {};
    }
}

// On MariaDB the rows with an empty host are roles that hold the group's role, not members; and the server gives each
// new role to the account that made it, with the admin option, so that it may grant it: such an account with a right
// of its own on the whole server holds the role to hand it out and is no member either.
Ref<RowSet> imDB_MySQL::ShowUsersInGroup(const QString& group)
{
    if (!Ready())
        return {};
    const QString role = AccountRoleName(group);
    if (role.isEmpty())
        return {};
    const bool mariaDB = dialect().isMariaDB();
    // username is for display and names the host only where the same name exists more than once:
    // kim alone, but kim (localhost) if there is also a kim@%. accountidentity always holds
    // name@host, the form that FindAccount matches first.
    const QString user = mariaDB ? "e.User" : "e.TO_USER", host = mariaDB ? "e.Host" : "e.TO_HOST";
    const QString from = mariaDB ? "mysql.roles_mapping e WHERE BINARY e.Role=? AND e.Host<>'' AND NOT "
                                   "(e.Admin_option='Y' AND EXISTS (SELECT 1 FROM mysql.user c WHERE BINARY "
                                   "c.User=BINARY e.User AND c.Host=e.Host AND c.Create_user_priv='Y'))"
                                 : "mysql.role_edges e WHERE BINARY e.FROM_USER=? AND e.FROM_HOST='%'";
    try {
        return m_connection->SelectSQL(
            QString("SELECT CASE WHEN (SELECT COUNT(*) FROM mysql.user u WHERE BINARY u.User=BINARY %1)>1 THEN "
                    "CONCAT(%1,' (',%2,')') ELSE %1 END AS username, CONCAT(%1,'@',%2) AS accountidentity FROM %3 "
                    "ORDER BY %1,%2")
                .arg(user, host, from),
            {role});
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return {};
    }
}

bool imDB_MySQL::UserAddToGroup(const QString& user, const QString& group)
{
    return AssignAccountGroup(user, group);
}

// Grants the group's role and makes it a default role; whatever else the account holds stays.
bool imDB_MySQL::AssignAccountGroup(const QString& user, const QString& group)
{
    // The account, the role and the rank are all looked up before the first change, so a mistyped
    // user or group alters nothing.
    QString name, host;
    if (!Ready() || !FindAccount(user, name, host))
        return false;
    const QString roleName = AccountRoleName(group);
    if (roleName.isEmpty())
        return false;
    const auto order = AccountGroupOrder(group);
    // An unknown group gives no value here as well, so the one test below covers a missing rank
    // and a failed check for the procedures.
    const auto procedures = order ? CallsAccountProcedures() : std::nullopt;
    if (!procedures)
        return false;
    if (*procedures)
        return CallAccountProcedure(kAssignGroup, {name, host, *order, 0}, false);
    const QString account = AccountLiteral(name) + u'@' + AccountLiteral(host);
    const QString role = roleIdentity(roleName);
    try {
        if (dialect().isMariaDB()) {
            // Without the account procedures members of the admin group grant the lower groups' roles themselves, for
            // which they need the admin option. An account has one default role there, and setting another's needs
            // rights on the server's own tables, so the login activates the database's role itself and a default is
            // set only where the rights allow.
            const auto state = ReadAccountProcedures();
            if (!state)
                return false;
            const bool isAdminGroup = *order == kAdminGroup && !state->installed;
            if (!ExecuteAccountCommands(
                    {"GRANT " + role + " TO " + account + (isAdminGroup ? " WITH ADMIN OPTION" : "")}, false))
                return false;
            // An account that already has a default role, perhaps another database's, keeps it.
            if (m_connection
                    ->SelectValue("SELECT default_role FROM mysql.user WHERE BINARY User=? AND Host=?", {name, host})
                    .StringValue()
                    .isEmpty()) {
                // The role is granted already, so a refusal here is no failure of the assignment:
                // the result is ignored and the recorded error is cleared.
                ExecuteAccountCommands({"SET DEFAULT ROLE " + role + " FOR " + account}, false);
                ResetAPIError();
            }
            return true;
        }
        // SET DEFAULT ROLE replaces the whole list, so the present defaults are read and the new
        // role is added to them. An account with the default 'shop_user'@'%' that joins
        // store_guest ends with both. The entries are written in the form of roleIdentity, so a
        // role that is already a default appears once.
        TextSet defaults;
        const auto rows = m_connection->SelectSQL(
            "SELECT DEFAULT_ROLE_USER,DEFAULT_ROLE_HOST FROM mysql.default_roles WHERE BINARY User=? AND Host=?",
            {name, host});
        for (const RowSet& row : *rows)
            defaults.insert(AccountLiteral(row.StringAt(0)) + u'@' + AccountLiteral(row.StringAt(1)));
        defaults.insert(role);
        return ExecuteAccountCommands(
            {"GRANT " + role + " TO " + account,
             "SET DEFAULT ROLE " + QStringList(defaults.begin(), defaults.end()).join(u',') + " TO " + account},
            false);
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
}

// Gives the rank from 0 for admin to 3 for guest. As 0 is a valid rank, callers must test whether
// there is a value, not the value itself.
std::optional<int> imDB_MySQL::AccountGroupOrder(const QString& group)
{
    try {
        const auto rows = m_connection->SelectSQL(
            "SELECT sortorder FROM " + AccountRoleCatalog() + " AS g WHERE BINARY groupname=?", {group});
        if (rows->RowCount() > 0)
            return int(rows->ColumnAt(0).IntegerValue());
        Fail(kFoundByBackend, imStrings::imMySQLUIUnknownGroup());
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
    }
    return std::nullopt;
}

// Tells whether a grant's scope covers the database. A grant on a single table, as
// `shop`.`events`, does not end in .* and never matches; the caller deals with *.* before. The
// query at the end may throw, and that is left to the caller to catch.
bool imDB_MySQL::GrantMatchesDatabase(const QString& scope, const QString& database, bool literal)
{
    if (!scope.endsWith(u".*"))
        return false;
    QString pattern = scope.chopped(2);
    if (pattern.size() >= 2 && pattern.startsWith(u'`') && pattern.endsWith(u'`'))
        pattern = pattern.mid(1, pattern.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    // With partial revokes on, the server takes the name as written, so _ and % stand for
    // themselves.
    if (literal)
        return pattern == database;
    // The pattern's backslash escapes become escapes with =, the character named in the ESCAPE
    // clause: my\_shop turns into my=_shop and matches only my_shop, while a bare _ or % stays a
    // wildcard. An = in the name itself is doubled so that it is read literally.
    QString like;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\' && i + 1 < pattern.size())
            like += u'=' + pattern[++i];
        else if (pattern[i] == u'=')
            like += QStringLiteral("==");
        else
            like += pattern[i];
    }
    return m_connection->SelectValue("SELECT BINARY ? LIKE BINARY ? ESCAPE '='", {database, like}).BooleanValue();
}

// The grant lines hold password hashes: they are read here and never logged or shown.
std::optional<TextSet> imDB_MySQL::EffectiveAccountPrivileges(TextSet& global, const QString& database, bool withRoles)
{
    const bool mariaDB = dialect().isMariaDB();
    try {
        // MariaDB gets a constant 0 in the third column, so the same reading by position serves
        // both servers.
        const auto state = m_connection->SelectSQL(mariaDB ? "SELECT DATABASE(),CURRENT_ROLE(),0"
                                                           : "SELECT DATABASE(),CURRENT_ROLE(),@@partial_revokes");
        const QString target = database.isEmpty() ? state->StringAt(0) : database;
        const QString roles = state->StringAt(1);
        const bool literal = state->ColumnAt(2).BooleanValue();
        // MariaDB's plain SHOW GRANTS holds those of the active role; naming the account would leave them out.
        QString show = mariaDB && withRoles ? "SHOW GRANTS" : "SHOW GRANTS FOR CURRENT_USER()";
        // For a named account MySQL lists the privileges of its roles only with USING.
        // CURRENT_ROLE() gives the active roles already quoted and separated by commas, so its
        // text can follow as it is.
        if (!mariaDB && withRoles && !roles.isEmpty() && roles != u"NONE")
            show += " USING " + roles;
        QStringList lines;
        const auto grants = m_connection->SelectSQL(show);
        for (const RowSet& row : *grants)
            lines << row.StringAt(0);

        // The caller's set is emptied first, so that nothing from an earlier call counts as a
        // right.
        global.clear();
        TextSet onDatabase, revoked;
        for (const QString& line : lines) {
            const bool revoke = line.startsWith(u"REVOKE ");
            if (!revoke && !line.startsWith(u"GRANT "))
                continue;
            // For GRANT SELECT, INSERT ON `shop`.* TO `kim`@`%` the keyword ON is found at 20 and
            // TO at 32. The scope is then the 8 characters from 24, `shop`.*, and the privileges
            // are those from 6 up to 20. A line that grants a role has no ON and is skipped.
            const qsizetype on = mysqlGrants::GrantKeywordAt(line, " ON ");
            const qsizetype to = mysqlGrants::GrantKeywordAt(line, revoke ? " FROM " : " TO ");
            if (on < 0 || to < on)
                continue;
            const QString scope = line.mid(on + 4, to - on - 4);
            const bool isGlobal = scope == u"*.*";
            if (!isGlobal && !GrantMatchesDatabase(scope, target, literal))
                continue;
            TextSet& destination = revoke ? revoked : isGlobal ? global : onDatabase;
            // The lengths of "REVOKE " and "GRANT ", so that the list begins at the first
            // privilege.
            const qsizetype start = revoke ? 7 : 6;
            for (const QString& piece : line.mid(start, on - start).split(u',')) {
                const QString privilege = piece.trimmed().toUpper();
                // ALL is spelled out into single privileges so that callers can ask for each by
                // name. CREATE USER and SUPER exist only for the whole server and are added only
                // to a grant on *.*.
                if (privilege == u"ALL PRIVILEGES" || privilege == u"ALL") {
                    destination.insert(mysqlGrants::kFullPrivilegeSet.begin(), mysqlGrants::kFullPrivilegeSet.end());
                    if (isGlobal)
                        destination.insert({"CREATE USER", "SUPER"});
                } else {
                    destination.insert(privilege);
                }
            }
            // The grant option stands at the end of the line and not in the privilege list, so it
            // is kept under a name of its own, which imPermissionLevel looks for.
            if (isGlobal && !revoke && line.endsWith(u" WITH GRANT OPTION"))
                global.insert("@GRANT");
        }
        // Revokes cut down only what comes from the global grants; grants on the database are
        // added afterwards. Global SELECT and INSERT, INSERT revoked on the database and UPDATE
        // granted there leave SELECT and UPDATE.
        TextSet effective;
        for (const QString& privilege : global)
            if (!revoked.contains(privilege))
                effective.insert(privilege);
        effective.insert(onDatabase.begin(), onDatabase.end());
        return effective;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return std::nullopt;
    }
}

imPermissions::level imDB_MySQL::imPermissionLevel()
{
    using level = imPermissions::level;
    if (!Ready())
        return level::none;
    TextSet global;
    const auto privileges = EffectiveAccountPrivileges(global, {});
    // Without SELECT nothing can be shown, so other rights do not matter. A failure to read the
    // grants gives the same level, but with an error recorded.
    if (!privileges || !privileges->contains("SELECT"))
        return level::none;
    // One missing right to write is enough: SELECT, INSERT and UPDATE without DELETE still make a
    // guest.
    for (const char* change : {"INSERT", "UPDATE", "DELETE"})
        if (!privileges->contains(change))
            return level::guest;
    const auto holdsAll = [](const TextSet& set) {
        return std::all_of(mysqlGrants::kFullPrivilegeSet.begin(), mysqlGrants::kFullPrivilegeSet.end(),
                           [&](const QString& privilege) { return set.contains(privilege); });
    };
    // The server administrator is tested first, because such an account normally passes the next
    // test as well. The second holdsAll looks at the rights after revokes, so one that is revoked
    // on this database denies the level.
    if (global.contains("CREATE USER") && global.contains("@GRANT") && holdsAll(global) && holdsAll(*privileges))
        return level::admin;
    if (holdsAll(*privileges))
        return level::dbadmin;
    // MySQL's enabled_roles has a host for each role and MariaDB's has none. The text continues
    // the ON condition, so it has to stand before WHERE.
    const QString host = dialect().isMariaDB() ? QString() : QStringLiteral(" AND e.ROLE_HOST='%'");
    try {
        const bool superuser =
            m_connection
                ->SelectSQL("SELECT 1 FROM information_schema.enabled_roles AS e JOIN " + AccountRoleCatalog() +
                            " AS g ON BINARY e.ROLE_NAME=BINARY g.rolename" + host + " WHERE g.sortorder=1 LIMIT 1")
                ->RowCount() > 0;
        return superuser ? level::superuser : level::user;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return level::none;
    }
}

Ref<RowSet> imDB_MySQL::AccessibleLoginDatabases(bool& serverAdministrator, TextSet& administeredDatabases)
{
    serverAdministrator = false;
    administeredDatabases.clear();
    if (!Ready())
        return {};
    // Level none may mean no rights or a failed query; Error() tells the two apart, and only the
    // failure ends the call.
    serverAdministrator = imPermissionLevel() == imPermissions::level::admin;
    if (Error())
        return {};
    const bool mariaDB = dialect().isMariaDB();
    const QString listing = "SELECT SCHEMA_NAME FROM information_schema.schemata WHERE SCHEMA_NAME NOT IN "
                            "('information_schema','mysql','performance_schema','sys') ORDER BY SCHEMA_NAME";
    try {
        // On MariaDB a database shows only while one of its roles is active, so each role is tried in turn.
        QStringList candidates;
        // Adds what the active role shows and skips names that are there already, since a database
        // may be visible under several roles.
        const auto collect = [&] {
            const auto rows = m_connection->SelectSQL(listing);
            for (const RowSet& row : *rows)
                if (!candidates.contains(row.StringAt(0)))
                    candidates << row.StringAt(0);
        };
        // Remembered before the loops below switch roles, so that the session can go back to it.
        const QString activeRole = m_connection->SelectValue("SELECT CURRENT_ROLE()").StringValue();
        const auto restoreRole = [&] {
            m_connection->ExecuteSQL(activeRole.isEmpty() || activeRole == u"NONE"
                                         ? "SET ROLE NONE"
                                         : "SET ROLE " + AccountLiteral(activeRole));
        };
        // The first pass runs under the role that is active now; on MariaDB the roles then add
        // what they alone make visible.
        collect();
        if (mariaDB && !serverAdministrator) {
            const auto roles = m_connection->SelectSQL(
                "SELECT ROLE_NAME FROM information_schema.APPLICABLE_ROLES WHERE GRANTEE=CURRENT_USER()");
            for (const RowSet& row : *roles) {
                m_connection->ExecuteSQL("SET ROLE " + AccountLiteral(row.StringAt(0)));
                collect();
            }
        }
        QStringList accepted;
        for (const QString& name : candidates) {
            // For a server administrator every candidate is accepted unchecked and
            // administeredDatabases stays empty, so the caller has to look at serverAdministrator
            // as well.
            if (!serverAdministrator) {
                // The database's own role must be active before the grants are read, because
                // MariaDB's SHOW GRANTS lists only the active role's.
                if (mariaDB)
                    activateGroupRole(*m_connection, name);
                TextSet scratch;
                const auto privileges = EffectiveAccountPrivileges(scratch, name);
                // An unreadable set of grants ends the whole call rather than dropping one
                // database silently; the role is put back first.
                if (!privileges) {
                    restoreRole();
                    return {};
                }
                if (!privileges->contains("SELECT"))
                    continue;
                if (std::all_of(mysqlGrants::kFullPrivilegeSet.begin(), mysqlGrants::kFullPrivilegeSet.end(),
                                [&](const QString& privilege) { return privileges->contains(privilege); }))
                    administeredDatabases.insert(name);
            }
            // The literals become a chain of SELECTs joined by UNION, so the names come back as a
            // row set with a SCHEMA_NAME column. With none accepted the query still has that
            // column but gives no rows.
            accepted << SchemaLiteral(name);
        }
        if (mariaDB)
            restoreRole();
        // Every database is in the list, so the filter keeps them whatever role is active now.
        return m_connection->SelectSQL(
            QString("SELECT SCHEMA_NAME FROM (SELECT %1) AS s ORDER BY SCHEMA_NAME")
                .arg(accepted.isEmpty() ? "NULL AS SCHEMA_NAME FROM DUAL WHERE 1=0"
                                        : accepted.join(" AS SCHEMA_NAME UNION SELECT ") + " AS SCHEMA_NAME"));
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return {};
    }
}
