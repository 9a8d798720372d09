// Moving an account from one group of a database to another: whatever gives it access to this database is revoked and
// the target group's role granted, and nothing it holds on other databases or on the whole server is touched. Where the
// account's rights cannot be told apart that cleanly, the move is refused before anything changes. The plan is read
// again afterwards: it must then consist of the grant of the target role alone.
//
// MariaDB names a role without a host, keeps memberships in mysql.roles_mapping and one default role in mysql.user,
// takes one REVOKE per role, and lets a database's administrator grant the group roles only with the admin option.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/mysql/mysql_grants.h"
#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

namespace {

// The error number for refusals decided in this code, as opposed to numbers that arrive with a
// DatabaseException from the server.
constexpr qint64 kFoundByBackend = -1;
// Compared with the sortorder column of the role catalogue, so the values must match what is
// stored there. checkTargetRole picks the expected privileges by them and finish treats the admin
// group apart.
enum GroupOrder { kAdminGroup = 0, kSuperuserGroup = 1, kUserGroup = 2, kGuestGroup = 3 };

// A node of a role tree: a name and a host, compared exactly.
struct Node {
    QString name, host;
    bool operator==(const Node&) const = default;
};

// For refusals during planning, when no command has run yet. MoveAccountGroupStrict takes the
// sentence out again when the plan fails after the commands, because it would then be untrue.
QString noChanges(const QString& reason)
{
    return reason + " " + imStrings::imMySQLNoChanges();
}

// Splits at commas outside quotes and parentheses, so "SELECT (`a`,`b`), INSERT" gives two items,
// "SELECT (`a`,`b`)" and "INSERT". An empty list gives no items, and a comma at the very end adds
// no empty one.
QStringList SplitGrantPrivileges(const QString& list)
{
    QStringList items;
    QString rest = list;
    while (!rest.isEmpty()) {
        const qsizetype comma = mysqlGrants::GrantKeywordAt(rest, ",");
        if (comma < 0) {
            items << rest.trimmed();
            break;
        }
        items << rest.left(comma).trimmed();
        rest = rest.mid(comma + 1);
    }
    return items;
}

// Takes the database out of a scope: "PROCEDURE `shop`.`p`" and "`shop`.*" both give shop. The
// result is empty for "*.*" and for any scope whose first part is not in backquotes, so it equals
// no real database name. Wildcards and backslashes in the name are returned as they stand.
QString GrantScopeDatabase(QString scope)
{
    if (scope.startsWith(u"FUNCTION "))
        scope = scope.mid(9);
    if (scope.startsWith(u"PROCEDURE "))
        scope = scope.mid(10);
    // The search skips quoted text, so a dot inside a database name does not end the name early.
    const qsizetype dot = mysqlGrants::GrantKeywordAt(scope, ".");
    if (dot < 0)
        return {};
    const QString part = scope.left(dot);
    if (part.size() < 2 || !part.startsWith(u'`') || !part.endsWith(u'`'))
        return {};
    return part.mid(1, part.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
}

// Tells whether a grant covers this one database and no other. In a scope ending in ".*" the
// server reads "_" and "%" as wildcards and a backslash as their escape: `my\_db`.* is exact for
// my_db, while `my_db`.* is not, since it also covers myxdb. Table and routine scopes, and all
// scopes when literal is set, are compared as plain names.
bool IsExactDatabaseGrant(const QString& scope, const QString& database, bool literal)
{
    const QString name = GrantScopeDatabase(scope);
    if (!scope.endsWith(u".*") || literal)
        return name == database;
    QString plain;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'\\') {
            // A backslash at the end escapes nothing, so the pattern counts as not exact.
            if (i + 1 >= name.size())
                return false;
            plain += name[++i];
        } else if (name[i] == u'_' || name[i] == u'%') {
            return false;
        } else {
            plain += name[i];
        }
    }
    return plain == database;
}

// Turns the value of a SET column into the list a REVOKE takes: "Select,Grant" becomes "SELECT,
// GRANT OPTION", since the tables store the grant option under a shorter name. An empty value
// gives an empty string, which the callers use to leave the line out.
QString AccountGrantSet(const QString& value)
{
    QStringList pieces;
    for (const QString& piece : value.split(u',')) {
        const QString privilege = piece.trimmed().toUpper();
        if (!privilege.isEmpty())
            pieces << (privilege == u"GRANT" ? QStringLiteral("GRANT OPTION") : privilege);
    }
    return pieces.join(", ");
}

