// The search index of a local file: for each module, a full-text table of the terms of its search fields' texts,
// every other run of three characters of each (platform/sql/search_runs.h), which takes the records whose rowids the
// file's triggers noted behind the window (search_index_triggers.cpp). A search asks it for the records that hold,
// at the texts' even places, every other run of three characters of the searched text from its first or from its
// second, adds the noted ones, and looks into those alone, with the LIKE that decides as before: the index only
// leaves out records that could not match.
#pragma once

#include <QString>
#include <QStringList>

class Database;
class DatabaseException;

namespace imDB {

class Schema;

// Whether a field of the layout is searched as a text, by its control and column types.
bool isSearchedAsText(const QString& controlType, const QString& columnType);

// The index's table for a record table, with the prefix.
QString searchIndexName(const Schema& schema, const QString& table);

// Every table that the modules' indexes may keep in the file, with the prefix: each index, the tables that the engine
// keeps beside it, and the rowids that it has not taken yet. The program keeps them for itself, so no list of the
// file's tables shows them.
QStringList searchIndexTables(const Schema& schema);

// The term "rowid IN (...)" that gives the records of the table whose `columns` may hold the LIKE pattern, a text
// that is not made ready for SQL. Empty where the index cannot tell: the file has none for the table, or not for
// every one of the columns, or the pattern has wildcards inside, fewer than three characters or one outside ASCII,
// whose cases the index may fold otherwise than the LIKE does. Throws DatabaseException.
QString searchIndexCandidates(const Schema& schema, const QString& table, const QStringList& columns,
                              const QString& pattern);

// `statement` with each term of the table's index's candidates (searchIndexCandidates) in it as a search made now
// would have it: a statement read again later, as by a refresh of its list or by a script, may meet an index that
// another program's writes have left aside since, whose term then gives way to every record, or one that waits to be
// compared with the records, whose term then takes those past the last that the index took too. The statement as it
// is where it has no such term.
QString candidatesAsNow(const Schema& schema, const QString& table, const QString& statement);

// `condition`, a search's, with each term of the index's candidates (searchIndexCandidates) in it asking the index
// only for the records whose rowids lie from `first` to `last`: a read of a part of the records takes only that part's
// candidates, where the index would give every candidate to each part. The noted records stay as they are, few, which
// the part's own condition on the rowid keeps to the part.
QString candidatesWithin(const QString& condition, qint64 first, qint64 last);

// A statement whose one value bounds the records that the first term of the index's candidates
// (searchIndexCandidates) in `condition` gives: never below their count where that is below `most`, and answered in a
// fraction of their time, as a few runs of the text are each counted alone, up to `most`, where the candidates' own
// term walks every record of its commonest run as it goes. Empty where `condition` holds no such term.
QString searchIndexCandidatesBound(const QString& condition, qint64 most);

// Where the statement of a search asked the table's index and failed as the engine fails on a damaged file, as where
// another program garbled the index's blocks, which the file's own check does not look into: the index is dropped, or
// where the engine cannot even do that, its triggers are, so that a search looks into every record until the index is
// made anew behind the window. Whether it was, so that the search may be made and read again. Throws
// DatabaseException.
bool leaveSearchIndexAside(Schema& schema, const QString& table, const QString& statement, int failure);

// Where a write failed for what stands under the name of a table of the search index's notes, as where another program
// dropped it, put a view, a keyed or a checked table there, or a trigger on it that refuses a note: makes it anew as
// the program makes it, with the index left aside until it has been compared with the records, or, where that fails,
// sets the index's triggers on that table aside. Whether it changed anything, so that the write may be tried again.
// Throws DatabaseException.
bool mendSearchNotes(Schema& schema, const DatabaseException& failure);

// Another program may write to the file while the program is closed with the file's triggers off, as the stock tools
// can, which no note tells: the file's own change counter, which every commit of any program raises, is kept in each
// index as the program's last close left it, and a login that finds the file at another count leaves a long table's
// index aside until it has been compared with the records (a short table's is compared at the login anyway).
// fileOpened reads the counter as the connection opens the file, before any write of the login's;
// checkedAtTheLogin tells that the login's plan, which took it into account, has been committed; fileLeaving, at the
// close, keeps the count that its own write leaves where the login has been checked, in the index of each table that
// no other program wrote to since it was last compared with its records, and never waits for another connection's lock
// for it, as a filing's: where one is held, it keeps nothing. A file in write-ahead mode, whose counter tells nothing,
// is taken as written. None throws.
void searchIndexFileOpened(Database& database);
void searchIndexCheckedAtTheLogin(const Schema& schema);
void searchIndexFileLeaving(Schema& schema);

// A filing of the program's writes on a connection of its own, in one transaction that holds the file's write lock
// from its beginning until its commit: no other connection commits in between, so a commit that changed any row raises
// the file's count of commits (SQLiteDatabase::CommitCount) by exactly one from `lockedAt`, the count as the filing
// read it once it held the lock.
// Told so, from any thread, right after that commit, the window's watch takes a change of the file by the filings'
// commits alone for theirs, after which only the tables that they wrote (without the prefix) wait to be compared with
// their records, where every table did: whatever they write is noted by the file's triggers as the program's own
// writes are. A change by anybody else's commit beside them leaves every table to be compared, as before. Throws
// nothing.
void searchIndexFilingCommitted(const Database& filing, qint64 lockedAt, const QStringList& tables);

// Statements of the program's own connection that the program did not write, as a script's SQL, run after their commit:
// what they wrote into a table of a module's search index, as notes deleted or rows of the index taken out, went by no
// trigger, and no other connection's commit tells of it. Where they name one, that module's index is left aside as
// after another program's write, so that a search looks into every record until the next rest has compared the index
// with the records, and its checks are asked again. Throws nothing.
void searchIndexNamedByHand(const Schema& schema, const QString& statements);
// Told just before such statements begin, outside any transaction: a trigger of anybody else's that writes to a
// module's index's tables, as one that deletes the notes of every write, may have left the program's own writes unnoted
// since the last search, and the statements may drop it, after which nothing would tell of those writes. Where one
// stands now, its table is compared with its records once it has gone. Throws nothing.
void searchIndexByHandBeginning(const Schema& schema);

} // namespace imDB
