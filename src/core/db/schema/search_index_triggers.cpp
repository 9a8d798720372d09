// The search index's triggers and tables (search_index.h). The triggers write no texts: each notes the rowids that a
// statement inserted, changed or deleted in a small table beside the index, which costs a write a few microseconds,
// where a write into the index leaves a part of its own in the file at the end of each statement, which no setting
// avoids: another program that writes one row in each statement, as python's sqlite3 does, wrote about five times as
// slowly with it. The index is brought up to the records of the noted rowids behind the window, once the list has
// rested, in parts of a bounded size, each one write that clears its notes as it takes their records, and a search
// asks the index and the noted rowids both, so that it finds at every moment what a look into every record finds,
// whoever wrote the records. The index takes each record as the record table holds it then, after every trigger.
//
// The index keeps no copy of the texts, which made the file half its size again, only the terms of every other run of
// three characters of each (sql::searchRunsOf), and beside it a digest of each record's texts as it took them
// (sql::kSearchDigest), by which it is compared with the records. A record cannot leave a table of the full-text
// module without a copy of its texts: one taken again adds its terms of now to those it had, a deleted one keeps its
// own, and the index names it where its earlier texts held the searched one too, which the LIKE that decides then
// leaves out. Nor can another program delete or change its rows, as it could those of a copy.
//
// A long table's index is made behind the window empty, with every record noted, so that it is taken in those parts
// too: a write of the program's, which stops the work behind the window, loses only the part under way, and the next
// rest goes on from there.
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "platform/base/thread.h"
#include "platform/sql/quoting.h"
#include "platform/sql/search_runs.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <span>