// The reads on the server's account tables that a database's admin role is given when its groups are made.
bool IsAdminMetadataGrant(const QString& privileges, const QString& scope)
{
    using mysqlGrants::GrantIdentifier;
    if (GrantScopeDatabase(scope) != u"mysql")
        return false;
    const QStringList items = SplitGrantPrivileges(privileges);
    // On mysql.user only reads of listed columns pass, one column per item as
    // ReadAccountScopeGrants writes them: "SELECT (`Host`)" is accepted, while a SELECT on the
    // whole table is not. An item naming several columns fails too, because the text between its
    // outer backquotes is then no column name.
    if (scope == GrantIdentifier("mysql") + u'.' + GrantIdentifier("user")) {
        TextSet allowed = {"User", "Host", "account_locked", "is_role", "default_role"};
        // Adds the privilege columns that ReadAccountScopeGrants itself selects from mysql.user.
        for (const auto& [column, privilege] : mysqlGrants::AccountGlobalPrivilegeMap)
            allowed.insert(column);
        return std::all_of(items.begin(), items.end(), [&](const QString& item) {
            if (text::same(item, QStringLiteral("GRANT OPTION")))
                return true;
            if (!item.startsWith(u"SELECT (", Qt::CaseInsensitive) || !item.endsWith(u')'))
                return false;
            const QString inner = item.mid(8).chopped(1);
            if (inner.size() < 2 || !inner.startsWith(u'`') || !inner.endsWith(u'`'))
                return false;
            const QString column = inner.mid(1, inner.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
            return allowed.contains(column);
        });
    }
    // The remaining tables that the queries in this file read. Here the whole table may be
    // readable, but any privilege other than SELECT and the grant option makes the grant an
    // ordinary one.
    static const QStringList tables = {"role_edges", "default_roles", "db",           "tables_priv",  "columns_priv",
                                       "procs_priv", "global_grants", "proxies_priv", "roles_mapping"};
    const bool readable = std::any_of(tables.begin(), tables.end(), [&](const QString& table) {
        return scope == GrantIdentifier("mysql") + u'.' + GrantIdentifier(table);
    });
    return readable && std::all_of(items.begin(), items.end(), [](const QString& item) {
               return text::same(item, QStringLiteral("SELECT")) || text::same(item, QStringLiteral("GRANT OPTION"));
           });
}

} // namespace

