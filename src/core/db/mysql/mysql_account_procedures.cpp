// The account commands of a database's admin group. Its members hold no right on the whole server: each command is a
// procedure in the database that runs with the rights of the server administrator who made it, and first checks on
// the server's grant tables that the account it acts on holds nothing but roles of this database. The program calls
// them for a member of the admin group and keeps its plain statements for a server administrator.
//
// The procedures call nothing that a member could replace (no other procedure or function of the database), name every
// table with its database, and build each statement from QUOTE()d parameters, so that no name or password can change
// what a statement does. A failed step undoes the steps before it.
//
// Each procedure carries in its COMMENT a mark taken from its own text, so that copies made by another version, above
// all an earlier one whose checks may have been weaker, are told from this version's and made again at a server
// administrator's login. A mark cannot tell an earlier version from a later one; that a member of the admin group can
// write the COMMENT weighs more, so that any copy other than this version's own is offered to be made again.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/mysql/mysql_grants.h"
#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr qint64 kFoundByBackend = -1;
enum GroupOrder { kAdminGroup = 0 };
const char* const kGroupSuffixes[] = {"_admin", "_superuser", "_user", "_guest"};

// QUOTE() escapes with backslashes, so the procedures are made under a mode that reads them so.
const char* const kProcedureMode = "SET SESSION sql_mode='STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'";
const char* const kText = " VARCHAR(255) CHARACTER SET utf8mb4";
const char* const kMarkStart = "Kalvora Pro account command ";
constexpr imDB_MySQL::AccountProcedure kProcedures[] = {imDB_MySQL::kCreateAccount, imDB_MySQL::kSetPassword,
                                                        imDB_MySQL::kAssignGroup, imDB_MySQL::kRenameAccount,
                                                        imDB_MySQL::kDropAccount};

struct ProcedureForm {
    const char* name;
    QString parameters;
    int arguments;
};

const ProcedureForm& form(imDB_MySQL::AccountProcedure procedure)
{
    static const ProcedureForm forms[] = {
        {"kp_account_create",
         QString("IN p_name%1, IN p_host%1, IN p_password VARCHAR(1024) CHARACTER SET utf8mb4, IN p_group INT")
             .arg(kText),
         4},
        {"kp_account_password",
         QString("IN p_name%1, IN p_host%1, IN p_password VARCHAR(1024) CHARACTER SET utf8mb4").arg(kText), 3},
        {"kp_account_group", QString("IN p_name%1, IN p_host%1, IN p_group INT, IN p_only INT").arg(kText), 4},
        {"kp_account_rename", QString("IN p_name%1, IN p_host%1, IN p_new_name%1, IN p_new_host%1").arg(kText), 4},
        {"kp_account_drop", QString("IN p_name%1, IN p_host%1").arg(kText), 2},
    };
    return forms[procedure];
}

// The pieces of the procedures' SQL, in the forms of one server.
class ProcedureText {
public:
    explicit ProcedureText(bool mariaDB) : m_mariaDB(mariaDB) {}

