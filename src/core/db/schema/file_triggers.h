// The triggers that the program keeps in a local file so that what another program writes there comes out as the
// program's own writes would, as the name of a record that another program inserted or renamed. Each kind of them says
// which triggers it wants on which tables now; FileTriggers makes those, and drops the kind's triggers that are no
// longer wanted or were made otherwise. They name no collation or function of the program's, so that every engine
// that opens the file runs them.
//
// They are made anew after every check of the schema at the login, so also after a rebuild of the tables, which leaves
// them out (FileTriggers::isOwn): a trigger over a column that the layout took away would make every write fail. A kind
// whose catch-up of a long table would hold the login for seconds, as the search index of a million records, leaves
// that table's triggers to be made behind the window (FileTriggers::catchUpBehindTheWindow), with its catch-up in the
// same write, so that no write of anybody's comes between the two; or with what leaves the rest of it to the kind's
// upkeep, which takes it in parts (FileTrigger::inParts).
#pragma once

#include "platform/base/text.h"

#include <QStringList>

#include <map>
#include <vector>

namespace imDB {

class Schema;

struct FileTrigger {
    QString name;      // with the prefix
    QString table;     // without the prefix
    QString statement; // CREATE TRIGGER name ...; compared with the stored statement, so without IF NOT EXISTS
    // Brings the rows that were written before the trigger was there up to it, once it is made. It runs without the
    // file's triggers, so that no row is stamped as changed by it.
    QStringList catchUp;
    // Whether its catch-up runs again after those of other kinds on its table, whose writes it does not see.
    bool followsOtherCatchUps = false;
    // Whether the rows are behind it though it is there, as when what its catch-up made was dropped by another
    // program: it is then made anew and catches up.
    bool behind = false;
    // Where not empty, what brings the rows up to it from the trigger of an earlier form that the file holds, in place
    // of the catch-up: quick, so made at the login on a long table too, unless another kind catches up there.
    QStringList upgrade;
    // Where not empty, what the catch-up of a long table behind the window runs in its place: it leaves the rows for
    // the kind's upkeep to bring up in parts, each committed on its own, so that a write of the program's, which stops
    // the work behind the window, loses only the part under way.
    QStringList inParts;
};

// What a kind's upkeep runs next behind the window on a table.
struct FileTriggerUpkeep {
    QStringList statements; // none where nothing waits
    bool moreLeft = false;  // whether another part waits after these
};

// A kind of the program's triggers, as the record texts: its word stands in each of its triggers' names,
// "trg_<table>_<word>_<event>".
struct FileTriggerKind {
    const char* word;
    // Those that it wants now; where it wants none on a table, the ones it made there are dropped.
    std::vector<FileTrigger> (*wanted)(const Schema& schema);
    // What drops the tables that the kind keeps beside its triggers where it wants them no longer, and sets those it
    // keeps as they are made now; may be null.
    QStringList (*leftOver)(const Schema& schema, const std::vector<FileTrigger>& wanted) = nullptr;
    // Whether it needs the engine's full-text module, which an encrypted file's engine lacks: it then wants nothing.
    bool fullText = false;
    // Whether its triggers on a long table are made behind the window, with their catch-up: until then, where the
    // kind keeps a table that its triggers keep up to date, as the search index, that table is not used.
    bool longTablesBehindTheWindow = false;
    // What brings the tables that the kind keeps beside a record table up to what its triggers noted there, run behind
    // the window once the list has rested, a part of at most FileTriggers::PartRows rows at a time. May be null.
    FileTriggerUpkeep (*upkeep)(const Schema& schema, const QString& table) = nullptr;
    // Whether its triggers on the table, and the tables that it keeps beside them, stand as it made them, by a look at
    // the catalogue; where not, they are made anew behind the window, also on a short table. May be null.
    bool (*keptUp)(const Schema& schema, const QString& table) = nullptr;
};

// What FileTriggers::refresh runs, in its order, and what it leaves to be run behind the window.
struct FileTriggerPlan {
    QStringList statements; // the triggers dropped and made, and the tables no longer wanted
    QStringList catchUps;   // without the file's triggers
    // For each long table, with the prefix, the statements that bring it up to its triggers and make them, to run in
    // one transaction without the file's triggers; the login drops those of its triggers that were there.
    std::map<QString, QStringList, text::Less> behindTheWindow;
};

class FileTriggers {
public:
    explicit FileTriggers(Schema& schema) : m_schema(schema) {}

