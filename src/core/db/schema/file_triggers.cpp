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
        {"search", searchIndexTriggers, searchIndexLeftOver, true, true, searchIndexUpkeep, searchIndexKeptUp},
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

namespace {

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

} // namespace

bool FileTriggers::isLong(const Schema& schema, const QString& table)
{
    return schema.run("Error reading the tables : ", "SELECT max(rowid) FROM " + schema.quotedName(table))
               ->ColumnAt(0)
               .IntegerValue() >= FileTriggers::LongTableRows;
}

QStringList FileTriggers::refresh()
{
    return run(plan());
}

FileTriggerPlan FileTriggers::plan(bool atTheLogin) const
{
    const auto rows = m_schema.run("Error retrieving list of triggers : ",
                                   "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'");
    std::map<QString, Stored, text::Less> stored;
    for (const RowSet& row : *rows)
        stored.emplace(row.StringAt(0), Stored{row.StringAt(1), row.StringAt(2)});

    std::map<QString, FileTrigger, text::Less> wanted;
    TextSet waiting; // the triggers of the kinds whose long tables wait for the window
    QStringList leftOvers;
    const bool fullText = hasFullText(m_schema);
    for (const FileTriggerKind& kind : fileTriggerKinds()) {
        std::vector<FileTrigger> ofKind =
            kind.fullText && !fullText ? std::vector<FileTrigger>() : kind.wanted(m_schema);
        if (kind.leftOver)
            leftOvers << kind.leftOver(m_schema, ofKind);
        for (FileTrigger& trigger : ofKind) {
            if (kind.longTablesBehindTheWindow)
                waiting.insert(trigger.name);
            wanted.emplace(trigger.name, std::move(trigger));
        }
    }
    const auto isKept = [&](const QString& name, const FileTrigger& trigger) {
        const auto found = stored.find(name);
        return found != stored.end() && found->second.statement == trigger.statement && !trigger.behind;
    };
    // A catch-up writes without the triggers, so those that follow the others' catch-ups on a table run after them.
    TextSet caughtUpTables;
    for (const auto& [name, trigger] : wanted) {
        if (atTheLogin && !isKept(name, trigger) && !trigger.catchUp.isEmpty() && !trigger.followsOtherCatchUps)
            caughtUpTables.insert(trigger.table);
    }
    const auto catchesUp = [&](const QString& name, const FileTrigger& trigger) {
        return !isKept(name, trigger) || (trigger.followsOtherCatchUps && caughtUpTables.contains(trigger.table));
    };
    const auto upgrades = [&](const QString& name, const FileTrigger& trigger) {
        return !isKept(name, trigger) && !trigger.upgrade.isEmpty() && !caughtUpTables.contains(trigger.table);
    };
    // The long tables where a kind that waits for the window has anything to make or to catch up: all of that kind's
    // triggers there are dropped now and made behind the window, with the whole catch-up.
    TextSet behind;
    for (const auto& [name, trigger] : wanted) {
        if (waiting.contains(name) && !behind.contains(trigger.table) && catchesUp(name, trigger) &&
            !upgrades(name, trigger) && (!atTheLogin || isLong(m_schema, trigger.table)))
            behind.insert(trigger.table);
    }
    const auto waitsForTheWindow = [&](const QString& name, const FileTrigger& trigger) {
        return waiting.contains(name) && behind.contains(trigger.table);
    };

    FileTriggerPlan plan;
    const auto drop = [](const QString& name) { return "DROP TRIGGER IF EXISTS " + sql::identifier(name); };
    for (const auto& [name, trigger] : stored) {
        const bool own = std::ranges::any_of(recordTables(), [&](const RecordTable& table) {
            return text::same(m_schema.fullName(table.name), trigger.table) && isOwn(m_schema, name, table.name);
        });
        const auto kept = wanted.find(name);
        if (own && (kept == wanted.end() || !isKept(name, kept->second) || waitsForTheWindow(name, kept->second)))
            plan.statements << drop(name);
    }
    QStringList following;
    const auto add = [](QStringList& to, const QStringList& statements) {
        for (const QString& statement : statements) {
            if (!to.contains(statement))
                to << statement;
        }
    };
    for (const auto& [name, trigger] : wanted) {
        if (waitsForTheWindow(name, trigger)) {
            QStringList& later = plan.behindTheWindow[m_schema.fullName(trigger.table)];
            add(later, trigger.inParts.isEmpty() ? trigger.catchUp : trigger.inParts);
            continue;
        }
        if (isKept(name, trigger)) {
            if (catchesUp(name, trigger))
                add(following, trigger.catchUp);
            continue;
        }
        const auto found = stored.find(name);
        if (found != stored.end() && !text::same(found->second.table, m_schema.fullName(trigger.table)))
            plan.statements << drop(name); // a trigger of ours on another table, as after a rename
        plan.statements << trigger.statement;
        add(trigger.followsOtherCatchUps ? following : plan.catchUps,
            upgrades(name, trigger) ? trigger.upgrade : trigger.catchUp);
    }
    // Each write behind the window makes the table's triggers once it has caught up.
    for (const auto& [name, trigger] : wanted) {
        if (waitsForTheWindow(name, trigger))
            plan.behindTheWindow[m_schema.fullName(trigger.table)] << drop(name) << trigger.statement;
    }
    plan.catchUps << following;
    plan.statements << leftOvers;
    return plan;
}