    // Runs the statement that `expression` builds.
    QString run(const QString& expression) const
    {
        if (m_mariaDB)
            return "EXECUTE IMMEDIATE " + expression + ";";
        // The statement, which may carry a password, stays in the session's variable no longer than it must.
        return "SET @kp_sql=" + expression +
               "; PREPARE kp_stmt FROM @kp_sql; SET @kp_sql=NULL; EXECUTE kp_stmt; DEALLOCATE PREPARE kp_stmt;";
    }
    static QString account(const char* name = "p_name", const char* host = "p_host")
    {
        return QString("CONCAT(QUOTE(%1),'@',QUOTE(%2))").arg(name, host);
    }
    QString role(const QString& variable) const
    {
        return m_mariaDB ? "QUOTE(" + variable + ")" : "CONCAT(QUOTE(" + variable + "),'@''%''')";
    }
    // Whether the account holds the role, as an SQL condition.
    QString holds(const QString& role) const
    {
        return m_mariaDB ? "EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE BINARY User=BINARY p_name AND Host=p_host "
                           "AND BINARY Role=BINARY " +
                               role + ")"
                         : "EXISTS (SELECT 1 FROM mysql.role_edges WHERE BINARY TO_USER=BINARY p_name AND "
                           "TO_HOST=p_host AND BINARY FROM_USER=BINARY " +
                               role + " AND FROM_HOST='%')";
    }
    static QString roleOf(const QString& index)
    {
        return "CASE " + index + " WHEN 0 THEN v_r0 WHEN 1 THEN v_r1 WHEN 2 THEN v_r2 WHEN 3 THEN v_r3 END";
    }
    // The four roles of the database of the procedure, named as the groups' catalogue names them.
    static QString roleNames()
    {
        QString text;
        for (int group = 0; group < 4; ++group) {
            const QString name = QString("CONCAT(DATABASE(),'%1')").arg(kGroupSuffixes[group]);
            text += QString("SET v_r%1=IF(CHAR_LENGTH(%2)<=32,%2,CONCAT('kp_',LEFT(SHA2(%2,256),29)));")
                        .arg(group)
                        .arg(name);
        }
        return text;
    }
    static QString refuse(const char* why)
    {
        return QString("SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO=%1, MESSAGE_TEXT='%2';")
            .arg(imDB_MySQL::kAccountCommandRefused)
            .arg(why);
    }
    static QString refuseIf(const QString& condition, const char* why)
    {
        return "IF " + condition + " THEN " + refuse(why) + " END IF;";
    }
    // Whether an account named `name`, at `host` or (without one) at any host, holds more than roles of this database:
    // a right of its own, on the server or on any database, or another role; or is a role itself.
    QString holdsMore(const QString& name, const QString& host = {}) const
    {
        const auto own = [&](const char* user, const char* at) {
            QString condition = QString("BINARY %1=BINARY %2").arg(user, name);
            if (!host.isEmpty())
                condition += QString(" AND %1=%2").arg(at, host);
            return condition;
        };
        QStringList other;
        if (m_mariaDB) {
            other << "EXISTS (SELECT 1 FROM mysql.global_priv WHERE " + own("User", "Host") +
                         " AND (COALESCE(JSON_VALUE(Priv,'$.access'),0)<>0 OR "
                         "COALESCE(JSON_VALUE(Priv,'$.is_role'),'false')<>'false'))"
                  << "EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE " + own("User", "Host") +
                         " AND NOT BINARY Role IN (v_r0,v_r1,v_r2,v_r3))"
                  << "EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE BINARY Role=BINARY " + name + ")";
        } else {
            QStringList columns;
            for (const auto& [column, privilege] : mysqlGrants::AccountGlobalPrivilegeMap)
                columns << column;
            other << "EXISTS (SELECT 1 FROM mysql.user WHERE " + own("User", "Host") + " AND 'Y' IN (" +
                         columns.join(u',') + "))"
                  << "EXISTS (SELECT 1 FROM mysql.global_grants WHERE " + own("USER", "HOST") + ")"
                  << "EXISTS (SELECT 1 FROM mysql.role_edges WHERE " + own("TO_USER", "TO_HOST") +
                         " AND NOT (FROM_HOST='%' AND BINARY FROM_USER IN (v_r0,v_r1,v_r2,v_r3)))"
                  << "EXISTS (SELECT 1 FROM mysql.role_edges WHERE " + own("FROM_USER", "FROM_HOST") + ")"
                  << (host.isEmpty() ? "BINARY " + name + " IN (v_r0,v_r1,v_r2,v_r3)"
                                     : "(" + host + "='%' AND BINARY " + name + " IN (v_r0,v_r1,v_r2,v_r3))");
        }
        for (const char* table : {"db", "tables_priv", "columns_priv", "procs_priv", "proxies_priv"})
            other << QString("EXISTS (SELECT 1 FROM mysql.%1 WHERE %2)").arg(table, own("User", "Host"));
        return other.join(" OR ");
    }
    // Refuses unless the account holds one of the database's roles and nothing else; and it is not a role, nor the
    // account the procedure runs as.
    QString memberCheck() const
    {
        const QString other =
            "p_host='' OR BINARY CONCAT(p_name,'@',p_host)=BINARY CURRENT_USER() OR " + holdsMore("p_name", "p_host");
        const QString member = holds("v_r0") + " OR " + holds("v_r1") + " OR " + holds("v_r2") + " OR " + holds("v_r3");
        return refuseIf(other, "The account holds more than roles of this database.") +
               refuseIf("NOT (" + member + ")", "The account is no member of this database.");
    }
    // The new name of an account: complete, and no name that an account holding more than roles of this database
    // bears at any host, nor that of the account the procedure runs as, since the server would let the new account
    // stand in for that one at the hosts it names.
    QString newAccountCheck(const char* name, const char* host) const
    {
        // The server keeps names without their trailing spaces, so that "name " would become "name".
        return refuseIf(QString("%1='' OR %2=''").arg(name, host), "The account name is incomplete.") +
               refuseIf(QString("CHAR_LENGTH(%1)<>CHAR_LENGTH(TRIM(TRAILING ' ' FROM %1)) OR "
                                "CHAR_LENGTH(%2)<>CHAR_LENGTH(TRIM(TRAILING ' ' FROM %2))")
                            .arg(name, host),
                        "The account name ends with a space.") +
               refuseIf(QString("BINARY %1=BINARY LEFT(CURRENT_USER(),CHAR_LENGTH(CURRENT_USER())-CHAR_LENGTH("
                                "SUBSTRING_INDEX(CURRENT_USER(),'@',-1))-1) OR ")
                                .arg(name) +
                            holdsMore(name),
                        "The account name is one of an account that holds more than roles of this database.");
    }
    // MySQL 8 sets default roles by ALTER USER, which a prepared statement may run there.
    QString defaultRole(const QString& roles) const
    {
        return m_mariaDB ? "CONCAT('SET DEFAULT ROLE '," + roles + ",' FOR '," + account() + ")"
                         : "CONCAT('ALTER USER '," + account() + ",' DEFAULT ROLE '," + roles + ")";
    }
    bool mariaDB() const { return m_mariaDB; }

private:
    bool m_mariaDB;
};

