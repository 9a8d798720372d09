#include "core/db/schema/file_triggers.h"

#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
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
    const QStringList ran = run(plan());
    searchIndexCheckedAtTheLogin(m_schema);
    return ran;
}

namespace {

using StoredTriggers = std::map<QString, Stored, text::Less>;

// Every trigger that the file holds, ours and those of other programs.
StoredTriggers storedTriggers(const Schema& schema)
{
    const auto rows = schema.run("Error retrieving list of triggers : ",
                                 "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'");
    StoredTriggers stored;
    for (const RowSet& row : *rows)
        stored.emplace(row.StringAt(0), Stored{row.StringAt(1), row.StringAt(2)});
    return stored;
}

// What the kinds want now.
struct WantedTriggers {
    std::map<QString, FileTrigger, text::Less> byName;
    TextSet waiting; // the triggers of the kinds whose long tables wait for the window
    QStringList leftOvers;
};

WantedTriggers wantedTriggers(const Schema& schema)
{
    WantedTriggers wanted;
    const bool fullText = hasFullText(schema);
    for (const FileTriggerKind& kind : fileTriggerKinds()) {
        std::vector<FileTrigger> ofKind = kind.fullText && !fullText ? std::vector<FileTrigger>() : kind.wanted(schema);
        if (kind.leftOver)
            wanted.leftOvers << kind.leftOver(schema, ofKind);
        for (FileTrigger& trigger : ofKind) {
            if (kind.longTablesBehindTheWindow)
                wanted.waiting.insert(trigger.name);
            wanted.byName.emplace(trigger.name, std::move(trigger));
        }
    }
    return wanted;
}

// What becomes of each wanted trigger: kept as the file holds it, made with its catch-up or its upgrade, or left with
// its table to the window.
class TriggerFates {
public:
    TriggerFates(const Schema& schema, const StoredTriggers& stored, const WantedTriggers& wanted, bool atTheLogin)
        : m_stored(stored), m_waiting(wanted.waiting)
    {
        // A catch-up writes without the triggers, so those that follow the others' catch-ups on a table run after them.
        for (const auto& [name, trigger] : wanted.byName) {
            if (atTheLogin && !isKept(name, trigger) && !trigger.catchUp.isEmpty() && !trigger.followsOtherCatchUps)
                m_caughtUpTables.insert(trigger.table);
        }
        // The long tables where a kind that waits for the window has anything to make or to catch up: all of that
        // kind's triggers there are dropped now and made behind the window, with the whole catch-up.
        for (const auto& [name, trigger] : wanted.byName) {
            if (m_waiting.contains(name) && !m_behind.contains(trigger.table) && catchesUp(name, trigger) &&
                !upgrades(name, trigger) && (!atTheLogin || FileTriggers::isLong(schema, trigger.table)))
                m_behind.insert(trigger.table);
        }
    }

    bool isKept(const QString& name, const FileTrigger& trigger) const
    {
        const auto found = m_stored.find(name);
        return found != m_stored.end() && found->second.statement == trigger.statement && !trigger.behind;
    }
    bool catchesUp(const QString& name, const FileTrigger& trigger) const
    {
        return !isKept(name, trigger) || (trigger.followsOtherCatchUps && m_caughtUpTables.contains(trigger.table));
    }
    bool upgrades(const QString& name, const FileTrigger& trigger) const
    {
        return !isKept(name, trigger) && !trigger.upgrade.isEmpty() && !m_caughtUpTables.contains(trigger.table);
    }
    bool waitsForTheWindow(const QString& name, const FileTrigger& trigger) const
    {
        return m_waiting.contains(name) && m_behind.contains(trigger.table);
    }

private:
    const StoredTriggers& m_stored;
    const TextSet& m_waiting;
    TextSet m_caughtUpTables;
    TextSet m_behind;
};

QString dropOf(const QString& name)
{
    return "DROP TRIGGER IF EXISTS " + sql::identifier(name);
}

void addOnce(QStringList& to, const QStringList& statements)
{
    for (const QString& statement : statements) {
        if (!to.contains(statement))
            to << statement;
    }
}

// Our triggers on the record tables that no kind wants as the file holds them, or that wait for the window.
QStringList dropsOfTheUnkept(const Schema& schema, const StoredTriggers& stored, const WantedTriggers& wanted,
                             const TriggerFates& fates)
{
    QStringList drops;
    for (const auto& [name, trigger] : stored) {
        const bool own = std::ranges::any_of(recordTables(), [&](const RecordTable& table) {
            return text::same(schema.fullName(table.name), trigger.table) &&
                   FileTriggers::isOwn(schema, name, table.name);
        });
        const auto kept = wanted.byName.find(name);
        if (own && (kept == wanted.byName.end() || !fates.isKept(name, kept->second) ||
                    fates.waitsForTheWindow(name, kept->second)))
            drops << dropOf(name);
    }
    return drops;
}

// The wanted triggers made now, and the catch-ups of those made and of those kept that catch up: `following` gets
// those that run after the others' catch-ups. What waits for the window goes to its table's statements there.
void addTheMaking(FileTriggerPlan& plan, QStringList& following, const Schema& schema, const StoredTriggers& stored,
                  const WantedTriggers& wanted, const TriggerFates& fates)
{
    for (const auto& [name, trigger] : wanted.byName) {
        if (fates.waitsForTheWindow(name, trigger)) {
            QStringList& later = plan.behindTheWindow[schema.fullName(trigger.table)];
            addOnce(later, trigger.inParts.isEmpty() ? trigger.catchUp : trigger.inParts);
            continue;
        }
        if (fates.isKept(name, trigger)) {
            if (fates.catchesUp(name, trigger))
                addOnce(following, trigger.catchUp);
            continue;
        }
        const auto found = stored.find(name);
        if (found != stored.end() && !text::same(found->second.table, schema.fullName(trigger.table)))
            plan.statements << dropOf(name); // a trigger of ours on another table, as after a rename
        plan.statements << trigger.statement;
        addOnce(trigger.followsOtherCatchUps ? following : plan.catchUps,
                fates.upgrades(name, trigger) ? trigger.upgrade : trigger.catchUp);
    }
    // Each write behind the window makes the table's triggers once it has caught up.
    for (const auto& [name, trigger] : wanted.byName) {
        if (fates.waitsForTheWindow(name, trigger))
            plan.behindTheWindow[schema.fullName(trigger.table)] << dropOf(name) << trigger.statement;
    }
}

} // namespace