QStringList FileTriggers::run(const FileTriggerPlan& plan)
{
    if (plan.statements.isEmpty() && plan.catchUps.isEmpty())
        return {};
    Database& database = m_schema.database();
    Transaction transaction(database);
    for (const QString& statement : plan.statements)
        m_schema.run("Making the file's triggers failed: ", statement);
    {
        database.FireTriggers(false);
        const ScopeExit fire([&] { database.FireTriggers(true); });
        for (const QString& statement : plan.catchUps)
            m_schema.run("Bringing the rows up to the file's triggers failed: ", statement);
    }
    transaction.commit();
    return plan.statements + plan.catchUps;
}

FileTriggers::BehindTheWindow FileTriggers::catchUpBehindTheWindow(const QString& table, QStringList* begun)
{
    // The kinds' upkeep first, which reads its own tables alone, where the plan reads the catalogue of every table on
    // the window's thread: a long table's index is taken in many parts, each begun at a rest. A kind's upkeep needs
    // its triggers, which the login drops where it leaves the table's to be made behind the window, so it has nothing
    // to take before they are made; where the layout changed them meanwhile, they are made anew once the notes of
    // those there are taken.
    QStringList statements;
    bool moreLeft = false;
    const bool fullText = hasFullText(m_schema);
    for (const FileTriggerKind& kind : fileTriggerKinds()) {
        if (kind.upkeep && (fullText || !kind.fullText)) {
            FileTriggerUpkeep part = kind.upkeep(m_schema, table);
            statements << part.statements;
            moreLeft = moreLeft || part.moreLeft;
        }
    }
    // Only a long table's triggers are left to the window, so a short one's need not wait for the plan: the modules'
    // lists that rest together would hold the window as long. Unless a kind's triggers there are not as it made them,
    // as where another program dropped one or gave it another body: they are made anew behind the window too.
    const auto keptAsMade = [&](const FileTriggerKind& kind) {
        return !kind.keptUp || (kind.fullText && !fullText) || kind.keptUp(m_schema, table);
    };
    if (statements.isEmpty() && (isLong(m_schema, table) || !std::ranges::all_of(fileTriggerKinds(), keptAsMade))) {
        const FileTriggerPlan now = plan(false);
        const auto found = now.behindTheWindow.find(m_schema.fullName(table));
        // What the triggers' making leaves, the kinds' upkeep brings up next.
        if (found != now.behindTheWindow.end()) {
            statements = found->second;
            moreLeft = true;
        }
    }
    if (statements.isEmpty())
        return BehindTheWindow::nothingLeft;
    if (!m_schema.database().ExecuteInBackground(statements))
        return BehindTheWindow::refused;
    if (begun)
        *begun = statements;
    return moreLeft ? BehindTheWindow::partBegun : BehindTheWindow::begun;
}

} // namespace imDB