const char* const kRoleVariables = "DECLARE v_r0, v_r1, v_r2, v_r3, v_role VARCHAR(255) CHARACTER SET utf8mb4;";

QString procedureBody(imDB_MySQL::AccountProcedure procedure, const ProcedureText& sql)
{
    using P = imDB_MySQL;
    const QString account = ProcedureText::account();
    const QString group = "SET v_role=" + ProcedureText::roleOf("p_group") + ";" +
                          ProcedureText::refuseIf("v_role IS NULL", "Unknown group of this database.");
    switch (procedure) {
    case P::kCreateAccount:
        return QString(kRoleVariables) + "DECLARE v_made INT DEFAULT 0;" +
               "DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN IF v_made=1 THEN " +
               sql.run("CONCAT('DROP USER '," + account + ")") + " END IF; RESIGNAL; END;" +
               ProcedureText::roleNames() + group + sql.newAccountCheck("p_name", "p_host") +
               sql.run("CONCAT('CREATE USER '," + account + ",' IDENTIFIED BY ',QUOTE(p_password),' REQUIRE SSL')") +
               "SET v_made=1;" + sql.run("CONCAT('GRANT '," + sql.role("v_role") + ",' TO '," + account + ")") +
               sql.run(sql.defaultRole(sql.role("v_role")));
    case P::kSetPassword:
        return QString(kRoleVariables) + ProcedureText::roleNames() + sql.memberCheck() +
               sql.run("CONCAT('ALTER USER '," + account + ",' IDENTIFIED BY ',QUOTE(p_password))");
    case P::kRenameAccount:
        return QString(kRoleVariables) + ProcedureText::roleNames() + sql.memberCheck() +
               sql.newAccountCheck("p_new_name", "p_new_host") +
               sql.run("CONCAT('RENAME USER '," + account + ",' TO '," +
                       ProcedureText::account("p_new_name", "p_new_host") + ")");
    case P::kDropAccount:
        return QString(kRoleVariables) + ProcedureText::roleNames() + sql.memberCheck() +
               sql.run("CONCAT('DROP USER '," + account + ")");
    case P::kAssignGroup: break;
    }

    // Into a group, and with `p_only` out of the database's other groups. A failed step gives the account back the
    // roles and the default roles it had.
    QString held, defaults;
    for (int i = 0; i < 4; ++i) {
        held += QString("SET v_h%1=%2;").arg(i).arg(sql.holds(QString("v_r%1").arg(i)));
        defaults += sql.mariaDB() ? QString()
                                  : QString("SET v_d%1=EXISTS (SELECT 1 FROM mysql.default_roles WHERE BINARY "
                                            "User=BINARY p_name AND Host=p_host AND BINARY DEFAULT_ROLE_USER=BINARY "
                                            "v_r%1 AND DEFAULT_ROLE_HOST='%');")
                                        .arg(i);
    }
    const QString heldAt = "CASE v_i WHEN 0 THEN v_h0 WHEN 1 THEN v_h1 WHEN 2 THEN v_h2 WHEN 3 THEN v_h3 END";
    QString restoreDefaults;
    if (sql.mariaDB()) {
        restoreDefaults = sql.run(sql.defaultRole("IF(COALESCE(v_default,'')='','NONE',QUOTE(v_default))"));
        defaults = "SET v_default=(SELECT JSON_VALUE(Priv,'$.default_role') FROM mysql.global_priv WHERE BINARY "
                   "User=BINARY p_name AND Host=p_host);";
    } else {
        QStringList listed;
        for (int i = 0; i < 4; ++i)
            listed << QString("IF(v_d%1=1,%2,NULL)").arg(i).arg(sql.role(QString("v_r%1").arg(i)));
        restoreDefaults =
            sql.run(sql.defaultRole("COALESCE(NULLIF(CONCAT_WS(','," + listed.join(u',') + "),''),'NONE')"));
    }
    const auto loop = [](const QString& body) {
        return "SET v_i=0; WHILE v_i<4 DO SET v_r=" + ProcedureText::roleOf("v_i") + "; " + body +
               " SET v_i=v_i+1; END WHILE;";
    };
    const QString restore =
        loop("SET v_now=" + sql.holds("v_r") + "; IF " + heldAt + "=1 AND v_now=0 THEN " +
             sql.run("CONCAT('GRANT '," + sql.role("v_r") + ",' TO '," + account + ")") + " ELSEIF " + heldAt +
             "=0 AND v_now=1 THEN " + sql.run("CONCAT('REVOKE '," + sql.role("v_r") + ",' FROM '," + account + ")") +
             " END IF;") +
        restoreDefaults;
    const QString newDefault = sql.mariaDB() ? "IF p_only=1 OR COALESCE(v_default,'')='' THEN " +
                                                   sql.run(sql.defaultRole(sql.role("v_role"))) + " END IF;"
                                             : "IF p_only=1 THEN " + sql.run(sql.defaultRole(sql.role("v_role"))) +
                                                   " ELSE " + sql.run(sql.defaultRole("'ALL'")) + " END IF;";
    return QString(kRoleVariables) +
           "DECLARE v_r, v_default VARCHAR(255) CHARACTER SET utf8mb4;"
           "DECLARE v_h0, v_h1, v_h2, v_h3, v_d0, v_d1, v_d2, v_d3, v_now, v_i, v_started INT DEFAULT 0;"
           "DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN IF v_started=1 THEN " +
           restore + " END IF; RESIGNAL; END;" + ProcedureText::roleNames() + group + sql.memberCheck() + held +
           defaults + "SET v_started=1;" + "IF p_only=1 THEN " +
           loop("IF v_i<>p_group AND " + heldAt + "=1 THEN " +
                sql.run("CONCAT('REVOKE '," + sql.role("v_r") + ",' FROM '," + account + ")") + " END IF;") +
           " END IF;" + "IF NOT " + sql.holds("v_role") + " THEN " +
           sql.run("CONCAT('GRANT '," + sql.role("v_role") + ",' TO '," + account + ")") + " END IF;" + newDefault;
}