// Rebuilds an account's or role's own grants from the server's tables as lines of the form
// "privileges ON scope", for example "SELECT, INSERT ON `shop`.*". Callers split them at " ON "
// and can put both halves into a REVOKE. Roles held are not among the lines, and an account
// without privileges gives an empty list.
QStringList imDB_MySQL::ReadAccountScopeGrants(const QString& name, const QString& host)
{
    using mysqlGrants::GrantIdentifier;
    const bool mariaDB = dialect().isMariaDB();
    MySQLDatabase& database = APIConnection();
    const QVariantList account = {name, host};
    QStringList lines;

    // MariaDB keeps no role privileges in the account table, and has no table of dynamic privileges.
    QStringList columns;
    // Entry c names the privilege behind result column c, so an entry skipped for one list has to
    // be skipped for the other.
    std::vector<const char*> privileges;
    for (const auto& [column, privilege] : mysqlGrants::AccountGlobalPrivilegeMap) {
        if (mariaDB && QByteArrayView(column).endsWith("role_priv"))
            continue;
        columns << GrantIdentifier(column);
        privileges.push_back(privilege);
    }
    const auto global =
        database.SelectSQL("SELECT " + columns.join(u',') + " FROM mysql.user WHERE BINARY User=? AND Host=?", account);
    // A missing row must not pass for an account without grants, because the plan would then be
    // built on nothing. The exception ends in the handler of MoveAccountGroupStrict.
    if (global->RowCount() == 0)
        throw DatabaseException(imStrings::imMySQLUIAccountDisappeared(), kFoundByBackend);
    // Each global privilege gets a line of its own. InspectRoleTree compares the whole privilege
    // text with its exceptions, so a joined "CREATE USER, SUPER" would match none of them.
    for (int c = 0; c < int(privileges.size()); ++c)
        if (text::same(global->StringAt(c), QStringLiteral("Y")))
            lines << QString(privileges[size_t(c)]) + " ON *.*";
    if (!mariaDB) {
        const auto dynamic =
            database.SelectSQL("SELECT PRIV FROM mysql.global_grants WHERE BINARY USER=? AND HOST=?", account);
        for (const RowSet& row : *dynamic)
            lines << row.StringAt(0).toUpper() + " ON *.*";
    }
    // A proxy right is not bound to a database, so it is reported as global. That makes
    // revokeDirectGrants refuse the move and InspectRoleTree mark the role as global.
    if (database.SelectSQL("SELECT 1 FROM mysql.proxies_priv WHERE BINARY User=? AND Host=? LIMIT 1", account)
            ->RowCount() > 0)
        lines << "PROXY ON *.*";
    // Each privilege of a column becomes its own line with the column in parentheses, as in
    // "SELECT (`price`) ON `shop`.`items`", because in a grant the column list belongs to a single
    // privilege.
    const auto onColumns = database.SelectSQL(
        "SELECT Db,Table_name,Column_name,Column_priv FROM mysql.columns_priv WHERE BINARY User=? AND Host=?", account);
    for (const RowSet& row : *onColumns)
        for (const QString& piece : row.StringAt(3).split(u','))
            if (!piece.trimmed().isEmpty())
                lines << piece.trimmed().toUpper() + " (" + GrantIdentifier(row.StringAt(2)) + ") ON " +
                             GrantIdentifier(row.StringAt(0)) + u'.' + GrantIdentifier(row.StringAt(1));
    const auto onTables = database.SelectSQL(
        "SELECT Db,Table_name,Table_priv FROM mysql.tables_priv WHERE BINARY User=? AND Host=?", account);
    for (const RowSet& row : *onTables)
        if (const QString set = AccountGrantSet(row.StringAt(2)); !set.isEmpty())
            lines << set + " ON " + GrantIdentifier(row.StringAt(0)) + u'.' + GrantIdentifier(row.StringAt(1));
    // The routine type goes in front of the name, as in "EXECUTE ON PROCEDURE `shop`.`p`"; REVOKE
    // needs it there and GrantScopeDatabase strips it.
    const auto onRoutines = database.SelectSQL(
        "SELECT Db,Routine_name,Routine_type,Proc_priv FROM mysql.procs_priv WHERE BINARY User=? AND Host=?", account);
    for (const RowSet& row : *onRoutines)
        if (const QString set = AccountGrantSet(row.StringAt(3)); !set.isEmpty())
            lines << set + " ON " + row.StringAt(2).toUpper() + u' ' + GrantIdentifier(row.StringAt(0)) + u'.' +
                         GrantIdentifier(row.StringAt(1));
    const auto schemaPrivileges = mysqlGrants::AccountSchemaPrivilegeMap();
    QStringList schemaColumns;
    for (const auto& [column, privilege] : schemaPrivileges)
        schemaColumns << GrantIdentifier(column);
    const auto onDatabases = database.SelectSQL(
        "SELECT Db," + schemaColumns.join(u',') + " FROM mysql.db WHERE BINARY User=? AND Host=?", account);
    // Column 0 is the database, so privilege c is read from column c + 1. The database name keeps
    // its wildcards and escapes as stored: a REVOKE must repeat them, and IsExactDatabaseGrant
    // judges them.
    for (const RowSet& row : *onDatabases) {
        QStringList held;
        for (size_t c = 0; c < schemaPrivileges.size(); ++c)
            if (text::same(row.StringAt(int(c) + 1), QStringLiteral("Y")))
                held << schemaPrivileges[c].privilege;
        if (!held.isEmpty())
            lines << held.join(", ") + " ON " + GrantIdentifier(row.StringAt(0)) + ".*";
    }
    return lines;
}