FileTriggerPlan FileTriggers::plan(bool atTheLogin) const
{
    const StoredTriggers stored = storedTriggers(m_schema);
    const WantedTriggers wanted = wantedTriggers(m_schema);
    const TriggerFates fates(m_schema, stored, wanted, atTheLogin);
    FileTriggerPlan plan;
    plan.statements << dropsOfTheUnkept(m_schema, stored, wanted, fates);
    QStringList following;
    addTheMaking(plan, following, m_schema, stored, wanted, fates);
    plan.catchUps << following;
    plan.statements << wanted.leftOvers;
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

namespace {

// What a plan at a rest of the window read: the file as its connection saw it, the schema and the table, with the
// lengths that tell a long table and a part.
struct PlanLookedAt {
    Database::SchemaMark schema;
    std::pair<qint64, qint64> written;
    QString table;
    qint64 longTableRows = 0;
    qint64 partRows = 0;
    bool operator==(const PlanLookedAt&) const = default;
};

// None where the connection cannot tell whether the file changed, as inside a transaction.
std::optional<PlanLookedAt> lookedAtNow(const Schema& schema, const QString& table)
{
    Database& database = schema.database();
    const std::optional<Database::SchemaMark> catalogue = database.CatalogueMark();
    const std::optional<std::pair<qint64, qint64>> written = database.WrittenMark();
    if (!catalogue || !written)
        return std::nullopt;
    return PlanLookedAt{*catalogue, *written, schema.fullName(table).toLower(), FileTriggers::LongTableRows,
                        FileTriggers::PartRows};
}

// The plans at a rest that left nothing to the window, the last of each table's, of the last connection.
std::vector<PlanLookedAt>& nothingLeftWhere()
{
    static std::vector<PlanLookedAt> looked;
    return looked;
}

bool unchangedSinceNothingWasLeft(const PlanLookedAt& now)
{
    return std::ranges::find(nothingLeftWhere(), now) != nothingLeftWhere().end();
}

void nothingLeftAt(const PlanLookedAt& now)
{
    auto& looked = nothingLeftWhere();
    // A connection closed since gives its serial to none.
    std::erase_if(looked, [&](const PlanLookedAt& each) {
        return each.schema.connection != now.schema.connection || each.table == now.table;
    });
    looked.push_back(now);
}

} // namespace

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
        // The plan reads the catalogue and the kinds' tables of every record table, some 40 ms at a million addresses
        // on the window's thread: where it left nothing to the window at the last rest, it is made again only once
        // anything was written to the file since, or its schema changed.
        const std::optional<PlanLookedAt> looked = lookedAtNow(m_schema, table);
        if (!looked || !unchangedSinceNothingWasLeft(*looked)) {
            const FileTriggerPlan now = plan(false);
            const auto found = now.behindTheWindow.find(m_schema.fullName(table));
            // What the triggers' making leaves, the kinds' upkeep brings up next.
            if (found != now.behindTheWindow.end()) {
                statements = found->second;
                moreLeft = true;
            } else if (const auto after = lookedAtNow(m_schema, table); looked && after) {
                // As the plan left the file: a check of an index is a write of its own.
                nothingLeftAt(*after);
            }
        }
    }
    if (statements.isEmpty())
        return BehindTheWindow::nothingLeft;
    searchIndexWriteBeginning(m_schema);
    if (!m_schema.database().ExecuteInBackground(statements))
        return BehindTheWindow::refused;
    searchIndexWriteBegun(m_schema);
    if (begun)
        *begun = statements;
    return moreLeft ? BehindTheWindow::partBegun : BehindTheWindow::begun;
}

} // namespace imDB