// A procedure as this program makes it for one server: its text from BEGIN to END, which the server keeps as it came,
// and the mark of its version, taken from all that decides what it does.
struct MadeProcedure {
    const ProcedureForm& form;
    QString body;
    QString mark;
};

MadeProcedure madeProcedure(imDB_MySQL::AccountProcedure procedure, const ProcedureText& sql)
{
    const ProcedureForm& made = form(procedure);
    const QString body = "BEGIN " + procedureBody(procedure, sql) + " END";
    const QByteArray hash = QCryptographicHash::hash(
        (QString(kProcedureMode) + u'\n' + made.name + u'(' + made.parameters + u')' + body).toUtf8(),
        QCryptographicHash::Sha256);
    return {made, body, kMarkStart + QString::fromLatin1(hash.toHex().left(16))};
}

} // namespace

QStringList imDB_MySQL::AccountProcedureStatements() const
{
    const ProcedureText sql(dialect().isMariaDB());
    QStringList statements = {kProcedureMode};
    for (const AccountProcedure procedure : kProcedures) {
        const MadeProcedure made = madeProcedure(procedure, sql);
        statements << QString("DROP PROCEDURE IF EXISTS %1").arg(made.form.name)
                   << QString("CREATE DEFINER=CURRENT_USER PROCEDURE %1(%2) COMMENT '%3' SQL SECURITY DEFINER "
                              "MODIFIES SQL DATA %4")
                          .arg(made.form.name, made.form.parameters, made.mark, made.body);
    }
    return statements;
}