// Walks a role and all the roles granted to it, breadth first, and collects in tree what they
// reach; the flags are only ever set, so the caller passes a fresh tree. With expectedPrivileges a
// privilege on this database outside that set is an error, and without it the walk only
// classifies. False means an error was reported, not that the role is unsuitable.
bool imDB_MySQL::InspectRoleTree(const QString& name, const QString& host, const QString& adminRole,
                                 const QString& database, bool literalNames, const TextSet* expectedPrivileges,
                                 TextSet* foundPrivileges, RoleTree& tree)
{
    const bool mariaDB = dialect().isMariaDB();
    // A MariaDB role has an empty host, a group role on MySQL has "%".
    const QString roleHost = mariaDB ? QString() : QStringLiteral("%");
    std::vector<Node> queue = {{name, host}};
    std::vector<Node> visited;
    for (size_t next = 0; next < queue.size(); ++next) {
        // A copy, since adding to the queue at the end of the pass may move its storage.
        const Node node = queue[next];
        // A role reached by two paths is read once, and a circle of roles comes to an end.
        if (std::find(visited.begin(), visited.end(), node) != visited.end())
            continue;
        visited.push_back(node);
        // Only the admin role of this database gets the exceptions below; the same grants on any
        // other role count in full.
        const bool adminNode = node.name == adminRole && node.host == roleHost;
        for (const QString& line : ReadAccountScopeGrants(node.name, node.host)) {
            const qsizetype on = mysqlGrants::GrantKeywordAt(line, " ON ");
            if (on < 0)
                return Fail(kFoundByBackend, imStrings::imMySQLUIRolePrivilegeFormatUnknown());
            const QString privileges = line.left(on), scope = line.mid(on + 4);
            if (scope == u"*.*") {
                // Rights for managing accounts exist only server-wide, so the admin role may hold
                // these three without counting as global. Any other privilege on "*.*", SUPER for
                // instance, sets the flag.
                const bool exempt = adminNode && (text::same(privileges, QStringLiteral("CREATE USER")) ||
                                                  text::same(privileges, QStringLiteral("ROLE_ADMIN")) ||
                                                  text::same(privileges, QStringLiteral("GRANT OPTION")));
                tree.grantsGlobal = tree.grantsGlobal || !exempt;
                continue;
            }
            // Has to come before the database test, which would take these reads on the mysql
            // database for access to another database.
            if (adminNode && IsAdminMetadataGrant(privileges, scope))
                continue;
            // Only scopes ending in ".*" hold patterns; in table and routine scopes the database
            // is a plain name.
            const bool onDatabase = scope.endsWith(u".*") ? GrantMatchesDatabase(scope, database, literalNames)
                                                          : GrantScopeDatabase(scope) == database;
            if (!onDatabase) {
                tree.touchesOtherDatabases = true;
                continue;
            }
            tree.touchesDatabase = true;
            // A pattern can match this database and others as well. For shop, `shop%`.* sets both
            // touchesDatabase and touchesOtherDatabases, which makes the callers refuse the role.
            const bool exact = IsExactDatabaseGrant(scope, database, literalNames);
            if (!exact)
                tree.touchesOtherDatabases = true;
            if (!expectedPrivileges)
                continue;
            for (const QString& item : SplitGrantPrivileges(privileges)) {
                // Drops a column list, so that "SELECT (`price`)" is looked up as "SELECT".
                const QString privilege = item.contains(u'(') ? item.section(u'(', 0, 0).trimmed() : item;
                if (!expectedPrivileges->contains(privilege))
                    return Fail(kFoundByBackend, imStrings::imMySQLUIAdditionalPrivileges() + privilege + ". " +
                                                     imStrings::imMySQLNoChanges());
                // Only a grant on the whole database shows that the role has a privilege. SELECT
                // on a single table is allowed here but does not count as found, so
                // checkTargetRole still reports SELECT as missing.
                if (foundPrivileges && scope.endsWith(u".*") && exact)
                    foundPrivileges->insert(privilege);
            }
        }
        // The roles granted to this node join the queue. The empty second column for MariaDB gives
        // both queries the same shape and yields the empty host its roles have.
        const auto granted =
            mariaDB
                ? APIConnection().SelectSQL("SELECT Role,'' FROM mysql.roles_mapping WHERE BINARY User=? AND Host=?",
                                            {node.name, node.host})
                : APIConnection().SelectSQL(
                      "SELECT FROM_USER,FROM_HOST FROM mysql.role_edges WHERE BINARY TO_USER=? AND TO_HOST=?",
                      {node.name, node.host});
        for (const RowSet& row : *granted)
            queue.push_back({row.StringAt(0), row.StringAt(1)});
    }
    return true;
}

// The steps of BuildStrictGroupPlan over the state they share: what the server is, the database's groups and the
// account's grants, default roles and role memberships as read.
class imDB_MySQL::GroupMovePlanner {
public:
    // Keeps references to the backend and the plan, so it must not outlive either;
    // BuildStrictGroupPlan uses it as a local.
    GroupMovePlanner(imDB_MySQL& backend, const QString& name, const QString& host, const QString& role,
                     QStringList& plan)
        : m_backend(backend), m_database(backend.APIConnection()), m_name(name), m_host(host), m_role(role),
          m_plan(plan), m_mariaDB(backend.dialect().isMariaDB()),
          m_roleHost(m_mariaDB ? QString() : QStringLiteral("%")),
          m_account(AccountLiteral(name) + u'@' + AccountLiteral(host))
    {}

