#include "core/db/schema/file_triggers.h"

#include "core/db/schema/schema.h"
#include "platform/base/guard.h"
#include "platform/sql/quoting.h"
#include "platform/sql/transaction.h"

#include <map>

namespace imDB {
namespace {

constexpr const char* kEvents[] = {"insert", "update", "delete"};

struct Stored {
    QString table;
    QString statement;
};

} // namespace

const std::vector<FileTriggerKind>& fileTriggerKinds()
{
    static const std::vector<FileTriggerKind> kinds = {{"texts", recordTextTriggers}};
    return kinds;
}

QString FileTriggers::nameOf(const Schema& schema, const char* word, const QString& table, const QString& event)
{
    return schema.fullName("trg_" + table + "_" + word + "_" + event);
}

bool FileTriggers::isOwn(const Schema& schema, const QString& name, const QString& table)
{
    for (const FileTriggerKind& kind : fileTriggerKinds()) {
        for (const char* event : kEvents) {
            if (text::same(name, nameOf(schema, kind.word, table, event)))
                return true;
        }
    }
    return false;
}

QStringList FileTriggers::refresh()
{
    const auto rows = m_schema.run("Error retrieving list of triggers : ",
                                   "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'");
    std::map<QString, Stored, text::Less> stored;
    for (const RowSet& row : *rows)
        stored.emplace(row.StringAt(0), Stored{row.StringAt(1), row.StringAt(2)});

    std::map<QString, FileTrigger, text::Less> wanted;
    for (const FileTriggerKind& kind : fileTriggerKinds()) {
        for (FileTrigger& trigger : kind.wanted(m_schema))
            wanted.emplace(trigger.name, std::move(trigger));
    }

    QStringList statements;
    const auto drop = [&](const QString& name) { statements << "DROP TRIGGER IF EXISTS " + sql::identifier(name); };
    QStringList catchUps;
    for (const auto& [name, trigger] : stored) {
        const bool own = std::ranges::any_of(recordTables(), [&](const RecordTable& table) {
            return text::same(m_schema.fullName(table.name), trigger.table) && isOwn(m_schema, name, table.name);
        });
        const auto kept = wanted.find(name);
        if (own && (kept == wanted.end() || kept->second.statement != trigger.statement))
            drop(name);
    }
    for (const auto& [name, trigger] : wanted) {
        const auto found = stored.find(name);
        if (found != stored.end() && found->second.statement == trigger.statement)
            continue;
        if (found != stored.end() && !text::same(found->second.table, m_schema.fullName(trigger.table)))
            drop(name); // a trigger of ours on another table, as after a rename
        statements << trigger.statement;
        if (!trigger.catchUp.isEmpty())
            catchUps << trigger.catchUp;
    }
    if (statements.isEmpty())
        return {};

    Database& database = m_schema.database();
    Transaction transaction(database);
    for (const QString& statement : statements)
        m_schema.run("Making the file's triggers failed: ", statement);
    {
        database.FireTriggers(false);
        const ScopeExit fire([&] { database.FireTriggers(true); });
        for (const QString& statement : catchUps)
            m_schema.run("Bringing the rows up to the file's triggers failed: ", statement);
    }
    transaction.commit();
    return statements + catchUps;
}

} // namespace imDB