namespace {

// What a guard keeps: tables whose every write runs a procedure that refuses the writers outside the groups named,
// by the variables of ProcedureText::roleNames.
struct Guard {
    const char* procedure;
    std::initializer_list<const char*> tables;
    const char* roles;
    const char* refusal;
};

// The stored scripts and the programs that scripts start run on every member's computer; the layout decides which
// column each field of every member writes and every search reads. Each is changed in the program only by the
// groups named.
const Guard kGuards[] = {
    {"kp_scripts_guard",
     {"scripts", "applescripts"},
     "v_r0,v_r1",
     "Only the admin and superuser groups may change the scripts of this database."},
    {"kp_layout_guard",
     {"screen_fields", "db_fields"},
     "v_r0",
     "Only the admin group may change the layout of this database."},
};
const char* const kGuardedEvents[] = {"insert", "update", "delete"};

// A trigger's body is one statement, as the backup writes it.
QString guardCall(const Guard& guard)
{
    return QString("CALL %1()").arg(guard.procedure);
}

// Only a table is guarded, not a view of that name.
bool isBaseTable(Database& connection, const QString& name)
{
    return connection
               .SelectSQL("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? AND "
                          "TABLE_TYPE='BASE TABLE'",
                          {name})
               ->RowCount() > 0;
}

// The name of the trigger that guards `table` against `event`, after the schema prefix.
QString guardTrigger(const QString& prefix, const char* table, const char* event)
{
    return prefix + "trg_" + table + "_g" + event[0];
}

// The procedure that a guard's triggers call. Inside it the server runs with its maker's rights, so the writer is
// known only by the name it logged in with: the write goes through when every account of that name may make it (a
// server-wide write right, or the role of one of the guard's groups of this database), and at least one such account
// is there, so that an anonymous account, or a namesake at another host of a member who may, is refused as well.
QString guardBody(const ProcedureText& sql, const Guard& guard)
{
    const QString accounts = sql.mariaDB()
                                 ? "FROM mysql.user u WHERE BINARY u.User=BINARY v_name AND u.Host<>''"
                                 : "FROM mysql.user u WHERE BINARY u.User=BINARY v_name AND u.account_locked='N'";
    const QString member = sql.mariaDB()
                               ? QString("EXISTS (SELECT 1 FROM mysql.roles_mapping m WHERE BINARY m.User=BINARY "
                                         "u.User AND m.Host=u.Host AND BINARY m.Role IN (%1))")
                                     .arg(guard.roles)
                               : QString("EXISTS (SELECT 1 FROM mysql.role_edges m WHERE BINARY m.TO_USER=BINARY "
                                         "u.User AND m.TO_HOST=u.Host AND m.FROM_HOST='%' AND BINARY m.FROM_USER IN "
                                         "(%1))")
                                     .arg(guard.roles);
    const QString permitted = "(u.Insert_priv='Y' OR " + member + ")";
    return "BEGIN " + QString(kRoleVariables) + "DECLARE v_name" + kText + ";" + ProcedureText::roleNames() +
           "SET v_name=LEFT(USER(),CHAR_LENGTH(USER())-CHAR_LENGTH(SUBSTRING_INDEX(USER(),'@',-1))-1);"
           "IF NOT EXISTS (SELECT 1 " +
           accounts + " AND " + permitted + ") OR EXISTS (SELECT 1 " + accounts + " AND NOT " + permitted +
           ") THEN SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO=" + QString::number(imDB_MySQL::kScriptWriteRefused) +
           ", MESSAGE_TEXT='" + guard.refusal + "'; END IF; END";
}

} // namespace

QStringList imDB_MySQL::GuardProcedureStatements() const
{
    const ProcedureText sql(dialect().isMariaDB());
    QStringList statements = {kProcedureMode};
    for (const Guard& guard : kGuards)
        statements << QString("DROP PROCEDURE IF EXISTS ") + guard.procedure
                   << QString("CREATE DEFINER=CURRENT_USER PROCEDURE %1() SQL SECURITY DEFINER READS SQL DATA %2")
                          .arg(guard.procedure, guardBody(sql, guard));
    return statements;
}

QStringList imDB_MySQL::ScriptGuardStatements()
{
    QStringList statements = GuardProcedureStatements();
    for (const Guard& guard : kGuards) {
        for (const char* table : guard.tables) {
            const QString target = SchemaPrefix() + table;
            if (!isBaseTable(*m_connection, target))
                continue;
            for (const char* event : kGuardedEvents) {
                const QString name = SchemaName(guardTrigger(SchemaPrefix(), table, event));
                statements << "DROP TRIGGER IF EXISTS " + name
                           << "CREATE DEFINER=CURRENT_USER TRIGGER " + name + " BEFORE " + QString(event).toUpper() +
                                  " ON " + SchemaName(target) + " FOR EACH ROW " + guardCall(guard);
            }
        }
    }
    return statements;
}