    // The steps rely on this order: the first sets the database and the way its name is read, the
    // second the group and admin roles that revokeOtherRoles needs, and readDefaultRoles must fill
    // the list before revokeOtherRoles takes entries out of it.
    bool readServerSettings();
    bool checkTargetRole();
    bool revokeDirectGrants();
    void readDefaultRoles();
    bool revokeOtherRoles();
    bool finish();

private:
    QString roleLiteral(const QString& user, const QString& at) const
    {
        return m_mariaDB ? AccountLiteral(user) : AccountLiteral(user) + u'@' + AccountLiteral(at);
    }
    bool refuse(const QString& reason) { return m_backend.Fail(kFoundByBackend, noChanges(reason)); }
    // Skips duplicates, since finish adds the target role, which may already be a default.
    void addDefault(const QString& literal)
    {
        if (!m_defaults.contains(literal))
            m_defaults << literal;
    }

    imDB_MySQL& m_backend;
    MySQLDatabase& m_database;
    const QString m_name, m_host, m_role;
    QStringList& m_plan;
    // Must stay declared before m_roleHost, whose initializer reads it.
    const bool m_mariaDB;
    const QString m_roleHost;
    const QString m_account;
    QString m_db;
    // True when MySQL runs with partial_revokes, where "_" and "%" in a granted database name are
    // ordinary characters. Stays false on MariaDB.
    bool m_literalNames = false;
    TextSet m_groupRoles;
    QString m_adminRole;
    // Stays -1 while the catalogue has shown no row for the target role.
    int m_targetOrder = -1;
    // On MariaDB the admin group's members grant roles themselves, with the admin option, where the database has no
    // account procedures to do it for them.
    bool m_grantsRoles = true;
    // Default roles by their literal; MariaDB keeps one.
    QStringList m_defaults;
    // Literals of the roles to take away. They are collected first, because finish needs to know
    // whether there are any before it writes the commands.
    QStringList m_revoked;
};

bool imDB_MySQL::GroupMovePlanner::readServerSettings()
{
    m_db = m_backend.AccountDatabase();
    if (m_db.isEmpty())
        return false;
    // MariaDB has neither partial revokes nor mandatory roles.
    if (m_mariaDB) {
        const auto procedures = m_backend.ReadAccountProcedures();
        if (!procedures)
            return false;
        m_grantsRoles = !procedures->installed;
    } else {
        const auto settings = m_database.SelectSQL("SELECT @@partial_revokes,@@mandatory_roles");
        m_literalNames = settings->ColumnAt(0).BooleanValue();
        // Mandatory roles apply to every account and cannot be revoked, so no plan could promise
        // that the account ends up with the target group's rights alone.
        if (!settings->StringAt(1).isEmpty())
            return refuse(imStrings::imMySQLUIMandatoryRoles());
    }
    return true;
}

bool imDB_MySQL::GroupMovePlanner::checkTargetRole()
{
    // One pass gathers the names of all group roles, the admin role and the target's place in the
    // order. The names later let revokeOtherRoles recognize a group role even if it has no grants.
    const auto catalogue = m_database.SelectSQL("SELECT rolename,sortorder FROM " + AccountRoleCatalog() + " AS g");
    for (const RowSet& row : *catalogue) {
        m_groupRoles.insert(row.StringAt(0));
        if (row.ColumnAt(1).IntegerValue() == kAdminGroup)
            m_adminRole = row.StringAt(0);
        if (row.StringAt(0) == m_role)
            m_targetOrder = int(row.ColumnAt(1).IntegerValue());
    }
    if (m_targetOrder < 0)
        return refuse(imStrings::imMySQLUITargetGroupUnknown());
    // A role is an account that cannot log in.
    const auto target =
        m_mariaDB
            ? m_database.SelectSQL("SELECT is_role FROM mysql.user WHERE BINARY User=? AND Host=''", {m_role})
            : m_database.SelectSQL("SELECT account_locked FROM mysql.user WHERE BINARY User=? AND Host='%'", {m_role});
    if (target->RowCount() == 0 || !text::same(target->StringAt(0), QStringLiteral("Y")))
        return refuse(imStrings::imMySQLUITargetRoleInvalid());

    // The target role has to hold exactly the rights of its group. InspectRoleTree refuses any
    // beyond this set, and the loop further down refuses missing ones. The superuser and user
    // groups share the last case, with the same four privileges.
    TextSet expected;
    if (m_targetOrder == kAdminGroup) {
        for (const auto& [column, privilege] : mysqlGrants::AccountSchemaPrivilegeMap())
            expected.insert(privilege);
    } else if (m_targetOrder == kGuestGroup) {
        expected = {"SELECT"};
    } else {
        expected = {"SELECT", "INSERT", "UPDATE", "DELETE"};
    }
    TextSet found;
    RoleTree targetTree;
    if (!m_backend.InspectRoleTree(m_role, m_roleHost, m_adminRole, m_db, m_literalNames, &expected, &found,
                                   targetTree))
        return false;
    // Granting such a role would hand the account rights beyond this database, so it is refused
    // whatever else it holds.
    if (targetTree.touchesOtherDatabases || targetTree.grantsGlobal)
        return refuse(imStrings::imMySQLUITargetRoleForeignPrivileges());
    // For the admin group a missing CREATE ROUTINE is accepted, while a missing TRIGGER stops the
    // move.
    for (const QString& privilege : expected) {
        // An older database's admin group may still hold what a newer one does without.
        if (!found.contains(privilege) &&
            !(m_targetOrder == kAdminGroup && mysqlGrants::kAdminGroupForgoes.contains(privilege)))
            return m_backend.Fail(kFoundByBackend, imStrings::imMySQLUITargetRoleIncomplete() + privilege + ". " +
                                                       imStrings::imMySQLNoChanges());
    }
    return true;
}