    // A table that holds rows up to this rowid or further is a long one. Tests shorten it.
    static inline qint64 LongTableRows = 20'000;
    // The most rows that one part of a kind's upkeep takes, in one write behind the window, whose changes stay in
    // memory until it commits: for the search index's of addresses about 30 MB, where a million in one write took
    // 200 MB. Tests shorten it.
    static inline qint64 PartRows = 50'000;

    // In one transaction; gives the statements that it ran. Throws DatabaseException.
    QStringList refresh();
    // What refresh would run at the login; reads the file only. At a rest of the session no kind catches up but those
    // left to the window, so none is followed there: a trigger of another kind that another program dropped meanwhile
    // is made at the next login, and what follows its catch-up then. Throws DatabaseException.
    FileTriggerPlan plan(bool atTheLogin = true) const;
    // Throws DatabaseException.
    QStringList run(const FileTriggerPlan& plan);

    // `partBegun`: begun, and more waits once it is committed, which the next call may begin as soon as it is.
    enum class BehindTheWindow { nothingLeft, begun, partBegun, refused };
    // Begins the next part of the kinds' upkeep of the table, on a connection of its own
    // (Database::ExecuteInBackground), where one waits, and else what the login left of the table's triggers to be made
    // behind the window, where anything is left; refused where the connection cannot now. What it runs is stopped and
    // rolled back by the connection's writes and close, and only a later call begins it anew; the parts committed
    // before stay. Where `begun` is given, it is set to the statements begun, the same as the last call's where that
    // was not committed. Throws DatabaseException.
    BehindTheWindow catchUpBehindTheWindow(const QString& table, QStringList* begun = nullptr);

    // Whether the table holds rows up to LongTableRows or further. Throws DatabaseException.
    static bool isLong(const Schema& schema, const QString& table);
    // The name of a trigger of the kind of that word, with the prefix.
    static QString nameOf(const Schema& schema, const char* word, const QString& table, const QString& event);
    // Whether the trigger is one of any kind's, which a rebuild of its table leaves for refresh to make again.
    static bool isOwn(const Schema& schema, const QString& name, const QString& table);

private:
    Schema& m_schema;
};

// The kinds that refresh keeps.
const std::vector<FileTriggerKind>& fileTriggerKinds();

// The record texts' kind (record_text_triggers.cpp): the name of a record in link lists, as the program's own script
// "Record texts" makes it, for a row that another program inserts without one or whose fields it changes.
std::vector<FileTrigger> recordTextTriggers(const Schema& schema);

// The search index's kind (search_index_triggers.cpp): a table of the search fields' texts of each module, which a
// search asks for the records that may hold the searched text before it looks into them.
std::vector<FileTrigger> searchIndexTriggers(const Schema& schema);
QStringList searchIndexLeftOver(const Schema& schema, const std::vector<FileTrigger>& wanted);
FileTriggerUpkeep searchIndexUpkeep(const Schema& schema, const QString& table);
bool searchIndexKeptUp(const Schema& schema, const QString& table);
// Tells the index that the program is about to begin a write of its own behind the window, on a connection of its
// own, and then that it has begun it, whose commit is not another program's; what another connection committed
// before is.
void searchIndexWriteBeginning(const Schema& schema);
void searchIndexWriteBegun(const Schema& schema);

} // namespace imDB