bool imDB_MySQL::IsScriptGuard(const QString& triggerBody)
{
    return std::ranges::any_of(kGuards,
                               [&](const Guard& guard) { return text::same(triggerBody.trimmed(), guardCall(guard)); });
}

bool imDB_MySQL::ScriptGuardsCurrent()
{
    const ProcedureText sql(dialect().isMariaDB());
    for (const Guard& guard : kGuards) {
        const auto procedure = m_connection->SelectSQL(
            "SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() AND "
            "ROUTINE_TYPE='PROCEDURE' AND SECURITY_TYPE='DEFINER' AND ROUTINE_NAME=?",
            {QString(guard.procedure)});
        if (procedure->RowCount() == 0 || procedure->StringAt(0) != guardBody(sql, guard))
            return false;
        for (const char* table : guard.tables) {
            const QString target = SchemaPrefix() + table;
            if (!isBaseTable(*m_connection, target))
                continue;
            for (const char* event : kGuardedEvents) {
                const auto rows = m_connection->SelectSQL(
                    "SELECT 1 FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE() "
                    "AND TRIGGER_NAME=? AND EVENT_OBJECT_TABLE=? AND EVENT_MANIPULATION=? AND "
                    "ACTION_TIMING='BEFORE' AND ACTION_STATEMENT=?",
                    {guardTrigger(SchemaPrefix(), table, event), target, QString(event).toUpper(), guardCall(guard)});
                if (rows->RowCount() == 0)
                    return false;
            }
        }
    }
    return true;
}

std::optional<imDB_MySQL::AccountProcedureState> imDB_MySQL::ReadAccountProcedures()
{
    const bool mariaDB = dialect().isMariaDB();
    const ProcedureText sql(mariaDB);
    std::vector<MadeProcedure> made;
    QStringList names;
    for (const AccountProcedure procedure : kProcedures) {
        made.push_back(madeProcedure(procedure, sql));
        names << AccountLiteral(made.back().form.name);
    }
    const auto count = [this](const QString& sql, const QVariantList& values) {
        const auto rows = m_connection->SelectSQL(sql, values);
        return rows->RowCount() > 0 ? rows->ColumnAt(0).IntegerValue() : 0;
    };
    try {
        AccountProcedureState state;
        const auto routines = m_connection->SelectSQL(
            "SELECT ROUTINE_NAME,DEFINER,ROUTINE_COMMENT,ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
            "ROUTINE_SCHEMA=DATABASE() AND ROUTINE_TYPE='PROCEDURE' AND SECURITY_TYPE='DEFINER' AND ROUTINE_NAME IN (" +
            names.join(u',') + ")");
        QString definer;
        qsizetype found = 0;
        bool sameDefiner = true;
        state.current = true;
        for (const RowSet& row : *routines) {
            const auto ours = std::find_if(made.begin(), made.end(), [&](const MadeProcedure& one) {
                return text::same(one.form.name, row.StringAt(0));
            });
            if (ours == made.end())
                continue;
            ++found;
            sameDefiner = sameDefiner && (found == 1 || row.StringAt(1) == definer);
            definer = row.StringAt(1);
            // The server shows the text only to an account that may read it, a server administrator; where it is
            // shown it must be ours too, since a member of the admin group can change a procedure's COMMENT but not
            // its text.
            state.current =
                state.current && row.StringAt(2) == ours->mark && (row.IsNullAt(3) || row.StringAt(3) == ours->body);
        }
        state.installed = found == names.size() && sameDefiner;
        state.current = state.installed && state.current;
        // Some of them, or ones of several makers: a switch or renewal was cut off midway, or a procedure was dropped.
        state.incomplete = found > 0 && !state.installed;
        if (state.installed) {
            const qsizetype at = definer.lastIndexOf(u'@');
            // A member of the admin group may make procedures of these names itself, which run with its own rights.
            state.makerExists =
                at > 0 &&
                count("SELECT COUNT(*) FROM mysql.user WHERE BINARY User=? AND Host=? AND Create_user_priv='Y'",
                      {definer.left(at), definer.mid(at + 1)}) > 0;
        }
        const QString admin = AccountRoleName(groupName(kAdminGroup));
        if (admin.isEmpty())
            return std::nullopt;
        state.adminServerWide =
            count("SELECT COUNT(*) FROM mysql.user WHERE BINARY User=? AND Host=? AND Create_user_priv='Y'",
                  {admin, mariaDB ? "" : "%"}) > 0;
        const QString role = roleIdentity(admin);
        // Earlier versions gave CREATE USER with the grant option on the whole server.
        if (count("SELECT COUNT(*) FROM mysql.user WHERE BINARY User=? AND Host=? AND Grant_priv='Y'",
                  {admin, mariaDB ? "" : "%"}) > 0)
            state.forgone << "REVOKE GRANT OPTION ON *.* FROM " + role;
        const auto onDatabases = m_connection->SelectSQL(
            "SELECT Db FROM mysql.db WHERE BINARY User=? AND Host=? AND (Create_routine_priv='Y' OR "
            "Alter_routine_priv='Y' OR Grant_priv='Y')",
            {admin, mariaDB ? "" : "%"});
        for (const RowSet& row : *onDatabases)
            state.forgone << "REVOKE " + mysqlGrants::kAdminGroupForgoes.join(", ") + " ON " +
                                 mysqlGrants::GrantIdentifier(row.StringAt(0)) + ".* FROM " + role;
        const auto onTables =
            m_connection->SelectSQL("SELECT Db,Table_name FROM mysql.tables_priv WHERE BINARY User=? AND Host=? AND "
                                    "FIND_IN_SET('Grant',Table_priv)>0",
                                    {admin, mariaDB ? "" : "%"});
        for (const RowSet& row : *onTables)
            state.forgone << "REVOKE GRANT OPTION ON " + mysqlGrants::GrantIdentifier(row.StringAt(0)) + u'.' +
                                 mysqlGrants::GrantIdentifier(row.StringAt(1)) + " FROM " + role;
        state.scriptsGuarded = ScriptGuardsCurrent();
        return state;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return std::nullopt;
    }
}