// Plans one REVOKE for each grant the account holds directly on this database. It is a refusal,
// not a skip, when a grant reaches this database but cannot be removed without touching others.
bool imDB_MySQL::GroupMovePlanner::revokeDirectGrants()
{
    for (const QString& line : m_backend.ReadAccountScopeGrants(m_name, m_host)) {
        const qsizetype on = mysqlGrants::GrantKeywordAt(line, " ON ");
        if (on < 0)
            return refuse(imStrings::imMySQLUIDirectPrivilegeFormatUnknown());
        const QString privileges = line.left(on), scope = line.mid(on + 4);
        // A server-wide privilege also gives access to this database, yet revoking it would change
        // the account's rights everywhere.
        if (scope == u"*.*")
            return refuse(imStrings::imMySQLUIGlobalPrivilegesPreserved());
        const bool touches = scope.endsWith(u".*") ? m_backend.GrantMatchesDatabase(scope, m_db, m_literalNames)
                                                   : GrantScopeDatabase(scope) == m_db;
        if (!touches)
            continue; // privileges on other databases stay
        // Revoking `shop%`.* for the sake of shop would also take away access to every other
        // database the pattern matches.
        if (!IsExactDatabaseGrant(scope, m_db, m_literalNames))
            return refuse(imStrings::imMySQLUIDatabasePatternAmbiguous());
        // Privileges and scope are repeated as read, because the server finds a grant only by the
        // name it was stored under, escapes included.
        m_plan << "REVOKE " + privileges + " ON " + scope + " FROM " + m_account;
    }
    return true;
}

// Collects the defaults the account has now, so that those on roles it keeps can be named again:
// SET DEFAULT ROLE replaces the whole list.
void imDB_MySQL::GroupMovePlanner::readDefaultRoles()
{
    if (m_mariaDB) {
        const auto own = m_database.SelectSQL("SELECT default_role FROM mysql.user WHERE BINARY User=? AND Host=?",
                                              {m_name, m_host});
        if (own->RowCount() > 0 && !own->StringAt(0).isEmpty())
            addDefault(roleLiteral(own->StringAt(0), {}));
    } else {
        const auto rows = m_database.SelectSQL(
            "SELECT DEFAULT_ROLE_USER,DEFAULT_ROLE_HOST FROM mysql.default_roles WHERE BINARY User=? AND Host=?",
            {m_name, m_host});
        for (const RowSet& row : *rows)
            addDefault(roleLiteral(row.StringAt(0), row.StringAt(1)));
    }
}