namespace imDB {
namespace {

constexpr char kWord[] = "search";
// The terms of the texts, words of hexadecimal digits apart by blanks, with only the records that hold each of them:
// the terms' places are left out, which would make the table four times the size, and so are the texts.
constexpr char kModuleArguments[] = "tokenize='ascii', detail=none, columnsize=0, content=''";
// How the index merges the parts that its writes leave, one for each write that brings it up to the noted records. By
// the engine's default every four parts of a size are merged into one of the next size, up to the largest, which hold
// most of the index, so that many small writes rewrite most of it again and again; merged once 64 of one size
// have come, seldom. A search looks into each part meanwhile. Set once the index holds the records, whose parts are
// merged as by default, into few, also where it took them in parts.
constexpr std::pair<const char*, int> kMerging[] = {{"automerge", 0}, {"crisismerge", 64}};
// While the index takes many notes in parts, they merge as by default, each a share of the work: merged only once 64
// of a size had come, they were merged all in one part, which held most of the index in memory until it committed
// (800,000 notes in parts of 50,000: 134 MB against 27).
constexpr std::pair<const char*, int> kMergingInParts[] = {{"automerge", 4}};

// The count of a read of the catalogue, kept while the schema stays as it was.
qint64 catalogueCount(const Schema& schema, const QString& sql, const QVariantList& values)
{
    return schema
        .fromCatalogue(
            sql, values,
            [&] { return schema.run("Error reading the tables : ", sql, values)->ColumnAt(0).IntegerValue(); })
        .toLongLong();
}

bool exists(const Schema& schema, const char* type, const QString& name)
{
    return catalogueCount(schema, "SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE",
                          {QString(type), name}) > 0;
}

// The columns of a table, or none where there is no such table.
QStringList columnsOf(const Schema& schema, const QString& fullName)
{
    if (!exists(schema, "table", fullName))
        return {};
    const QString sql = "SELECT * FROM " + sql::identifier(fullName) + " LIMIT 0";
    return schema.fromCatalogue(sql, {}, [&] { return schema.run("Error reading the columns : ", sql)->ColumnNames(); })
        .toStringList();
}

// The columns of a module's index, or none where there is no index, or where the engine cannot open it, as where
// another program dropped, replaced or garbled a table that the engine keeps beside it: such an index answers for
// nothing and is made anew as one of another form (blankedBeside). A failure of another kind, as a lock, is thrown.
QStringList indexedColumns(const Schema& schema, const QString& table)
{
    try {
        return columnsOf(schema, searchIndexName(schema, table));
    } catch (const DatabaseException& failure) {
        constexpr int kError = 1;
        constexpr int kCorrupt = 11;
        constexpr int kPrimaryCode = 0xff;
        if ((failure.ErrorNumber & kPrimaryCode) != kError && (failure.ErrorNumber & kPrimaryCode) != kCorrupt)
            throw;
        return {};
    }
}

// Whether the tables that the engine keeps beside the index stand as tables, which another program may have dropped or
// replaced: where one does not, the index answers for nothing, and the engine may not even drop it (blankedBeside).
bool besideStands(const Schema& schema, const QString& index)
{
    return catalogueCount(
               schema, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name COLLATE NOCASE IN (?, ?, ?)",
               {index + "_data", index + "_idx", index + "_config"}) == 3;
}

// An index that the engine cannot open cannot be dropped either, as the engine opens it to drop the tables it keeps
// beside it: those are made anew as an empty index of the same form has them, after which it opens, and is dropped.
QStringList blankedBeside(const Schema& schema, const QString& index, const QString& listed)
{
    const QString blank = "temp." + sql::identifier(index + "_blank");
    QStringList statements{"DROP TABLE IF EXISTS " + blank};
    const auto rows =
        schema.run("Error reading the tables : ",
                   "SELECT type, name FROM sqlite_master WHERE name COLLATE NOCASE IN (?, ?, ?, ?, ?) "
                   "AND type IN ('table', 'view', 'index', 'trigger')",
                   {index + "_data", index + "_idx", index + "_config", index + "_content", index + "_docsize"});
    for (const RowSet& row : *rows)
        statements << "DROP " + row.StringAt(0).toUpper() + " IF EXISTS " + sql::identifier(row.StringAt(1));
    const QString data = sql::identifier(index + "_data");
    const QString config = sql::identifier(index + "_config");
    return statements +
           QStringList{
               "CREATE VIRTUAL TABLE " + blank + " USING fts5(" + listed + ", " + kModuleArguments + ")",
               "CREATE TABLE " + data + " (id INTEGER PRIMARY KEY, block BLOB)",
               "CREATE TABLE " + sql::identifier(index + "_idx") +
                   " (segid, term, pgno, PRIMARY KEY (segid, term)) WITHOUT ROWID",
               "CREATE TABLE " + config + " (k PRIMARY KEY, v) WITHOUT ROWID",
               "INSERT INTO " + data + " (id, block) SELECT id, block FROM temp." +
                   sql::identifier(index + "_blank_data"),
               "INSERT INTO " + config + " (k, v) SELECT k, v FROM temp." + sql::identifier(index + "_blank_config"),
               "DROP TABLE " + blank,
           };
}

// The columns of the module's search fields that are searched as texts, each once, in the layout's order.
QStringList searchedColumns(const Schema& schema, const RecordTable& table)
{
    const QStringList present = columnsOf(schema, schema.fullName(table.name));
    if (present.isEmpty() || columnsOf(schema, schema.fullName("screen_fields")).isEmpty())
        return {};
    const auto rows =
        schema.run("Error reading the layout : ",
                   "SELECT DBFieldName, ControlType, DBFieldType FROM " + schema.quotedName("screen_fields") +
                       " WHERE Modul = ? COLLATE NOCASE AND IsSearchField = 1 AND ControlType NOT LIKE "
                       "'caption' ORDER BY id",
                   {table.modul});
    QStringList columns;
    for (const RowSet& row : *rows) {
        const QString column = row.StringAt(0).trimmed();
        if (!isSearchedAsText(row.StringAt(1).trimmed(), row.StringAt(2).trimmed()))
            continue;
        const auto found = std::ranges::find_if(present, [&](const QString& each) { return text::same(each, column); });
        if (found != present.end() && !columns.contains(*found, Qt::CaseInsensitive))
            columns << *found;
    }
    return columns;
}

// The statements that give the index its way of merging, where it has another; all of them for an index to make.
QStringList mergingOf(const Schema& schema, const QString& index, bool made,
                      std::span<const std::pair<const char*, int>> wanted = kMerging)
{
    std::map<QString, QString> stored;
    // An index whose settings another program dropped is not written any more, by any program, until it is made anew.
    if (made && !exists(schema, "table", index + "_config"))
        return {};
    if (made) {
        const auto rows =
            schema.run("Error reading the search index : ", "SELECT k, v FROM " + sql::identifier(index + "_config"));
        for (const RowSet& row : *rows)
            stored.emplace(row.StringAt(0), row.StringAt(1));
    }
    QStringList statements;
    for (const auto& [option, value] : wanted) {
        const auto found = stored.find(option);
        if (found == stored.end() || found->second != QString::number(value))
            statements << "INSERT INTO " + sql::identifier(index) + " (" + sql::identifier(index) + ", rank) VALUES (" +
                              sql::quote(option) + ", " + QString::number(value) + ")";
    }
    return statements;
}

QString quotedList(const QStringList& columns, const QString& row = {})
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << row + sql::identifier(column);
    return quoted.join(", ");
}

// The table of the rowids whose records the index may not hold as they are, with the prefix. It has no key, so that
// a trigger's write into it never meets a conflict, whatever the statement that fired the trigger asks on one.
QString changedName(const Schema& schema, const QString& table)
{
    return searchIndexName(schema, table) + "_changed";
}

// The table of the digest of each record's texts as the index took them, by the record's rowid, with the prefix.
QString digestsName(const Schema& schema, const QString& table)
{
    return searchIndexName(schema, table) + "_digests";
}

// The terms of each column of a record, as the index takes them.
QString termsOf(const QStringList& columns)
{
    QStringList terms;
    for (const QString& column : columns)
        terms << QString(sql::kSearchRuns) + "(" + sql::identifier(column) + ")";
    return terms.join(", ");
}

// The digest of a record's texts in those columns, of the row named `row` where given.
QString digestOf(const QStringList& columns, const QString& row = {})
{
    QStringList values;
    for (const QString& column : columns)
        values << row + sql::identifier(column);
    return QString(sql::kSearchDigest) + "(" + values.join(", ") + ")";
}

// Whether the file's table of the index is of the form of now: one of an earlier version kept a copy of the texts and
// all their runs, whose terms are other words.
bool inTheFormOfNow(const Schema& schema, const QString& index)
{
    const QString sql = "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE";
    const auto made = [&] {
        const auto rows = schema.run("Error reading the tables : ", sql, {index});
        return rows->AfterLastRow() ? QString() : rows->ColumnAt(0).StringValue();
    };
    return schema.fromCatalogue(sql, {index}, made).toString().contains(kModuleArguments);
}

// Notes whose own rowid is 0 or less name no record: the index has not been compared with the records since they were
// noted. Below 0 it may disagree with them, as after its notes were lost, and a search looks into every record until
// the comparison has ended; at 0 it is compared behind the window while a search asks it, as at each login of a long
// table. Their `record` is the rowid up to which the records have been compared, NULL before the first.
constexpr int kUnchecked = 0;
constexpr int kLeftAside = -1;

QString makeChangedStatement(const Schema& schema, const QString& table)
{
    return "CREATE TABLE " + sql::identifier(changedName(schema, table)) + " (record INTEGER)";
}

// Whether the table of notes is there as the program makes it: a plain table of one column, which nothing else keys,
// checks or triggers on, so that a trigger's note into it never fails. Another program may have dropped it, or a
// file may hold a view, or a table keyed by the record, under its name.
bool notesAsMade(const Schema& schema, const QString& table)
{
    const QString sql = "SELECT count(*) FROM sqlite_master WHERE (name = ? COLLATE NOCASE AND NOT (type = 'table' AND "
                        "sql IS ?)) OR (tbl_name = ? COLLATE NOCASE AND type IN ('index', 'trigger'))";
    const QString name = changedName(schema, table);
    return catalogueCount(schema, sql, {name, makeChangedStatement(schema, table), name}) == 0 &&
           exists(schema, "table", name);
}

// What drops whatever of the file's stands under a name, by its type: a table, a view, an index or a trigger.
QStringList dropsOf(const Schema& schema, const QString& name)
{
    const auto rows = schema.run("Error reading the tables : ",
                                 "SELECT type, name FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN "
                                 "('table', 'view', 'index', 'trigger')",
                                 {name});
    QStringList drops;
    for (const RowSet& row : *rows)
        drops << "DROP " + row.StringAt(0).toUpper() + " IF EXISTS " + sql::identifier(row.StringAt(1));
    return drops;
}

// The same for the table of notes.
QStringList dropsOfNotes(const Schema& schema, const QString& table)
{
    return dropsOf(schema, changedName(schema, table));
}

// The notes table made anew, after whatever stood under its name: the notes it held are lost, so the index is left
// aside until it has been compared with the records. The engine gives a note the rowid after the highest, which after
// the mark of an index left aside alone would be 0, that of a mark too, which the comparison's end clears with its
// own: the mark of a comparison to come stands beside it, so that every note's rowid is above 0.
QStringList notesMadeAnew(const Schema& schema, const QString& table)
{
    const QString changed = sql::identifier(changedName(schema, table));
    return dropsOfNotes(schema, table) +
           QStringList{makeChangedStatement(schema, table), "INSERT INTO " + changed + " (rowid, record) VALUES (" +
                                                                QString::number(kLeftAside) + ", NULL), (" +
                                                                QString::number(kUnchecked) + ", NULL)"};
}

// The statement of each of the triggers by its event, for the index's columns. A record that moves to another rowid
// leaves the old one. An update is noted where it sets the rowid or an indexed column: not where it changes only the
// other columns, as the program's stamps and keys do after each write, for which the trigger then does not even run.
// The rowid is named by each of its names, which the engine takes in the list as they stand, though no column bears
// them: a SET of one of them fires the trigger, where the column list alone left a record that another program moved
// to another rowid out of the index.
std::map<QString, QString> noteTriggers(const Schema& schema, const QString& table, const QStringList& columns)
{
    const QString records = schema.quotedName(table);
    const QString note = "INSERT INTO " + sql::identifier(changedName(schema, table)) + " (record) ";
    const auto statementOf = [&](const char* event, const QString& when, const QString& body) {
        const QString name = FileTriggers::nameOf(schema, kWord, table, event);
        return "CREATE TRIGGER " + sql::identifier(name) + " AFTER " + when + " ON " + records +
               " FOR EACH ROW BEGIN " + note + body + "END";
    };
    return {
        {"insert", statementOf("insert", "INSERT", "VALUES (new.rowid); ")},
        {"update", statementOf("update", "UPDATE OF id, rowid, _rowid_, oid, " + quotedList(columns),
                               "SELECT new.rowid UNION SELECT old.rowid; ")},
        {"delete", statementOf("delete", "DELETE", "VALUES (old.rowid); ")},
    };
}

constexpr char kFirstRowid[] = "-9223372036854775808";
constexpr char kLastRowid[] = "9223372036854775807";

// The least rowid after `after`, a term that may be NULL for none, from which the engine seeks by the rowids' key.
QString fromAfter(const QString& after)
{
    return "coalesce(" + after + " + 1, " + kFirstRowid + ")";
}

// The records of the table, and the digests of the index, whose texts the index does not hold as the records do,
// between the rowids `after` (none where empty or NULL) and `upTo` (none where empty or NULL), as one SELECT of their
// rowids.
QString disagreeing(const Schema& schema, const QString& table, const QStringList& columns, const QString& after = {},
                    const QString& upTo = {})
{
    const QString digests = sql::identifier(digestsName(schema, table));
    const QString records = schema.quotedName(table);
    // Bounds that the engine seeks by the rowids' key, from the first rowid on where `after` is NULL, to the last where
    // `upTo` is.
    const auto within = [&](const QString& rowid) {
        QString term = "1";
        if (!after.isEmpty())
            term += " AND " + rowid + " >= " + fromAfter(after);
        if (!upTo.isEmpty())
            term += " AND " + rowid + " <= coalesce(" + upTo + ", " + kLastRowid + ")";
        return term;
    };
    // Those noted already are taken as they are anyway. A note that names no record, as a mark that a VACUUM gave
    // another rowid (comparedAtTheLogin), would make the NOT IN of every record unknown, and the comparison find none.
    const QString noted = " NOT IN (SELECT record FROM " + sql::identifier(changedName(schema, table)) +
                          " WHERE rowid > 0 AND record IS NOT NULL)";
    return "SELECT r.rowid FROM " + records + " r LEFT JOIN " + digests + " s ON s.rowid = r.rowid WHERE " +
           within("r.rowid") + " AND (s.rowid IS NULL OR s.digest IS NOT " + digestOf(columns, "r.") + ") AND r.rowid" +
           noted + " UNION ALL SELECT s.rowid FROM " + digests + " s WHERE " + within("s.rowid") +
           " AND NOT EXISTS (SELECT 1 FROM " + records + " r WHERE r.rowid = s.rowid) AND s.rowid" + noted;
}

// Whether the engine failed as it fails on a damaged file.
bool failsAsADamagedFile(int failure)
{
    constexpr int kCorrupt = 11;
    constexpr int kPrimaryCode = 0xff;
    return (failure & kPrimaryCode) == kCorrupt;
}

// Whether the engine refused a statement for a constraint, as a check of a table or a trigger's RAISE: its message
// names no table then.
bool failsAsAConstraint(qint64 failure)
{
    constexpr int kConstraint = 19;
    constexpr int kPrimaryCode = 0xff;
    return (failure & kPrimaryCode) == kConstraint;
}

// The count of records that the index has taken, which each taking adds to, one taken again too, and the index's own
// 'delete' command takes one from: the first number of the engine's record of its averages, in its varint of seven
// bits a byte, the highest first, while the top bit is set, and all eight of a ninth. `averages` is that record.
quint64 takenCount(const QByteArray& averages)
{
    quint64 taken = 0;
    for (qsizetype at = 0; at < averages.size() && at < 9; ++at) {
        const auto byte = static_cast<unsigned char>(averages[at]);
        if (at == 8)
            return (taken << 8) | byte;
        taken = (taken << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    return taken;
}

QString averagesOf(const QString& index)
{
    return "(SELECT block FROM " + sql::identifier(index + "_data") + " WHERE id = 1)";
}

// How many of its records the index is asked for, spread over their rowids, where it is checked whether it answers.
constexpr int kRecordsAsked = 16;

// Whether the index names the records that it took as they are now, by one of the terms of each of a few of them: a
// record whose digest is that of its texts now was taken with those texts, and the index keeps every term that it
// took. Another program may have zeroed or replaced the index's blocks, which the engine then reads as an index
// without terms, with no error; nor does the engine's own check of an index without content see it, nor the file's.
// A few reads by the rowids' key and one term of each record; an index that fails as the engine fails on a damaged
// file does not answer either.
bool answersNow(const Schema& schema, const QString& table)
{
    const QString index = sql::identifier(searchIndexName(schema, table));
    const QString digests = sql::identifier(digestsName(schema, table));
    const QStringList columns = indexedColumns(schema, table);
    if (columns.isEmpty())
        return true;
    QStringList terms;
    for (const QString& column : columns)
        terms << "coalesce(' ' || " + QString(sql::kSearchRuns) + "(r." + sql::identifier(column) + "), '')";
    const QString asked = QString::number(kRecordsAsked);
    const QString sql =
        "WITH bounds(low, high) AS (SELECT min(rowid), max(rowid) FROM " + digests +
        "), places(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM places WHERE i + 1 < " + asked +
        "), sampled(rowid) AS (SELECT (SELECT rowid FROM " + digests + " WHERE rowid >= low + (high - low) / " + asked +
        " * i ORDER BY rowid LIMIT 1) FROM bounds, places WHERE low IS NOT NULL), taken(rowid, terms) AS (SELECT "
        "r.rowid, ltrim(" +
        terms.join(" || ") + ") FROM " + schema.quotedName(table) + " r JOIN " + digests +
        " s ON s.rowid = r.rowid WHERE r.rowid IN (SELECT rowid FROM sampled) AND s.digest IS " +
        digestOf(columns, "r.") + ") SELECT count(*) FROM taken WHERE terms <> '' AND NOT EXISTS (SELECT 1 FROM " +
        index + " WHERE " + index + " MATCH '\"' || substr(terms, 1, instr(terms || ' ', ' ') - 1) || '\"' AND " +
        index + ".rowid = taken.rowid)";
    try {
        const bool answered = schema.run("Error reading the search index : ", sql)->ColumnAt(0).IntegerValue() == 0;
        // A term of a record is one of the index's most common more often than not, and the pages of its lists that the
        // check read, 13 MB at a million addresses, would stay in the connection's cache for as long as it lives, where
        // nothing reads them again: the cache lets go of every page, which the system's cache gives again at once.
        schema.database().ExecuteSQL("PRAGMA shrink_memory");
        return answered;
    } catch (const DatabaseException& error) {
        if (failsAsADamagedFile(error.ErrorNumber))
            return false;
        throw;
    }
}

std::optional<int> serialOf(const Database& database);

// What `ask` tells of the table's index, asked again only once the file has been written since, by any connection;
// each check that is kept so has its own `asked`. By the connection's serial: a connection opened later on the same
// object, as at the next login, begins its marks anew and may come to one that the closed connection had.
struct Asked {
    int connection;
    QString table;
    std::pair<qint64, qint64> written;
    bool answered;
};
bool keptUntilWritten(std::vector<Asked>& asked, const Schema& schema, const QString& table,
                      bool (*ask)(const Schema&, const QString&))
{
    // A search's step has just read the mark, as it looked whether another program wrote unnoted (watchedNow).
    const std::optional<std::pair<qint64, qint64>> written =
        isMainThread() ? schema.database().WrittenMarkOfTheStep() : std::nullopt;
    const std::optional<int> serial = serialOf(schema.database());
    if (!written || !serial)
        return ask(schema, table);
    const auto found = std::ranges::find_if(
        asked, [&](const Asked& each) { return each.connection == *serial && text::same(each.table, table); });
    if (found != asked.end() && found->written == *written)
        return found->answered;
    const bool answered = ask(schema, table);
    // As the check left it: a write's counts its own run.
    const std::pair<qint64, qint64> checked = schema.database().WrittenMark().value_or(*written);
    if (found != asked.end())
        *found = {*serial, table, checked, answered};
    else
        asked.push_back({*serial, table, checked, answered});
    return answered;
}

// The watch of the window's connection over the file's changes, made where there is none (watchedNow); and the serial
// of that connection with the count of other programs' writes that its watch has seen, where the watch has seen every
// change up to the step's look at the file, none elsewhere, as off the window's thread (othersSeenNow).
struct Watched;
Watched* watchedNow(const Schema& schema);
std::optional<std::pair<int, qint64>> othersSeenNow(const Schema& schema);

// A check that the index passed on a connection, by its serial, and the count of other programs' writes that the
// connection's watch had seen then.
struct Passed {
    int connection;
    QString table;
    qint64 othersSeen;
};

// What `ask` tells of the table's index as keptUntilWritten keeps it, and where the index passed, kept further until
// another program may have written to the file: the program's own writes, on any of its connections, bring the index
// up to the records with their digests in the same write, so an index that passed a check of what it holds against its
// digests still passes it. One that did not is asked again after any write, as it is made anew behind the window.
bool keptWhileOnlyTheProgramWrites(std::vector<Asked>& asked, std::vector<Passed>& passed, const Schema& schema,
                                   const QString& table, bool (*ask)(const Schema&, const QString&))
{
    const std::optional<std::pair<int, qint64>> seen = othersSeenNow(schema);
    const auto found = std::ranges::find_if(passed, [&](const Passed& each) {
        return seen && each.connection == seen->first && text::same(each.table, table);
    });
    if (found != passed.end() && found->othersSeen == seen->second)
        return true;
    const bool now = keptUntilWritten(asked, schema, table, ask);
    if (found != passed.end())
        passed.erase(found);
    if (seen && now)
        passed.push_back({seen->first, table, seen->second});
    return now;
}

// As answersNow, kept while only the program writes: a search asks it each time. Asked again after each write of the
// program's own, the check held the first search after each login on the window's thread for 55 to 67 ms at a million
// addresses, as the login's own writes and the first parts behind the window came after the login's check.
bool answers(const Schema& schema, const QString& table)
{
    static std::vector<Asked> asked;
    static std::vector<Passed> passed;
    return keptWhileOnlyTheProgramWrites(asked, passed, schema, table, answersNow);
}

// The most blocks of an index that the engine's check of its structure reads at the login: some 1.2 MB, the index of
// about 40,000 addresses, which it checks in some 13 ms on a busy machine (1,544 blocks took 65 ms).
constexpr int kBlocksChecked = 300;

// Whether the engine's own check of the index's structure finds it sound, where the index is small, so that the check
// costs little: another program may have deleted rows of the table by which the engine finds the page of a term,
// which the engine then reads as an index without those terms, with no error, and which the file's check and the
// few terms that answers() asks do not see. The check is a write of the index, which takes the file's lock, and is
// made where the triggers are planned, as at the login, once the file has been written since. A check that cannot be
// made, as on a file that is read only, finds it sound.
bool soundWhereSmallNow(const Schema& schema, const QString& table)
{
    const QString index = sql::identifier(searchIndexName(schema, table));
    if (!exists(schema, "table", searchIndexName(schema, table) + "_data") ||
        schema.run("Error reading the search index : ", "SELECT count(*) FROM (SELECT 1 FROM " +
                                                            sql::identifier(searchIndexName(schema, table) + "_data") +
                                                            " LIMIT " + QString::number(kBlocksChecked + 1) + ")")
                ->ColumnAt(0)
                .IntegerValue() > kBlocksChecked)
        return true;
    try {
        schema.run("Checking the search index failed: ",
                   "INSERT INTO " + index + " (" + index + ") VALUES ('integrity-check')");
        return true;
    } catch (const DatabaseException& error) {
        return !failsAsADamagedFile(error.ErrorNumber);
    }
}

bool soundWhereSmall(const Schema& schema, const QString& table)
{
    static std::vector<Asked> asked;
    return keptUntilWritten(asked, schema, table, soundWhereSmallNow);
}

// The key under which an index's settings table keeps the count of takings that the program's last close left
// (searchIndexFileLeaving); the engine passes over keys that it does not know, and so does an earlier version.
constexpr char kTakingsKey[] = "left_with_takings";

// Whether the index counts at least as many takings as it keeps digests, and at least as many as the program's last
// close left: every record whose digest it keeps was taken at least once, and only the program's own writes take
// records, so one that counts fewer lost some, as by its own 'delete' command that another program gave the exact
// terms of a record, which the engine then reads as an index without that record, and which neither the comparison
// with the records nor answers() sees. The count at the close tells that also among records taken again; a deletion
// while the program has the file open, among records taken again since its last close, still goes unseen until the
// next close and login. One read of the digests' key, some 5 ms at a million, made where the triggers are planned and
// at a rest, not by a search: a search looks into every record anyway after another program's commit until a rest has
// asked this (searchIndexUpkeep).
bool keepsEveryTakingNow(const Schema& schema, const QString& table)
{
    const QString index = searchIndexName(schema, table);
    if (!exists(schema, "table", index + "_data") || !exists(schema, "table", digestsName(schema, table)))
        return true;
    try {
        const bool keepsCount = exists(schema, "table", index + "_config");
        const auto takings =
            schema.run("Error reading the search index : ",
                       "SELECT " + averagesOf(index) + ", (SELECT count(*) FROM " +
                           sql::identifier(digestsName(schema, table)) + "), " +
                           (keepsCount ? "(SELECT v FROM " + sql::identifier(index + "_config") + " WHERE k = ?)"
                                       : QString("NULL")),
                       keepsCount ? QVariantList{QString(kTakingsKey)} : QVariantList{});
        // The pages that the count read would stay in the connection's cache (answersNow).
        schema.database().ExecuteSQL("PRAGMA shrink_memory");
        if (takings->ColumnAt(0).IsNull())
            return true;
        const quint64 taken = takenCount(takings->ColumnAt(0).BlobValue());
        return taken >= quint64(takings->ColumnAt(1).IntegerValue()) &&
               (takings->ColumnAt(2).IsNull() || taken >= quint64(takings->ColumnAt(2).IntegerValue()));
    } catch (const DatabaseException& error) {
        if (failsAsADamagedFile(error.ErrorNumber))
            return false;
        throw;
    }
}

// Kept while only the program writes, whose takings of records add at least as many takings as digests: asked again
// after each part of a comparison behind the window, its count of every digest held the window at the rest after it,
// some 20 ms at a million addresses.
bool keepsEveryTaking(const Schema& schema, const QString& table)
{
    static std::vector<Asked> asked;
    static std::vector<Passed> passed;
    return keptWhileOnlyTheProgramWrites(asked, passed, schema, table, keepsEveryTakingNow);
}

// The statement of each trigger by its event, as the file holds it.
std::map<QString, QString> storedTriggers(const Schema& schema, const QString& table)
{
    std::map<QString, QString> stored;
    for (const char* event : {"insert", "update", "delete"}) {
        const auto rows = schema.run("Error retrieving list of triggers : ",
                                     "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ? COLLATE NOCASE",
                                     {FileTriggers::nameOf(schema, kWord, table, event)});
        for (const RowSet& row : *rows)
            stored.emplace(event, row.StringAt(0));
    }
    return stored;
}

// Whether the index has taken records again so often that what it keeps of their earlier texts may outweigh what it
// keeps of them now: the count of records that it has taken is more than twice the table's highest rowid. Such an
// index is made anew, as its table takes no deletes; one made anew counts each record once.
bool overgrown(const Schema& schema, const QString& index, const QString& table)
{
    if (!exists(schema, "table", index + "_data"))
        return false;
    const auto counts =
        schema.run("Error reading the search index : ",
                   "SELECT " + averagesOf(index) + ", (SELECT max(rowid) FROM " + schema.quotedName(table) + ")");
    const quint64 taken = takenCount(counts->ColumnAt(0).BlobValue());
    const qint64 highest = std::max<qint64>(counts->ColumnAt(1).IntegerValue(), 0);
    return taken > quint64(2 * highest + FileTriggers::PartRows);
}

std::vector<FileTrigger> triggersOf(const Schema& schema, const RecordTable& table)
{
    const QStringList columns = searchedColumns(schema, table);
    if (columns.isEmpty())
        return {};
    const QString indexName = searchIndexName(schema, table.name);
    const QString index = sql::identifier(indexName);
    const QString changed = sql::identifier(changedName(schema, table.name));
    const QString records = schema.quotedName(table.name);
    const QString listed = quotedList(columns);
    const QString makeChanged = makeChangedStatement(schema, table.name);
    const QString digests = sql::identifier(digestsName(schema, table.name));
    const QStringList indexed = indexedColumns(schema, table.name);
    const QStringList made =
        ((indexed.isEmpty() || !besideStands(schema, indexName)) && exists(schema, "table", indexName)
             ? blankedBeside(schema, indexName, listed)
             : QStringList{}) +
        dropsOf(schema, indexName) +
        QStringList{"CREATE VIRTUAL TABLE " + index + " USING fts5(" + listed + ", " + kModuleArguments + ")"} +
        dropsOf(schema, digestsName(schema, table.name)) +
        QStringList{"CREATE TABLE " + digests + " (digest INTEGER)"} + dropsOfNotes(schema, table.name) +
        QStringList{makeChanged};
    const QStringList catchUp =
        made +
        QStringList{
            "INSERT INTO " + index + " (rowid, " + listed + ") SELECT rowid, " + termsOf(columns) + " FROM " + records,
            "INSERT INTO " + digests + " (rowid, digest) SELECT rowid, " + digestOf(columns) + " FROM " + records} +
        mergingOf(schema, indexName, false);
    // Every record noted, for the upkeep to take in parts; the index merges as by default until it holds them.
    const QStringList inParts = made + QStringList{"INSERT INTO " + changed + " (record) SELECT rowid FROM " + records};
    // The table was dropped, or made with other columns or in an earlier form, by another program or an earlier
    // version, or its digests were dropped; or the rowids that it has not taken yet were dropped.
    const bool madeAsNow = indexed.join(u'\n').compare(columns.join(u'\n'), Qt::CaseInsensitive) == 0 &&
                           besideStands(schema, indexName) && inTheFormOfNow(schema, indexName) &&
                           exists(schema, "table", digestsName(schema, table.name));
    const bool notesKept = notesAsMade(schema, table.name);
    // The watch over the file's changes begins before the login's check, whose answer the searches after it take while
    // only the program writes (answers).
    watchedNow(schema);
    const bool behind = !madeAsNow || !notesKept || overgrown(schema, indexName, table.name) ||
                        !answers(schema, table.name) || !soundWhereSmall(schema, table.name) ||
                        !keepsEveryTaking(schema, table.name);
    const auto statementOf = [&](const char* event, const QString& when, const QString& body) {
        const QString name = FileTriggers::nameOf(schema, kWord, table.name, event);
        return "CREATE TRIGGER " + sql::identifier(name) + " AFTER " + when + " ON " + records +
               " FOR EACH ROW BEGIN " + body + "END";
    };
    const QString note = "INSERT INTO " + changed + " (record) ";
    // As the index names its columns once it is kept, whose triggers a search holds against them.
    const std::map<QString, QString> events = noteTriggers(schema, table.name, madeAsNow ? indexed : columns);
    // The index of the earlier triggers, which wrote each record into it themselves, holds the records as they are:
    // the table of rowids is all that it lacks, made at the login, also on a long table.
    const QString write = "INSERT OR REPLACE INTO " + index + " (rowid, " + listed + ") SELECT rowid, " + listed +
                          " FROM " + records + " WHERE rowid = new.rowid; ";
    const std::map<QString, QString> earlier = {
        {"insert", statementOf("insert", "INSERT", write)},
        {"update",
         statementOf("update", "UPDATE OF id, " + listed,
                     "DELETE FROM " + index + " WHERE rowid = old.rowid AND old.rowid IS NOT new.rowid; " + write)},
        {"delete", statementOf("delete", "DELETE", "DELETE FROM " + index + " WHERE rowid = old.rowid; ")},
    };
    const bool earlierForm = madeAsNow && storedTriggers(schema, table.name) == earlier &&
                             !exists(schema, "table", changedName(schema, table.name));
    // The notes' triggers of the form before, whose update noted only a change of the id or of a searched column: a
    // record that another program moved to another rowid was not noted, so the index is compared with the records.
    std::map<QString, QString> namingColumns = events;
    namingColumns["update"] =
        statementOf("update", "UPDATE OF id, " + listed, note + "SELECT new.rowid UNION SELECT old.rowid; ");
    const bool notedByColumns = madeAsNow && notesKept && storedTriggers(schema, table.name) == namingColumns;
    const QString unchecked = "INSERT INTO " + changed + " (rowid, record) SELECT " + QString::number(kUnchecked) +
                              ", NULL WHERE NOT EXISTS (SELECT 1 FROM " + changed + " WHERE rowid <= 0)";
    std::vector<FileTrigger> triggers;
    for (const auto& [event, statement] : events) {
        triggers.push_back(FileTrigger{FileTriggers::nameOf(schema, kWord, table.name, event), table.name, statement,
                                       catchUp, true, behind && !earlierForm});
        triggers.back().inParts = inParts;
        if (earlierForm)
            triggers.back().upgrade = dropsOfNotes(schema, table.name) + QStringList{makeChanged, unchecked};
        else if (notedByColumns)
            triggers.back().upgrade = {unchecked};
    }
    return triggers;
}

// The index's query of the records whose texts may hold `inner`, of ASCII characters in lower case, three or more: a
// text holds it at an even place or at an odd one, and so holds at its even places every other run of `inner` from
// its first character on, or every other from its second. Of three characters, the second way has no whole run: the
// text then holds the last two at an even place, as a run's beginning, or as the last run of a text of even length.
QString matchOf(const QString& inner)
{
    QStringList ways;
    for (qsizetype first = 0; first < 2; ++first) {
        std::set<QString> terms;
        for (qsizetype from = first; from + sql::kSearchRun <= inner.size(); from += 2)
            terms.insert(u'"' + QString::fromLatin1(sql::searchRunTerm(inner.mid(from, sql::kSearchRun).toLatin1())) +
                         u'"');
        if (terms.empty())
            terms.insert(u'"' + QString::fromLatin1(sql::searchRunTerm(inner.mid(first).toLatin1())) + u"\"*"_qs);
        ways << "(" + QStringList(terms.begin(), terms.end()).join(" AND ") + ")";
    }
    return ways.join(" OR ");
}

// A column's name as a statement names it, plainly or quoted by sql::identifier.
QString unquoted(const QString& name)
{
    if (name.size() >= 2 && name.startsWith(u'`') && name.endsWith(u'`'))
        return name.mid(1, name.size() - 2).replace(u"``"_qs, u"`"_qs);
    return name;
}

// Whether the index and what its triggers write are there with all three triggers, which note every write of the
// records since the index took them; where another program dropped one, they are not.
bool isKeptUp(const Schema& schema, const QString& table)
{
    // By the statements as the catalogue holds them, which change with the file's schema alone: a trigger of another
    // body under the same name notes otherwise, or nothing.
    QString sql = "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = ? COLLATE NOCASE)";
    QVariantList values = {searchIndexName(schema, table)};
    for (const auto& [event, statement] : noteTriggers(schema, table, indexedColumns(schema, table))) {
        sql += " OR (type = 'trigger' AND name = ? COLLATE NOCASE AND sql IS ?)";
        values << FileTriggers::nameOf(schema, kWord, table, event) << statement;
    }
    return catalogueCount(schema, sql, values) == 4 && notesAsMade(schema, table) &&
           inTheFormOfNow(schema, searchIndexName(schema, table)) &&
           exists(schema, "table", digestsName(schema, table)) && besideStands(schema, searchIndexName(schema, table));
}

// Whether a trigger other than the index's own three names the table's index or a table beside it.
bool othersTriggersName(const Schema& schema, const QString& table)
{
    return catalogueCount(
               schema,
               "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND instr(lower(sql), lower(?)) > 0 "
               "AND name COLLATE NOCASE NOT IN (?, ?, ?)",
               {searchIndexName(schema, table), FileTriggers::nameOf(schema, kWord, table, "insert"),
                FileTriggers::nameOf(schema, kWord, table, "update"),
                FileTriggers::nameOf(schema, kWord, table, "delete")}) > 0;
}

// How many of the three triggers stand on the table under their names, whatever their bodies.
qint64 triggersOnTable(const Schema& schema, const QString& table)
{
    return catalogueCount(
        schema, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name COLLATE NOCASE IN (?, ?, ?)",
        {FileTriggers::nameOf(schema, kWord, table, "insert"), FileTriggers::nameOf(schema, kWord, table, "update"),
         FileTriggers::nameOf(schema, kWord, table, "delete")});
}

// Whether rowids wait in the notes for the index to take their records.
bool notesWait(const Schema& schema, const QString& table)
{
    return exists(schema, "table", changedName(schema, table)) &&
           schema.run("Error reading the search index : ", "SELECT EXISTS (SELECT 1 FROM " +
                                                               sql::identifier(changedName(schema, table)) +
                                                               " WHERE rowid > 0)")
                   ->ColumnAt(0)
                   .IntegerValue() != 0;
}

// How a search finds the records that may hold its text.
enum class SearchWay {
    index, // the index's candidates and the noted records
    // those and the records past the last that the index took, while it waits to be compared with the records
    indexAndNewRecords,
    everyRecord,
};

// A search looks into every record in place of the index where it is left aside until it has been compared with the
// records, or where the notes are many and name more than half of a table's records, as while a long table's index is
// being made: a look into every record then costs less than one into each noted record by its rowid (a million
// records, all noted: 0.33 s against 0.53). Their rowids follow each other, as only their first ones are cleared.
// While the index waits to be compared, as a long table's after each login, a record that another program inserted
// while the program was closed, with the file's triggers off, is not noted: the records past the last that the index
// took are looked into too, a read of the rowids' key from there on. One read of the notes' and the records' keys.
SearchWay searchWay(const Schema& schema, const QString& table)
{
    const QString changed = sql::identifier(changedName(schema, table));
    const auto counts = schema.run("Error reading the search index : ",
                                   "SELECT (SELECT min(rowid) FROM " + changed + "), (SELECT min(rowid) FROM " +
                                       changed + " WHERE rowid > 0), (SELECT max(rowid) FROM " + changed +
                                       "), (SELECT max(rowid) FROM " + schema.quotedName(table) + ")");
    if (!counts->ColumnAt(0).IsNull() && counts->ColumnAt(0).IntegerValue() < kUnchecked)
        return SearchWay::everyRecord;
    const SearchWay asked = !counts->ColumnAt(0).IsNull() && counts->ColumnAt(0).IntegerValue() == kUnchecked
                                ? SearchWay::indexAndNewRecords
                                : SearchWay::index;
    if (counts->ColumnAt(1).IsNull())
        return asked;
    const qint64 noted = counts->ColumnAt(2).IntegerValue() - counts->ColumnAt(1).IntegerValue() + 1;
    return noted > FileTriggers::LongTableRows && noted * 2 > counts->ColumnAt(3).IntegerValue()
               ? SearchWay::everyRecord
               : asked;
}

// Whether the index waits to be compared with the records.
bool awaitsComparison(const Schema& schema, const QString& table)
{
    return !schema
                .run("Error reading the search index : ",
                     "SELECT min(rowid) FROM " + sql::identifier(changedName(schema, table)) + " WHERE rowid <= 0")
                ->ColumnAt(0)
                .IsNull();
}

// Whether the index is left aside until a comparison from the first record on, not yet begun, has ended.
bool leftAsideUntilCompared(const Schema& schema, const QString& table)
{
    return schema
               .run("Error reading the search index : ",
                    "SELECT EXISTS (SELECT 1 FROM " + sql::identifier(changedName(schema, table)) +
                        " WHERE rowid = " + QString::number(kLeftAside) + " AND record IS NULL)")
               ->ColumnAt(0)
               .IntegerValue() != 0;
}

// What leaves the index aside until it has been compared with every record anew, from the first on, also where a
// comparison was under way: another program may have written unnoted before the rowid that it had come to. Both marks
// stand, so that the engine gives every note a rowid above them.
QStringList leftAsideForAComparison(const Schema& schema, const QString& table)
{
    const QString changed = sql::identifier(changedName(schema, table));
    QStringList statements = {"UPDATE " + changed + " SET record = NULL WHERE rowid <= 0"};
    for (const int mark : {kLeftAside, kUnchecked})
        statements << "INSERT INTO " + changed + " (rowid, record) SELECT " + QString::number(mark) +
                          ", NULL WHERE NOT EXISTS (SELECT 1 FROM " + changed +
                          " WHERE rowid = " + QString::number(mark) + ")";
    return statements;
}

// The next part of the comparison of the index with the records: the records of up to PartRows rowids after those
// compared, and the index's rows between them, noted where they disagree; the notes that name no record then hold
// the last rowid compared, or are cleared after the last part. One write.
QStringList comparisonPart(const Schema& schema, const QString& table)
{
    const QString changed = sql::identifier(changedName(schema, table));
    const QString records = schema.quotedName(table);
    // Neither depends on the row that a statement writes, so the engine reads each once in a statement.
    const QString after =
        "(SELECT record FROM " + changed + " WHERE rowid <= 0 ORDER BY record IS NOT NULL, record LIMIT 1)";
    const QString upTo = "(SELECT rowid FROM " + records + " WHERE rowid >= " + fromAfter(after) +
                         " ORDER BY rowid LIMIT 1 OFFSET " + QString::number(FileTriggers::PartRows - 1) + ")";
    return {
        "INSERT INTO " + changed + " (record) " +
            disagreeing(schema, table, columnsOf(schema, searchIndexName(schema, table)), after, upTo),
        "DELETE FROM " + changed + " WHERE rowid <= 0 AND " + upTo + " IS NULL",
        "UPDATE " + changed + " SET record = " + upTo + " WHERE rowid <= 0",
    };
}

} // namespace

bool isSearchedAsText(const QString& controlType, const QString& columnType)
{
    const bool isTextCombo = text::same(controlType, "combobox") && text::same(columnType, "text");
    return isTextCombo || text::isOneOf(controlType, {"text", "textarea", "popup", "filebox"});
}

QString searchIndexName(const Schema& schema, const QString& table)
{
    return schema.fullName("search_" + table);
}

QStringList searchIndexTables(const Schema& schema)
{
    QStringList tables;
    for (const RecordTable& table : recordTables()) {
        const QString index = searchIndexName(schema, table.name);
        tables << index << changedName(schema, table.name) << digestsName(schema, table.name);
        for (const char* engines : {"_data", "_idx", "_content", "_docsize", "_config"})
            tables << index + engines;
    }
    return tables;
}

std::vector<FileTrigger> searchIndexTriggers(const Schema& schema)
{
    std::vector<FileTrigger> triggers;
    for (const RecordTable& table : recordTables()) {
        for (FileTrigger& trigger : triggersOf(schema, table))
            triggers.push_back(std::move(trigger));
    }
    return triggers;
}

namespace {

// The file as a connection opened it (searchIndexFileOpened): its change counter then, none where it tells nothing,
// the nanoseconds of the time of its last change where its journal is a write-ahead log that holds nothing and that
// time was set as the program leaves it (SQLiteDatabase::RestingTime), and whether the login's plan that took them into
// account has been committed.
struct Opened {
    int connection; // its serial, never given again
    std::optional<qint64> counter;
    std::optional<qint64> restingTime;
    bool checked = false;
};

std::vector<Opened>& openedConnections()
{
    static std::vector<Opened> opened;
    return opened;
}

// The connection's serial, or none where it is not a file's or not connected.
std::optional<int> serialOf(const Database& database)
{
    const auto* file = dynamic_cast<const SQLiteDatabase*>(&database);
    if (!file || !file->DatabaseFile || !file->IsConnected())
        return std::nullopt;
    return file->OwnChangeMark().connection;
}

Opened* openedOf(const Database& database)
{
    const std::optional<int> serial = serialOf(database);
    if (!serial)
        return nullptr;
    auto& opened = openedConnections();
    const auto found = std::ranges::find(opened, *serial, &Opened::connection);
    return found == opened.end() ? nullptr : &*found;
}

// The change counter of the file's header as the last commit left it on the disk (SQLiteDatabase::FileChangeCounter).
std::optional<qint64> changeCounterOf(const Database& database)
{
    const auto* file = dynamic_cast<const SQLiteDatabase*>(&database);
    return file ? file->FileChangeCounter() : std::nullopt;
}

// The key under which an index's settings table keeps the counter that the program's last close left; the engine
// passes over keys that it does not know. With a write-ahead log, the nanoseconds of the time of the file's last change
// that the close gave it are kept under the other key, and each close keeps one of the two.
constexpr char kLeftAtKey[] = "left_at_change";
constexpr char kLeftAtTimeKey[] = "left_at_time";

QString settingsOf(const Schema& schema, const QString& table)
{
    return searchIndexName(schema, table) + "_config";
}

// Whether the file is as the program's last close left it, by its change counter, or with a write-ahead log by the time
// of its last change, so that nobody wrote to it since.
bool leftAsItWas(const Schema& schema, const QString& table)
{
    const Opened* opened = openedOf(schema.database());
    const std::optional<qint64> left =
        opened ? (opened->counter ? opened->counter : opened->restingTime) : std::nullopt;
    if (!left || !exists(schema, "table", settingsOf(schema, table)))
        return false;
    const auto rows = schema.run("Error reading the search index : ",
                                 "SELECT v FROM " + sql::identifier(settingsOf(schema, table)) + " WHERE k = ?",
                                 {QString(opened->counter ? kLeftAtKey : kLeftAtTimeKey)});
    return !rows->AfterLastRow() && !rows->ColumnAt(0).IsNull() && rows->ColumnAt(0).IntegerValue() == *left;
}

// Another program may have changed the index itself while the program was closed, which no trigger notes: a short
// table's index is compared with its records at the login, where that costs little, and what disagrees is noted; a
// long table's is compared behind the window from the first record on, in parts, while a search asks it. Its mark
// stands beside that of an index left aside that an earlier version left alone (notesMadeAnew). Where anybody wrote
// to the file since the program's last close (leftAsItWas), maybe with the file's triggers off, the long table's index
// is left aside too until that comparison has ended: a record changed, or inserted below the highest rowid that the
// index took, is noted by nobody.
//
// The notes have no key of their own, so a VACUUM gives them rowids from 1 on, the marks first: a note that names no
// record, which no trigger writes, is a mark of a comparison that had not begun its first part, maybe of an index left
// aside, which it is again; one under way is not told from a note of the record that it had come to, but a VACUUM is
// a write since the last close, so the index is left aside all the same.
QStringList comparedAtTheLogin(const Schema& schema, const QString& table)
{
    const QString changed = sql::identifier(changedName(schema, table));
    const QString marksMoved = "EXISTS (SELECT 1 FROM " + changed + " WHERE rowid > 0 AND record IS NULL)";
    if (FileTriggers::isLong(schema, table))
        return {"INSERT INTO " + changed + " (rowid, record) SELECT " + QString::number(kLeftAside) + ", NULL WHERE " +
                    (leftAsItWas(schema, table) ? marksMoved : QString("1")) + " AND NOT EXISTS (SELECT 1 FROM " +
                    changed + " WHERE rowid = " + QString::number(kLeftAside) + ")",
                "DELETE FROM " + changed + " WHERE rowid > 0 AND record IS NULL",
                "UPDATE " + changed + " SET record = NULL WHERE rowid <= 0",
                "INSERT INTO " + changed + " (rowid, record) SELECT " + QString::number(kUnchecked) +
                    ", NULL WHERE NOT EXISTS (SELECT 1 FROM " + changed +
                    " WHERE rowid = " + QString::number(kUnchecked) + ")"};
    const QString differing = disagreeing(schema, table, columnsOf(schema, searchIndexName(schema, table)));
    if (schema.run("Error reading the search index : ", "SELECT EXISTS (" + differing + ")")
            ->ColumnAt(0)
            .IntegerValue() == 0)
        return {};
    return {"INSERT INTO " + changed + " (record) " + differing};
}

// Another program that writes while the file's triggers are switched off, or deletes the index's notes, leaves records
// that no trigger noted, also while the program has the file open: where another connection has committed to the file
// since the program last looked, a search looks into every record of the table, and its next rest leaves the index
// aside until it has been compared with every record again, which the search then looks into too. The engine's data
// version of the window's connection tells that without reading the file, in microseconds, so each search asks it; it
// does not change with that connection's own writes, but does with those of the program's other connections, as its
// writer behind the window and a filing's: the count of the file's commits, which each commit raises by one (the
// header's change counter, or with a write-ahead log the count in the log's index), tells which commits were the
// program's own, each counted as it began and taken for its own once it has ended well (ownCommitsAlone), so that
// another program's among them is seen however close it came to one of the program's, and a comparison's parts do not
// start the next. Where nothing counts, as before the window's connection has read a file whose journal another
// program has just made a write-ahead log, a change while the program's writer may have committed is taken for its
// own: each of those writes looks just before it begins (searchIndexWriteBeginning), so that another program's commit
// before it is not taken for its own, and not after (searchIndexWriteBegun), when it may have committed already.
// Each change is seen once for the connection, and every table of records is compared from its own next rest on, but
// for the commits of the program's own alone, after which only the tables that a filing wrote are.
struct Watched {
    int connection; // its serial, never given again
    qint64 version;
    bool ownWritesSince;
    TextSet due; // the tables whose index waits to be compared
    // The count of the file's commits up to which every commit has been seen (ownCommitsAlone), where one tells.
    std::optional<qint64> counter;
    // The changes seen that were not the program's own alone, each of which left every table to be compared.
    qint64 othersSeen = 0;
    // The tables on whose index's tables a trigger of anybody else's was seen to write (othersTriggersName).
    TextSet namedByOthers;
};

std::vector<Watched>& watchedConnections()
{
    static std::vector<Watched> watched;
    return watched;
}

// A commit of a filing of the program's (searchIndexFilingCommitted): the file's change counter from which it raised
// it by one, and the tables that it wrote, without the prefix.
struct FilingCommit {
    QString file;
    qint64 from;
    QStringList tables;
};

struct FilingCommits {
    std::mutex mutex;
    std::vector<FilingCommit> commits;
};

FilingCommits& filingCommits()
{
    static FilingCommits commits;
    return commits;
}

// The tables that the commits that took the file's count of commits from `seen` to `now` wrote, where each of them was
// one of the program's own, on any of its connections (SQLiteDatabase::OwnCommitRaisedCounterFrom): those that a
// filing wrote (searchIndexFilingCommitted), as every other connection of the program's notes what it writes of a
// record or writes no record. None where any was another program's, or where nothing counts the commits. The commits
// up to `now` are let go.
std::optional<TextSet> ownCommitsAlone(const SQLiteDatabase& file, std::optional<qint64> seen,
                                       std::optional<qint64> now)
{
    const QString path = file.DatabaseFile.NativePath();
    FilingCommits& filings = filingCommits();
    const std::lock_guard lock(filings.mutex);
    std::optional<TextSet> written;
    if (seen && now && *seen < *now) {
        written.emplace();
        for (qint64 from = *seen; written && from < *now; ++from) {
            const auto filing = std::ranges::find_if(
                filings.commits, [&](const FilingCommit& each) { return each.from == from && each.file == path; });
            if (filing != filings.commits.end())
                written->insert(filing->tables.begin(), filing->tables.end());
            else if (!file.OwnCommitRaisedCounterFrom(from))
                written.reset();
        }
    }
    if (now) {
        std::erase_if(filings.commits, [&](const FilingCommit& each) { return each.file == path && each.from < *now; });
        file.ForgetOwnCommits(*now, std::numeric_limits<qint64>::max());
    }
    return written;
}

// The connection's watch, or the end where none has been made.
std::vector<Watched>::iterator watchOf(const SQLiteDatabase& file)
{
    std::vector<Watched>& watched = watchedConnections();
    const int serial = file.OwnChangeMark().connection;
    return std::ranges::find_if(watched, [&](const Watched& each) { return each.connection == serial; });
}

// What is seen of the connection now, or nothing where it cannot tell, as inside a transaction or off the window's
// thread. The file's count of commits is read before the data version, so that every commit up to it is one that the
// version has seen, or the window's connection's own; where the version has changed, it is read again after it, and a
// commit between the two leaves every table to be compared.
Watched* watchedNow(const Schema& schema)
{
    auto* file = dynamic_cast<SQLiteDatabase*>(&schema.database());
    if (!file || !isMainThread() || file->InTransaction())
        return nullptr;
    const std::optional<qint64> counter = file->CommitCount();
    const auto mark = file->WrittenMark();
    if (!mark)
        return nullptr;
    std::vector<Watched>& watched = watchedConnections();
    auto found = watchOf(*file);
    if (found == watched.end()) {
        watched.push_back({file->OwnChangeMark().connection, mark->first, false, {}, counter});
        found = watched.end() - 1;
    } else if (found->version != mark->first) {
        const std::optional<qint64> after = file->CommitCount();
        const std::optional<TextSet> own =
            ownCommitsAlone(*file, found->counter, after == counter ? counter : std::nullopt);
        // Where nothing counts the commits, a change while the program's own writer worked is taken for its own.
        if (own) {
            found->due.insert(own->begin(), own->end());
        } else if ((counter && found->counter) || !found->ownWritesSince) {
            for (const RecordTable& each : recordTables())
                found->due.insert(each.name);
            ++found->othersSeen;
        }
        found->version = mark->first;
        found->ownWritesSince = false;
    }
    found->counter = counter;
    found->ownWritesSince = found->ownWritesSince || file->WritesInBackground();
    return &*found;
}

std::optional<std::pair<int, qint64>> othersSeenNow(const Schema& schema)
{
    auto* file = dynamic_cast<SQLiteDatabase*>(&schema.database());
    if (!file || !isMainThread() || !file->IsConnected())
        return std::nullopt;
    const auto found = watchOf(*file);
    if (found == watchedConnections().end())
        return std::nullopt;
    const std::optional<std::pair<qint64, qint64>> mark = file->WrittenMarkOfTheStep();
    if (!mark || mark->first != found->version)
        return std::nullopt;
    return std::pair{found->connection, found->othersSeen};
}

// Whether a trigger of anybody else's writes to the table's index's tables now (othersTriggersName), which the watch
// then keeps in mind: where one was seen and has gone since, the writes of the program's own that it left unnoted
// meanwhile are told by no other connection's commit, so the table waits to be compared with its records.
bool othersTriggersStand(const Schema& schema, Watched* watched, const QString& table)
{
    if (othersTriggersName(schema, table)) {
        if (watched)
            watched->namedByOthers.insert(table);
        return true;
    }
    if (watched && watched->namedByOthers.erase(table) > 0)
        watched->due.insert(table);
    return false;
}

// How a search finds the records now: where another program has written since the program last looked, maybe
// unnoted (watchedNow), or where the index does not answer for its records, which is then made anew at the next rest
// (searchIndexKeptUp), by a look into every record.
SearchWay wayNow(const Schema& schema, const QString& table)
{
    // A stranger's file may hold a trigger of its own that writes to the index's tables, as one on the records that
    // deletes the notes of the program's writes: no search asks the index while one stands, and once it has gone the
    // next rest compares the index with the records, as after another program's write.
    Watched* watched = watchedNow(schema);
    if (othersTriggersStand(schema, watched, table))
        return SearchWay::everyRecord;
    if (watched && watched->due.contains(table))
        return SearchWay::everyRecord;
    if (!isKeptUp(schema, table) || !answers(schema, table))
        return SearchWay::everyRecord;
    return searchWay(schema, table);
}

// The terms of the candidates that follow the index's own: the noted records, and those past the last that the index
// took (SearchWay::indexAndNewRecords).
QString notedTerm(const Schema& schema, const QString& table)
{
    return " UNION ALL SELECT record FROM " + sql::identifier(changedName(schema, table)) + " WHERE rowid > 0";
}
QString newRecordsTerm(const Schema& schema, const QString& table)
{
    return " UNION ALL SELECT n.rowid FROM " + schema.quotedName(table) + " n WHERE n.rowid >= " +
           fromAfter("(SELECT max(rowid) FROM " + sql::identifier(digestsName(schema, table)) + ")");
}

} // namespace

QStringList searchIndexLeftOver(const Schema& schema, const std::vector<FileTrigger>& wanted)
{
    QStringList statements;
    for (const RecordTable& table : recordTables()) {
        const auto kept =
            std::ranges::find_if(wanted, [&](const FileTrigger& each) { return text::same(each.table, table.name); });
        const QString index = searchIndexName(schema, table.name);
        if (kept == wanted.end() && exists(schema, "table", changedName(schema, table.name)))
            statements << dropsOfNotes(schema, table.name);
        if (kept == wanted.end() && exists(schema, "table", digestsName(schema, table.name)))
            statements << "DROP TABLE " + sql::identifier(digestsName(schema, table.name));
        if (!exists(schema, "table", index))
            continue;
        if (kept == wanted.end())
            statements << "DROP TABLE " + sql::identifier(index);
        else if (!kept->behind && !notesWait(schema, table.name)) // else the upkeep's last part sets it
            statements << mergingOf(schema, index, true); // an index of an earlier form merges as this one does now
        if (kept != wanted.end() && !kept->behind && notesAsMade(schema, table.name)) {
            watchedNow(schema); // what another connection commits from now on is compared at a rest
            statements << comparedAtTheLogin(schema, table.name);
        }
    }
    return statements;
}

FileTriggerUpkeep searchIndexUpkeep(const Schema& schema, const QString& table)
{
    // Another program dropped the table of notes, or put another in its place, while the triggers and the index
    // stayed: it is made anew, so that every write of anybody's is noted again.
    if (exists(schema, "table", searchIndexName(schema, table)) && !notesAsMade(schema, table) &&
        triggersOnTable(schema, table) > 0)
        return {notesMadeAnew(schema, table), true};
    if (!isKeptUp(schema, table))
        return {};
    // The table waits for the comparison until its marks are seen committed: a write behind the window may be rolled
    // back, as by a write of the program's. An index that does not answer for its records is made anew instead
    // (searchIndexKeptUp), and no search asks it meanwhile.
    // One that lost takings is made anew first (searchIndexKeptUp), while the table still waits, so that no search asks
    // it meanwhile, and is compared after.
    // A trigger of anybody else's seen before is looked for again, so that the rest compares the index once it has
    // gone, also where no search came since; no other rest reads the catalogue's triggers for it.
    Watched* watched = watchedNow(schema);
    if (watched && watched->namedByOthers.contains(table))
        othersTriggersStand(schema, watched, table);
    if (watched && watched->due.contains(table)) {
        if (!keepsEveryTaking(schema, table))
            return {};
        if (!answers(schema, table) || leftAsideUntilCompared(schema, table))
            watched->due.erase(table);
        else
            return {leftAsideForAComparison(schema, table), true};
    }
    if (awaitsComparison(schema, table))
        return {comparisonPart(schema, table), true};
    const QString changed = sql::identifier(changedName(schema, table));
    // The notes are taken from the first on, up to the one PartRows further or the last: their rowids, which the
    // engine gives from 1 up, are read by its key. Those written meanwhile come after them.
    const QString at = "(SELECT rowid FROM " + changed + " WHERE rowid > 0 ORDER BY rowid LIMIT 1 OFFSET ?)";
    const auto ends =
        schema.run("Error reading the search index : ",
                   "SELECT " + at + ", " + at + ", (SELECT max(rowid) FROM " + changed + " WHERE rowid > 0)",
                   {FileTriggers::PartRows - 1, FileTriggers::PartRows});
    if (ends->ColumnAt(2).IsNull())
        return {};
    const bool moreLeft = !ends->ColumnAt(1).IsNull();
    const qint64 last = (moreLeft ? ends->ColumnAt(0) : ends->ColumnAt(2)).IntegerValue();
    const QStringList columns = columnsOf(schema, searchIndexName(schema, table));
    const QString indexName = searchIndexName(schema, table);
    const QString index = sql::identifier(indexName);
    const QString listed = quotedList(columns);
    const QString upTo = "rowid > 0 AND rowid <= " + QString::number(last);
    const QString noted = "rowid IN (SELECT record FROM " + changed + " WHERE " + upTo + ")";
    const QString digests = sql::identifier(digestsName(schema, table));
    const QString records = schema.quotedName(table);
    // A note is cleared only in the write that takes its record as it is then. What the index had of it stays; its
    // digest is that of now, and goes with a deleted record.
    QStringList statements = {
        "INSERT INTO " + index + " (rowid, " + listed + ") SELECT rowid, " + termsOf(columns) + " FROM " + records +
            " WHERE " + noted,
        "INSERT OR REPLACE INTO " + digests + " (rowid, digest) SELECT rowid, " + digestOf(columns) + " FROM " +
            records + " WHERE " + noted,
        "DELETE FROM " + digests + " WHERE " + noted + " AND rowid NOT IN (SELECT rowid FROM " + records + " WHERE " +
            noted + ")",
        "DELETE FROM " + changed + " WHERE " + upTo,
    };
    if (moreLeft)
        statements = mergingOf(schema, indexName, true, kMergingInParts) + statements;
    else
        statements << mergingOf(schema, indexName, true);
    return {statements, moreLeft};
}

void searchIndexWriteBeginning(const Schema& schema)
{
    watchedNow(schema);
}

void searchIndexWriteBegun(const Schema& schema)
{
    // The write may have committed by now, on a busy machine before its beginning is told here: what the version has
    // changed by since the look just before it began is its own, and is not looked at here, where it would be taken
    // for another program's and leave the index aside for a comparison with every record.
    auto* file = dynamic_cast<SQLiteDatabase*>(&schema.database());
    if (!file || !isMainThread())
        return;
    if (const auto found = watchOf(*file); found != watchedConnections().end())
        found->ownWritesSince = true;
}

void searchIndexFileOpened(Database& database)
{
    try {
        // The window's connection: a filing's own, opened on its worker, neither logs in nor closes the session.
        const std::optional<int> serial = serialOf(database);
        if (!serial || !isMainThread())
            return;
        auto& opened = openedConnections();
        std::erase_if(opened, [&](const Opened& each) { return each.connection == *serial; });
        const std::optional<qint64> counter = changeCounterOf(database);
        opened.push_back(
            {*serial, counter, counter ? std::nullopt : dynamic_cast<const SQLiteDatabase&>(database).RestingTime()});
        // A filing's commit raised the counter to where it is now at the most: one from there on was of a file that
        // stood under the same name before, as one put back from a copy, whose counts may come again, as do those of a
        // write-ahead log's index, which lasts only while the file is open.
        FilingCommits& filings = filingCommits();
        const QString file = dynamic_cast<const SQLiteDatabase&>(database).DatabaseFile.NativePath();
        const std::lock_guard lock(filings.mutex);
        std::erase_if(filings.commits, [&](const FilingCommit& each) {
            return each.file == file && (!counter || each.from >= *counter);
        });
        dynamic_cast<const SQLiteDatabase&>(database).ForgetOwnCommits(
            std::numeric_limits<qint64>::min(), counter.value_or(std::numeric_limits<qint64>::min()));
    } catch (const DatabaseException&) {
        // Taken as written to.
    }
}

void searchIndexFilingCommitted(const Database& filing, qint64 lockedAt, const QStringList& tables)
{
    const auto* file = dynamic_cast<const SQLiteDatabase*>(&filing);
    if (!file || !file->DatabaseFile)
        return;
    FilingCommits& filings = filingCommits();
    const std::lock_guard lock(filings.mutex);
    filings.commits.push_back({file->DatabaseFile.NativePath(), lockedAt, tables});
}

void searchIndexNamedByHand(const Schema& schema, const QString& statements)
{
    QStringList named;
    for (const RecordTable& table : recordTables()) {
        if (statements.contains(searchIndexName(schema, table.name), Qt::CaseInsensitive))
            named << table.name;
    }
    if (named.isEmpty())
        return;
    try {
        Watched* watched = watchedNow(schema);
        if (!watched)
            return;
        watched->due.insert(named.begin(), named.end());
        ++watched->othersSeen;
    } catch (const DatabaseException&) {
        // The file cannot be read now: the next search's look at it fails, or sees another program's write, alike.
    }
}

void searchIndexByHandBeginning(const Schema& schema)
{
    try {
        Watched* watched = watchedNow(schema);
        if (!watched)
            return;
        for (const RecordTable& table : recordTables())
            othersTriggersStand(schema, watched, table.name);
    } catch (const DatabaseException&) {
        // The file cannot be read now: the statements fail alike.
    }
}

void searchIndexCheckedAtTheLogin(const Schema& schema)
{
    if (Opened* opened = openedOf(schema.database()))
        opened->checked = true;
}

namespace {

// Keeps the file's change counter and the index's takings as the close leaves them, in the index of each table that no
// other connection wrote to since it was last compared with its records. A file whose journal is a write-ahead log
// keeps the nanoseconds of a time in the counter's place, which the file is given as those of its last change once its
// log has been copied into it and emptied (SQLiteDatabase::LeaveAt). Throws DatabaseException.
void keepWhatTheCloseLeaves(Schema& schema, SQLiteDatabase& file)
{
    // A table that another connection wrote to since its index was last compared with its records keeps the counter
    // of before, which the next login takes for a write.
    const Watched* watched = watchedNow(schema);
    if (!watched)
        return;
    const qint64 version = watched->version;
    QStringList settings;
    for (const RecordTable& table : recordTables()) {
        if (!watched->due.contains(table.name) && !watched->namedByOthers.contains(table.name) &&
            isKeptUp(schema, table.name) && exists(schema, "table", settingsOf(schema, table.name)))
            settings << settingsOf(schema, table.name);
    }
    if (settings.isEmpty())
        return;
    // The write lock, which keeps every other commit out until this one: the counter that it leaves is one more than
    // the one on the disk now, where no commit came since the look above, and so is the count of a log's commits.
    Transaction transaction(schema.database());
    const std::optional<qint64> counter = changeCounterOf(schema.database());
    const std::optional<qint64> logged = counter ? std::nullopt : file.CommitCount();
    if ((!counter && !logged) || schema.run({}, "PRAGMA data_version")->ColumnAt(0).IntegerValue() != version)
        return;
    // The nanoseconds of the time of the file's last change that the close gives it, which a write of anyone's gives
    // only by chance, one in a thousand million.
    const qint64 mark = QRandomGenerator::global()->bounded(qint64(1), qint64(1'000'000'000));
    for (const QString& table : settings) {
        schema.run("Keeping the file's change counter failed: ",
                   "INSERT OR REPLACE INTO " + sql::identifier(table) + " (k, v) VALUES (?, ?)",
                   {QString(counter ? kLeftAtKey : kLeftAtTimeKey), counter ? *counter + 1 : mark});
        schema.run(
            "Keeping the file's change counter failed: ", "DELETE FROM " + sql::identifier(table) + " WHERE k = ?",
            {QString(counter ? kLeftAtTimeKey : kLeftAtKey)});
        // The takings as the program's writes left them, which nobody else adds to.
        const QString index = table.chopped(QString("_config").size());
        const auto averages = schema.run("Error reading the search index : ", "SELECT " + averagesOf(index));
        if (!averages->AfterLastRow() && !averages->ColumnAt(0).IsNull())
            schema.run("Keeping the search index's takings failed: ",
                       "INSERT OR REPLACE INTO " + sql::identifier(table) + " (k, v) VALUES (?, ?)",
                       {QString(kTakingsKey), qint64(takenCount(averages->ColumnAt(0).BlobValue()))});
    }
    transaction.commit();
    if (logged)
        file.LeaveAt(mark, *logged + 1);
}

} // namespace

void searchIndexFileLeaving(Schema& schema)
{
    Opened* opened = openedOf(schema.database());
    auto* file = dynamic_cast<SQLiteDatabase*>(&schema.database());
    if (!opened || !file || !opened->checked || !isMainThread())
        return;
    opened->checked = false;
    try {
        // Where another connection holds the file, as a filing of the program's does on its own until it commits, the
        // close goes on at once: a count kept now would be passed by that commit anyway, and the window would stand
        // still as long as it may wait for the lock, in which time a short filing ends.
        file->WithoutWaitingForLocks([&] { keepWhatTheCloseLeaves(schema, *file); });
    } catch (const DatabaseException&) {
        // The next login takes the file as written to.
    }
}

bool searchIndexKeptUp(const Schema& schema, const QString& table)
{
    return triggersOnTable(schema, table) == 0 ||
           (isKeptUp(schema, table) && answers(schema, table) && keepsEveryTaking(schema, table));
}

bool leaveSearchIndexAside(Schema& schema, const QString& table, const QString& statement, int failure)
{
    const QString index = sql::identifier(searchIndexName(schema, table));
    if (!failsAsADamagedFile(failure) || !statement.contains(index + " MATCH ") ||
        !exists(schema, "table", searchIndexName(schema, table)))
        return false;
    try {
        schema.run("Leaving the search index aside failed: ", "DROP TABLE " + index);
    } catch (const DatabaseException&) {
        // An index that the engine cannot open is not dropped: its triggers are, so that no search asks it.
        for (const char* event : {"insert", "update", "delete"})
            schema.run("Leaving the search index aside failed: ",
                       "DROP TRIGGER IF EXISTS " + sql::identifier(FileTriggers::nameOf(schema, kWord, table, event)));
    }
    return true;
}

bool mendSearchNotes(Schema& schema, const DatabaseException& failure)
{
    // A check of the table's own, or a trigger on it that refuses the note, fails in its own words, without the
    // table's name: a constraint's failure of the window's looks at every table of notes.
    const bool anyNotes = failsAsAConstraint(failure.ErrorNumber) && isMainThread();
    bool mended = false;
    for (const RecordTable& table : recordTables()) {
        if ((!anyNotes && !failure.Message.contains(changedName(schema, table.name), Qt::CaseInsensitive)) ||
            triggersOnTable(schema, table.name) == 0 || notesAsMade(schema, table.name))
            continue;
        mended = true;
        try {
            for (const QString& statement : notesMadeAnew(schema, table.name))
                schema.run("Making the search index's notes failed: ", statement);
        } catch (const DatabaseException&) {
            // Set aside until the next login makes them anew: no search asks the index meanwhile.
            for (const char* event : {"insert", "update", "delete"})
                schema.run("Setting the search index's triggers aside failed: ",
                           "DROP TRIGGER IF EXISTS " +
                               sql::identifier(FileTriggers::nameOf(schema, kWord, table.name, event)));
        }
    }
    return mended;
}

QString searchIndexCandidates(const Schema& schema, const QString& table, const QStringList& columns,
                              const QString& pattern)
{
    qsizetype from = 0, to = pattern.size();
    while (from < to && pattern[from] == u'%')
        ++from;
    while (to > from && pattern[to - 1] == u'%')
        --to;
    const QString inner = pattern.mid(from, to - from).toLower();
    // Every character of ASCII is one unit, and the index folds the case of each as the LIKE does, also of the
    // characters outside ASCII that fold to one of them.
    const bool fits = inner.size() >= sql::kSearchRun && std::ranges::all_of(inner, [](QChar character) {
                          return character.unicode() < 0x80 && character != u'%' && character != u'_';
                      });
    if (!fits)
        return {};
    const QString index = searchIndexName(schema, table);
    const QStringList indexed = indexedColumns(schema, table);
    const bool covers = !indexed.isEmpty() && std::ranges::all_of(columns, [&](const QString& column) {
        return indexed.contains(unquoted(column), Qt::CaseInsensitive);
    });
    if (!covers)
        return {};
    const SearchWay way = wayNow(schema, table);
    if (way == SearchWay::everyRecord)
        return {};
    // The records of the rowids noted since the index last took them may hold the text though the index says not.
    // The notes are read by their own rowids, which the engine gives from 1 up: read whole, their table would be a
    // scan in the statement's plan, for which the search's reader maps the file as for a look into every record.
    const QString quoted = sql::identifier(index);
    return "rowid IN (SELECT rowid FROM " + quoted + " WHERE " + quoted + " MATCH " + sql::quote(matchOf(inner)) +
           notedTerm(schema, table) + (way == SearchWay::indexAndNewRecords ? newRecordsTerm(schema, table) : "") + ")";
}

QString candidatesAsNow(const Schema& schema, const QString& table, const QString& statement)
{
    const QString index = sql::identifier(searchIndexName(schema, table));
    if (!statement.contains(index + " MATCH ") || !dynamic_cast<SQLiteDatabase*>(&schema.database()))
        return statement;
    SearchWay way = SearchWay::everyRecord;
    try {
        way = wayNow(schema, table);
    } catch (const DatabaseException&) {
        // Every record is looked into.
    }
    const QString newRecords = newRecordsTerm(schema, table);
    const QString pattern = "rowid IN \\(SELECT rowid FROM " + QRegularExpression::escape(index) + " WHERE " +
                            QRegularExpression::escape(index) + " MATCH '[^']*'" +
                            QRegularExpression::escape(notedTerm(schema, table)) + "(" +
                            QRegularExpression::escape(newRecords) + ")?\\)";
    // Made again only for other names: each fill of a search asks, and the making took longer than the rest.
    static thread_local std::pair<QString, QRegularExpression> made;
    if (made.first != pattern)
        made = {pattern, QRegularExpression(pattern)};
    const QRegularExpression& term = made.second;
    QString now;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : term.globalMatch(statement)) {
        now += statement.mid(from, match.capturedStart() - from);
        if (way == SearchWay::everyRecord)
            now += u'1';
        else if (way == SearchWay::indexAndNewRecords && !match.hasCaptured(1))
            now += match.captured().chopped(1) + newRecords + u')';
        else
            now += match.captured();
        from = match.capturedEnd();
    }
    return now + statement.mid(from);
}

QString searchIndexCandidatesBound(const QString& condition, qint64 most)
{
    // The index's text of a search, matchOf's, holds no single quote (candidatesWithin); what follows it up to the end
    // of the term, the noted records and the new ones, holds none either, and parentheses of its own alone.
    static const QRegularExpression kTerm(R"(rowid IN \(SELECT rowid FROM (`[^`]+`) WHERE \1 MATCH '([^']*)')");
    const auto match = kTerm.match(condition);
    if (!match.hasMatch())
        return {};
    qsizetype end = match.capturedEnd();
    for (int depth = 1; end < condition.size(); ++end) {
        if (condition[end] == u'(')
            ++depth;
        else if (condition[end] == u')' && --depth == 0)
            break;
    }
    if (end >= condition.size())
        return {};
    const QString index = match.captured(1);
    const QString limit = " LIMIT " + QString::number(most) + ")";
    // Each way of the text finds no more records than the rarest of its runs, of which a long text's first few are
    // asked alone.
    constexpr qsizetype kRunsCounted = 4;
    QStringList ways;
    for (QString way : match.captured(2).split(" OR ")) {
        if (way.startsWith(u'(') && way.endsWith(u')'))
            way = way.mid(1, way.size() - 2);
        QStringList runs;
        for (const QString& run : way.split(" AND ").mid(0, kRunsCounted))
            runs << "(SELECT count(*) FROM (SELECT rowid FROM " + index + " WHERE " + index + " MATCH " +
                        sql::quote(run) + limit + ")";
        ways << (runs.size() == 1 ? runs.first() : "min(" + runs.join(", ") + ")");
    }
    const QString others = "(SELECT count(*) FROM (SELECT NULL WHERE 0" +
                           condition.mid(match.capturedEnd(), end - match.capturedEnd()) + limit + ")";
    return "SELECT " + ways.join(" + ") + " + " + others;
}

QString candidatesWithin(const QString& condition, qint64 first, qint64 last)
{
    // The index's text of a search is its runs in double quotes, joined by AND and OR, which holds no single quote:
    // the same words inside a searched text, whose quotes are doubled, never match.
    static const QRegularExpression kTerm(R"( MATCH '(\("[^']*)' UNION ALL SELECT record FROM )");
    QString within = condition;
    const QString range = QString(" AND rowid BETWEEN %1 AND %2").arg(first).arg(last);
    for (qsizetype from = 0;;) {
        const auto match = kTerm.match(within, from);
        if (!match.hasMatch())
            return within;
        within.insert(match.capturedEnd(1) + 1, range);
        from = match.capturedEnd() + range.size();
    }
}

} // namespace imDB