QString imDB_MySQL::groupName(int order)
{
    return AccountDatabase() + kGroupSuffixes[order];
}

std::optional<bool> imDB_MySQL::CallsAccountProcedures()
{
    if (imPermissionLevel() == imPermissions::level::admin)
        return false;
    if (Error())
        return std::nullopt;
    const auto state = ReadAccountProcedures();
    if (!state)
        return std::nullopt;
    // Without the whole set no command may run, neither the procedures nor the plain statements, which the admin
    // group has the rights for only while none of them is there and it still holds CREATE USER on the whole server.
    // What a server administrator must do is the same as where their maker is gone: set them up again.
    if (state->incomplete || (!state->installed && !state->adminServerWide) ||
        (state->installed && !state->makerExists)) {
        Fail(kAccountProcedureOwnerMissing, imStrings::imMySQLUIAccountProcedureOwnerMissing());
        return std::nullopt;
    }
    if (state->installed && !state->current) {
        Fail(kFoundByBackend, imStrings::imMySQLUIAccountProceduresOfAnotherVersion());
        return std::nullopt;
    }
    return state->installed;
}

bool imDB_MySQL::CallAccountProcedure(AccountProcedure procedure, const QVariantList& values, bool conceal)
{
    const ProcedureForm& called = form(procedure);
    return ExecuteAccountCommands(
        {QString("CALL %1(%2)").arg(called.name, QStringList(called.arguments, "?").join(u','))}, conceal, {values});
}

bool imDB_MySQL::AccountProceduresOutdated()
{
    if (!Ready())
        return false;
    const auto state = ReadAccountProcedures();
    return state && (!state->installed || !state->makerExists || !state->current || state->adminServerWide ||
                     !state->forgone.isEmpty() || !state->scriptsGuarded);
}

bool imDB_MySQL::AccountProceduresRun()
{
    if (!Ready())
        return false;
    const auto state = ReadAccountProcedures();
    return state && state->installed && state->makerExists && state->current;
}

bool imDB_MySQL::AdminGroupHoldsForgoneRights()
{
    if (!Ready())
        return false;
    const auto state = ReadAccountProcedures();
    return state && !state->forgone.isEmpty();
}

bool imDB_MySQL::AccountProceduresOfAnotherVersion()
{
    if (!Ready())
        return false;
    const auto state = ReadAccountProcedures();
    return state && state->installed && state->makerExists && !state->current;
}

bool imDB_MySQL::AdminGroupServerWide()
{
    if (!Ready())
        return false;
    const auto state = ReadAccountProcedures();
    return state && state->adminServerWide;
}