bool imDB_MySQL::GroupMovePlanner::revokeOtherRoles()
{
    std::vector<Node> granted;
    {
        // The memberships are copied out first, so this result is out of scope before
        // InspectRoleTree sends its own queries.
        const auto rows =
            m_mariaDB ? m_database.SelectSQL("SELECT Role,'' FROM mysql.roles_mapping WHERE BINARY User=? AND Host=?",
                                             {m_name, m_host})
                      : m_database.SelectSQL("SELECT FROM_USER,FROM_HOST FROM mysql.role_edges WHERE "
                                             "BINARY TO_USER=? AND TO_HOST=?",
                                             {m_name, m_host});
        for (const RowSet& row : *rows)
            granted.push_back({row.StringAt(0), row.StringAt(1)});
    }
    for (const Node& held : granted) {
        if (held.name == m_role && held.host == m_roleHost)
            continue; // it stays granted
        RoleTree tree;
        // No expected privileges are passed: for a role that may be taken away only its reach
        // matters, not what exactly it allows.
        if (!m_backend.InspectRoleTree(held.name, held.host, m_adminRole, m_db, m_literalNames, nullptr, nullptr, tree))
            return false;
        const QString shown = held.name + u'@' + held.host;
        // A group role of this database is revoked even if its tree has no grants on it, since the
        // account must leave the old group in any case.
        const bool groupRole = held.host == m_roleHost && m_groupRoles.contains(held.name);
        // Refused even for a role unrelated to the groups: it gives access to this database, but
        // revoking it would take away rights on the others.
        if (tree.grantsGlobal)
            return m_backend.Fail(kFoundByBackend,
                                  QString(imStrings::imMySQLUIRoleGlobal()).replace("{account}", shown) +
                                      imStrings::imMySQLNoChanges());
        // A role on shop alone is revoked when shop is the database, a role on crm alone stays,
        // and one that covers both stops the move.
        const bool relevant = tree.touchesDatabase || groupRole;
        if (relevant && tree.touchesOtherDatabases)
            return m_backend.Fail(kFoundByBackend,
                                  QString(imStrings::imMySQLUIRoleOtherDatabases()).replace("{account}", shown) +
                                      imStrings::imMySQLNoChanges());
        if (!relevant)
            continue;
        const QString literal = roleLiteral(held.name, held.host);
        m_revoked << literal;
        // A role that is no longer granted cannot be a default role, so leaving it in the list
        // would make SET DEFAULT ROLE fail.
        m_defaults.removeAll(literal);
    }
    return true;
}

bool imDB_MySQL::GroupMovePlanner::finish()
{
    // Keeps the connected account from taking its own roles away while moving itself out of
    // administration. The test applies only if there is a role to revoke and the target is not the
    // admin group. CURRENT_USER() returns name and host joined by "@" without quotes, hence the
    // plain comparison.
    if (m_targetOrder != kAdminGroup && !m_revoked.isEmpty() &&
        m_database.SelectValue("SELECT CURRENT_USER()").StringValue() == m_name + u'@' + m_host)
        return refuse(imStrings::imMySQLUIOwnAdminRolePreserved());

    const QString targetRole = roleLiteral(m_role, m_roleHost);
    if (m_mariaDB) {
        for (const QString& literal : m_revoked)
            m_plan << "REVOKE " + literal + " FROM " + m_account;
        // Without the account procedures the admin group's members grant the roles themselves, which needs the admin
        // option there. The default role is set apart from the plan, where the rights allow: a login activates the
        // database's role itself.
        m_plan << "GRANT " + targetRole + " TO " + m_account +
                      (m_targetOrder == kAdminGroup && m_grantsRoles ? " WITH ADMIN OPTION" : "");
        return true;
    }
    if (!m_revoked.isEmpty())
        m_plan << "REVOKE " + m_revoked.join(u',') + " FROM " + m_account;
    // The target joins the defaults that are kept. If the account holds roles a and b, both
    // default, and only a is revoked, the plan ends with a REVOKE of a, the GRANT of the target,
    // and SET DEFAULT ROLE with b and the target.
    addDefault(targetRole);
    // The grant goes first, because a role must be granted before it can become a default. These
    // two commands are the ones MoveAccountGroupStrict counts as the closing part.
    m_plan << "GRANT " + targetRole + " TO " + m_account
           << "SET DEFAULT ROLE " + m_defaults.join(u',') + " TO " + m_account;
    return true;
}

// Reads the server and writes the commands into plan without running them, which lets the caller
// use it before the move and again as a check. A step that refuses may leave earlier commands in
// plan, so its content counts only when the result is true.
bool imDB_MySQL::BuildStrictGroupPlan(const QString& name, const QString& host, const QString& role, QStringList& plan)
{
    plan.clear();
    GroupMovePlanner planner(*this, name, host, role, plan);
    if (!planner.readServerSettings() || !planner.checkTargetRole() || !planner.revokeDirectGrants())
        return false;
    planner.readDefaultRoles();
    return planner.revokeOtherRoles() && planner.finish();
}

