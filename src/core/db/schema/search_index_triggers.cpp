// The search index's triggers and tables (search_index.h). The triggers write no texts: each notes the rowids that a
// statement inserted, changed or deleted in a small table beside the index, which costs a write a few microseconds,
// where a write into the index leaves a part of its own in the file at the end of each statement, which no setting
// avoids: another program that writes one row in each statement, as python's sqlite3 does, wrote about five times as
// slowly with it. The index is brought up to the records of the noted rowids behind the window, once the list has
// rested, in parts of a bounded size, each one write that clears its notes as it takes their records, and a search
// asks the index and the noted rowids both, so that it finds at every moment what a look into every record finds,
// whoever wrote the records. The index keeps its own copy of the texts, so that a record leaves it by its rowid alone,
// and takes each record as the record table holds it then, after every trigger.
//
// A long table's index is made behind the window empty, with every record noted, so that it is taken in those parts
// too: a write of the program's, which stops the work behind the window, loses only the part under way, and the next
// rest goes on from there.
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "platform/sql/quoting.h"

#include <map>
#include <set>
#include <span>

namespace imDB {
namespace {

constexpr char kWord[] = "search";
// Every run of three characters, case folded, with only the records that hold each of them: the runs' places in the
// texts are left out, which would make the table four times the size.
constexpr char kModuleArguments[] = "tokenize='trigram', detail=none, columnsize=0";
constexpr int kRun = 3;
// How the index merges the parts that its writes leave, one for each write that brings it up to the noted records. By
// the engine's default every four parts of a size are merged into one of the next size, up to the largest, which hold
// most of the index, so that many small writes rewrite most of it again and again; merged once 64 parts of a size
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
    const QString makeChanged = "CREATE TABLE " + changed + " (record INTEGER)";
    const QStringList made = {
        "DROP TABLE IF EXISTS " + index,
        "CREATE VIRTUAL TABLE " + index + " USING fts5(" + listed + ", " + kModuleArguments + ")",
        "DROP TABLE IF EXISTS " + changed,
        makeChanged,
    };
    const QStringList catchUp =
        made +
        QStringList{"INSERT INTO " + index + " (rowid, " + listed + ") SELECT rowid, " + listed + " FROM " + records} +
        mergingOf(schema, indexName, false);
    // Every record noted, for the upkeep to take in parts; the index merges as by default until it holds them.
    const QStringList inParts = made + QStringList{"INSERT INTO " + changed + " (record) SELECT rowid FROM " + records};
    // The table was dropped, or made with other columns, by another program; or the rowids that it has not taken yet
    // were dropped.
    const QStringList indexed = columnsOf(schema, indexName);
    const bool madeAsNow = indexed.join(u'\n').compare(columns.join(u'\n'), Qt::CaseInsensitive) == 0;
    const bool behind = !madeAsNow || !exists(schema, "table", changedName(schema, table.name));
    const auto statementOf = [&](const char* event, const QString& when, const QString& body) {
        const QString name = FileTriggers::nameOf(schema, kWord, table.name, event);
        return "CREATE TRIGGER " + sql::identifier(name) + " AFTER " + when + " ON " + records +
               " FOR EACH ROW BEGIN " + body + "END";
    };
    const QString note = "INSERT INTO " + changed + " (record) ";
    const std::pair<const char*, QString> events[] = {
        {"insert", statementOf("insert", "INSERT", note + "VALUES (new.rowid); ")},
        // A record that moves to another rowid leaves the old one.
        {"update",
         statementOf("update", "UPDATE OF id, " + listed, note + "SELECT new.rowid UNION SELECT old.rowid; ")},
        {"delete", statementOf("delete", "DELETE", note + "VALUES (old.rowid); ")},
    };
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
    std::vector<FileTrigger> triggers;
    for (const auto& [event, statement] : events) {
        triggers.push_back(FileTrigger{FileTriggers::nameOf(schema, kWord, table.name, event), table.name, statement,
                                       catchUp, true, behind && !earlierForm});
        triggers.back().inParts = inParts;
        if (earlierForm)
            triggers.back().upgrade = {makeChanged};
    }
    return triggers;
}

// The runs of three characters of a text, once each, quoted as the index's query reads them.
QStringList runsOf(const QString& inner)
{
    std::set<QString> runs;
    for (qsizetype from = 0; from + kRun <= inner.size(); ++from)
        runs.insert(u'"' + inner.mid(from, kRun).replace(u'"', u"\"\""_qs) + u'"');
    return {runs.begin(), runs.end()};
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
    QStringList names;
    for (const char* event : {"insert", "update", "delete"})
        names << FileTriggers::nameOf(schema, kWord, table, event);
    return catalogueCount(
               schema,
               "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name COLLATE NOCASE IN (?, ?, "
               "?)) OR (type = 'table' AND name COLLATE NOCASE IN (?, ?))",
               {names[0], names[1], names[2], searchIndexName(schema, table), changedName(schema, table)}) == 5;
}

// Whether rowids wait in the notes for the index to take their records.
bool notesWait(const Schema& schema, const QString& table)
{
    return exists(schema, "table", changedName(schema, table)) &&
           schema.run("Error reading the search index : ",
                      "SELECT EXISTS (SELECT 1 FROM " + sql::identifier(changedName(schema, table)) + ")")
                   ->ColumnAt(0)
                   .IntegerValue() != 0;
}

// Whether the notes are many and name more than half of a table's records, as while a long table's index is being
// made: a look into every record then costs less than one into each noted record by its rowid (a million records,
// all noted: 0.33 s against 0.53). Their rowids follow each other, as only their first ones are cleared.
bool mostAreNoted(const Schema& schema, const QString& table)
{
    const auto counts =
        schema.run("Error reading the search index : ",
                   "SELECT (SELECT max(rowid) - min(rowid) + 1 FROM " + sql::identifier(changedName(schema, table)) +
                       "), (SELECT max(rowid) FROM " + schema.quotedName(table) + ")");
    const qint64 noted = counts->ColumnAt(0).IntegerValue();
    return noted > FileTriggers::LongTableRows && noted * 2 > counts->ColumnAt(1).IntegerValue();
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
        tables << index << changedName(schema, table.name);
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

QStringList searchIndexLeftOver(const Schema& schema, const std::vector<FileTrigger>& wanted)
{
    QStringList statements;
    for (const RecordTable& table : recordTables()) {
        const auto kept =
            std::ranges::find_if(wanted, [&](const FileTrigger& each) { return text::same(each.table, table.name); });
        const QString index = searchIndexName(schema, table.name);
        if (kept == wanted.end() && exists(schema, "table", changedName(schema, table.name)))
            statements << "DROP TABLE " + sql::identifier(changedName(schema, table.name));
        if (!exists(schema, "table", index))
            continue;
        if (kept == wanted.end())
            statements << "DROP TABLE " + sql::identifier(index);
        else if (!kept->behind && !notesWait(schema, table.name)) // else the upkeep's last part sets it
            statements << mergingOf(schema, index, true); // an index of an earlier form merges as this one does now
    }
    return statements;
}

FileTriggerUpkeep searchIndexUpkeep(const Schema& schema, const QString& table)
{
    if (!isKeptUp(schema, table))
        return {};
    const QString changed = sql::identifier(changedName(schema, table));
    // The notes are taken from the first on, up to the one PartRows further or the last: their rowids, which the
    // engine gives from 1 up, are read by its key. Those written meanwhile come after them.
    const QString at = "(SELECT rowid FROM " + changed + " ORDER BY rowid LIMIT 1 OFFSET ?)";
    const auto ends = schema.run(
        "Error reading the search index : ", "SELECT " + at + ", " + at + ", (SELECT max(rowid) FROM " + changed + ")",
        {FileTriggers::PartRows - 1, FileTriggers::PartRows});
    if (ends->ColumnAt(2).IsNull())
        return {};
    const bool moreLeft = !ends->ColumnAt(1).IsNull();
    const qint64 last = (moreLeft ? ends->ColumnAt(0) : ends->ColumnAt(2)).IntegerValue();
    const QStringList columns = columnsOf(schema, searchIndexName(schema, table));
    const QString indexName = searchIndexName(schema, table);
    const QString index = sql::identifier(indexName);
    const QString listed = quotedList(columns);
    const QString upTo = "rowid <= " + QString::number(last);
    const QString noted = "rowid IN (SELECT record FROM " + changed + " WHERE " + upTo + ")";
    // A note is cleared only in the write that takes its record as it is then.
    QStringList statements = {
        "DELETE FROM " + index + " WHERE " + noted,
        "INSERT INTO " + index + " (rowid, " + listed + ") SELECT rowid, " + listed + " FROM " +
            schema.quotedName(table) + " WHERE " + noted,
        "DELETE FROM " + changed + " WHERE " + upTo,
    };
    if (moreLeft)
        statements = mergingOf(schema, indexName, true, kMergingInParts) + statements;
    else
        statements << mergingOf(schema, indexName, true);
    return {statements, moreLeft};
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
    const bool fits = inner.size() >= kRun && std::ranges::all_of(inner, [](QChar character) {
                          return character.unicode() < 0x80 && character != u'%' && character != u'_';
                      });
    if (!fits)
        return {};
    const QString index = searchIndexName(schema, table);
    const QStringList indexed = columnsOf(schema, index);
    const bool covers = !indexed.isEmpty() && std::ranges::all_of(columns, [&](const QString& column) {
        return indexed.contains(unquoted(column), Qt::CaseInsensitive);
    });
    if (!covers)
        return {};
    if (!isKeptUp(schema, table) || mostAreNoted(schema, table))
        return {};
    // The records of the rowids noted since the index last took them may hold the text though the index says not.
    // The notes are read by their own rowids, which the engine gives from 1 up: read whole, their table would be a
    // scan in the statement's plan, for which the search's reader maps the file as for a look into every record.
    const QString quoted = sql::identifier(index);
    return "rowid IN (SELECT rowid FROM " + quoted + " WHERE " + quoted + " MATCH " +
           sql::quote(runsOf(inner).join(" AND ")) + " UNION ALL SELECT record FROM " +
           sql::identifier(changedName(schema, table)) + " WHERE rowid > 0)";
}

} // namespace imDB