void imDB_MySQL::RoleAdminOptionStatements(const QStringList& roles, QStringList& statements,
                                           QList<QVariantList>& values)
{
    const QString self = m_connection->SelectValue("SELECT CURRENT_USER()").StringValue();
    const qsizetype at = self.lastIndexOf(u'@');
    bool granted = false;
    for (const QString& role : roles) {
        const QVariantList row = {self.mid(at + 1), self.left(at), role};
        if (m_connection->SelectSQL("SELECT 1 FROM mysql.user WHERE BINARY User=? AND Host='' AND is_role='Y'", {role})
                    ->RowCount() == 0 ||
            m_connection
                    ->SelectSQL(
                        "SELECT 1 FROM mysql.roles_mapping WHERE Host=? AND BINARY User=? AND BINARY Role=? AND "
                        "Admin_option='Y'",
                        row)
                    ->RowCount() > 0)
            continue;
        while (values.size() < statements.size())
            values << QVariantList();
        statements << "INSERT INTO mysql.roles_mapping (Host,User,Role,Admin_option) VALUES (?,?,?,'Y') ON DUPLICATE "
                      "KEY UPDATE Admin_option='Y'";
        values << row;
        granted = true;
    }
    if (granted)
        statements << "FLUSH PRIVILEGES";
}

// The admin group's role gives up what let it change every account of the server, the right to store routines in the
// database, which could run with the rights of a server administrator who uses it, and the grant option, with which
// its members could give rights to any account; on MariaDB its members, and the role itself, also the admin option by
// which they could grant the database's roles to any account. Server
// administrators keep theirs; a role is none, though the admin group's role of an older database still holds CREATE
// USER here. The procedures grant the roles with the rights of the server administrator who makes them, which on
// MariaDB takes the admin option of each role even for an account with every privilege: an administrator who lacks it
// (the one who made the roles is gone, say) is given it in the server's table of role grants, which no GRANT can write
// without it.
bool imDB_MySQL::SwitchAccountProcedures()
{
    if (!Ready())
        return false;
    const auto state = ReadAccountProcedures();
    if (!state)
        return false;
    const bool mariaDB = dialect().isMariaDB();
    QStringList statements, guards;
    QList<QVariantList> values;
    try {
        QStringList roles;
        const auto catalogue =
            m_connection->SelectSQL("SELECT rolename FROM " + AccountRoleCatalog() + " AS g ORDER BY sortorder");
        for (const RowSet& row : *catalogue)
            roles << row.StringAt(0);
        const QString admin = roleIdentity(roles[kAdminGroup]);
        if (state->adminServerWide)
            statements << "REVOKE CREATE USER ON *.* FROM " + admin;
        statements << state->forgone;
        if (mariaDB) {
            QStringList literals;
            for (const QString& role : roles)
                literals << AccountLiteral(role);
            const auto options = m_connection->SelectSQL(
                "SELECT m.Role,m.User,m.Host FROM mysql.roles_mapping m WHERE m.Admin_option='Y' AND BINARY m.Role IN "
                "(" +
                literals.join(u',') +
                ") AND BINARY CONCAT(m.User,'@',m.Host)<>BINARY CURRENT_USER() AND (m.Host='' OR NOT EXISTS (SELECT "
                "1 FROM mysql.user c WHERE BINARY c.User=BINARY m.User AND c.Host=m.Host AND "
                "c.Create_user_priv='Y'))");
            for (const RowSet& row : *options) {
                const QString holder = row.StringAt(2).isEmpty()
                                           ? AccountLiteral(row.StringAt(1))
                                           : AccountLiteral(row.StringAt(1)) + u'@' + AccountLiteral(row.StringAt(2));
                statements << "REVOKE ADMIN OPTION FOR " + AccountLiteral(row.StringAt(0)) + " FROM " + holder;
            }
            RoleAdminOptionStatements(roles, statements, values);
        } else if (m_connection
                       ->SelectSQL("SELECT 1 FROM mysql.global_grants WHERE BINARY USER=? AND HOST='%' AND "
                                   "PRIV='ROLE_ADMIN'",
                                   {roles[kAdminGroup]})
                       ->RowCount() > 0) {
            statements << "REVOKE ROLE_ADMIN ON *.* FROM " + admin;
        }
        guards = ScriptGuardStatements();
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
    // Last, since they are made under a mode of their own.
    statements << AccountProcedureStatements() << guards;
    return ExecuteAccountCommands(statements, false, values);
}