// Plans, carries the plan out, then plans again and counts the memberships. A false result
// therefore does not mean that nothing changed: the later checks can fail after commands have run.
bool imDB_MySQL::MoveAccountGroupStrict(const QString& user, const QString& group)
{
    if (!Ready())
        return false;
    QString name, host;
    if (!FindAccount(user, name, host))
        return false;
    const QString role = AccountRoleName(group);
    if (role.isEmpty())
        return false;
    const bool mariaDB = dialect().isMariaDB();
    // The plan always ends with the grant of the target role, and on MySQL 8 with the default roles.
    const qsizetype closing = mariaDB ? 1 : 2;
    // Decides in the handler whether the message may say that nothing was changed.
    bool started = false;
    try {
        QStringList plan;
        if (!BuildStrictGroupPlan(name, host, role, plan))
            return false;
        const auto order = AccountGroupOrder(group);
        // Without a group order the question about the procedures is not asked, and the empty
        // value ends the move before any command.
        const auto procedures = order ? CallsAccountProcedures() : std::nullopt;
        if (!procedures)
            return false;
        // Set before the first command, not after the last, because a failure in the middle can
        // leave earlier commands in effect.
        started = true;
        // With the procedures installed the plan serves only as the check beforehand; its commands
        // are not sent.
        if (*procedures) {
            // The procedure checks the account anew, and moves it as one step.
            if (!CallAccountProcedure(kAssignGroup, {name, host, *order, 1}, false))
                return false;
        } else {
            if (!ExecuteAccountCommands(plan, false))
                return false;
            const QString account = AccountLiteral(name) + u'@' + AccountLiteral(host);
            if (mariaDB &&
                ExecuteAccountCommands({"SET DEFAULT ROLE " + AccountLiteral(role) + " FOR " + account}, false))
                ResetAPIError();
        }

        // Built from the server's state after the move, by the same rules as the first plan. A
        // second refusal means the account now holds something that cannot be told apart.
        QStringList check;
        if (!BuildStrictGroupPlan(name, host, role, check)) {
            QString reason = imLastErrorMessage;
            // The planner's refusals say that nothing was changed, which no longer holds here, so
            // each known wording of the sentence is cut out of the reason.
            for (const QString& sentence :
                 {QStringLiteral("Keine Änderung ausgeführt."), QStringLiteral("keine Änderung ausgeführt."),
                  QString(imStrings::imMySQLNoChanges())})
                reason.remove(sentence);
            imLastErrorMessage = imStrings::imMySQLUIGroupFinalValidationFailed() +
                                 imStrings::imMySQLUICommandsExecutedCheckAccess() + reason;
            return false;
        }
        // Any command beyond the closing ones is a REVOKE for access that still remains. An
        // account with one leftover table grant gives 3 commands on MySQL instead of 2.
        if (check.size() != closing)
            return Fail(kFoundByBackend, imStrings::imMySQLUIGroupPrivilegesRemain());
        MySQLDatabase& database = APIConnection();
        // The second plan contains the GRANT whether or not the account has the role, so its
        // length does not prove the membership. The count does.
        const qint64 edges =
            mariaDB ? database
                          .SelectValue("SELECT COUNT(*) FROM mysql.roles_mapping WHERE BINARY Role=? AND BINARY User=? "
                                       "AND Host=?",
                                       {role, name, host})
                          .IntegerValue()
                    : database
                          .SelectValue("SELECT COUNT(*) FROM mysql.role_edges WHERE BINARY FROM_USER=? AND "
                                       "FROM_HOST='%' AND BINARY TO_USER=? AND TO_HOST=?",
                                       {role, name, host})
                          .IntegerValue();
        // On MariaDB the default role is optional: the login activates the database's role itself.
        const qint64 defaults =
            mariaDB ? 1
                    : database
                          .SelectValue("SELECT COUNT(*) FROM mysql.default_roles WHERE BINARY User=? AND Host=? AND "
                                       "BINARY DEFAULT_ROLE_USER=? AND DEFAULT_ROLE_HOST='%'",
                                       {name, host, role})
                          .IntegerValue();
        if (edges != 1 || defaults != 1)
            return Fail(kFoundByBackend, imStrings::imMySQLUITargetRoleNotAssigned());
        ResetAPIError();
        return true;
    } catch (const DatabaseException& error) {
        // An exception after the start gets a message without the claim that nothing changed; one
        // from the planning phase may make it.
        if (started)
            return Fail(error.ErrorNumber, imStrings::imMySQLUIGroupPostcheckFailed() + error.Message);
        return Fail(error.ErrorNumber,
                    imStrings::imMySQLUIGroupPrecheckFailed() + imStrings::imMySQLNoChanges() + " " + error.Message);
    }
}

bool imDB_MySQL::UserMoveToGroup(const QString& user, const QString& group)
{
    return MoveAccountGroupStrict(user, group);
}
