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
    // The search index after the record texts, whose names it holds.
    static const std::vector<FileTriggerKind> kinds = {
        {"texts", recordTextTriggers},
        {"search", searchIndexTriggers, searchIndexLeftOver, true},
    };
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

// Whether the connection's engine has the full-text module; an encrypted file's has not.
bool hasFullText(const Schema& schema)
{
    try {
        return schema.run({}, "SELECT count(*) FROM pragma_module_list WHERE name = 'fts5'")
                   ->ColumnAt(0)
                   .IntegerValue() > 0;
    } catch (const DatabaseException&) {
        return false;
    }
}

QStringList FileTriggers::refresh()
{
    const auto rows = m_schema.run("Error retrieving list of triggers : ",
                                   "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'");
    std::map<QString, Stored, text::Less> stored;
    for (const RowSet& row : *rows)
        stored.emplace(row.StringAt(0), Stored{row.StringAt(1), row.StringAt(2)});

    std::map<QString, FileTrigger, text::Less> wanted;
    QStringList leftOvers;
    const bool fullText = hasFullText(m_schema);
    for (const FileTriggerKind& kind : fileTriggerKinds()) {
        std::vector<FileTrigger> ofKind =
            kind.fullText && !fullText ? std::vector<FileTrigger>() : kind.wanted(m_schema);
        if (kind.leftOver)
            leftOvers << kind.leftOver(m_schema, ofKind);
        for (FileTrigger& trigger : ofKind)
            wanted.emplace(trigger.name, std::move(trigger));
    }
    const auto isKept = [&](const QString& name, const FileTrigger& trigger) {
        const auto found = stored.find(name);
        return found != stored.end() && found->second.statement == trigger.statement && !trigger.behind;
    };

    QStringList statements;
    const auto drop = [&](const QString& name) { statements << "DROP TRIGGER IF EXISTS " + sql::identifier(name); };
    for (const auto& [name, trigger] : stored) {
        const bool own = std::ranges::any_of(recordTables(), [&](const RecordTable& table) {
            return text::same(m_schema.fullName(table.name), trigger.table) && isOwn(m_schema, name, table.name);
        });
        const auto kept = wanted.find(name);
        if (own && (kept == wanted.end() || !isKept(name, kept->second)))
            drop(name);
    }
    // A catch-up writes without the triggers, so those that follow the others' catch-ups on a table run after them.
    QStringList catchUps, following;
    TextSet caughtUpTables;
    const auto add = [](QStringList& to, const FileTrigger& trigger) {
        for (const QString& statement : trigger.catchUp) {
            if (!to.contains(statement))
                to << statement;
        }
    };
    for (const auto& [name, trigger] : wanted) {
        if (isKept(name, trigger))
            continue;
        const auto found = stored.find(name);
        if (found != stored.end() && !text::same(found->second.table, m_schema.fullName(trigger.table)))
            drop(name); // a trigger of ours on another table, as after a rename
        statements << trigger.statement;
        add(trigger.followsOtherCatchUps ? following : catchUps, trigger);
        if (!trigger.catchUp.isEmpty() && !trigger.followsOtherCatchUps)
            caughtUpTables.insert(trigger.table);
    }
    for (const auto& [name, trigger] : wanted) {
        if (trigger.followsOtherCatchUps && caughtUpTables.contains(trigger.table))
            add(following, trigger);
    }
    catchUps << following;
    statements << leftOvers;
    if (statements.isEmpty() && catchUps.isEmpty())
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
