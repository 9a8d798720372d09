// A connection to a database of any kind. Every failure is a DatabaseException with the engine's number and message.
// A connection belongs to one thread at a time; a worker opens its own. The main thread may lend its connection to a
// work beside its events (runBesideEvents, where UsableFromAnyThread), and then waits at each use of any connection
// until that work has ended.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/row_set.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Database;
class DatabaseException;

namespace sql {
// Stands in the statement of a gathered read for the ids that its parts gave
// (Database::SelectGatheredRecordsInBackground).
inline constexpr char kGatheredIds[] = "/*gathered ids*/";
} // namespace sql

// While one lasts, each connection that this thread asks for its schema's mark (Database::CatalogueMark) reads it
// once: a step of the window's that builds a list's statements asks the catalogue several times within a millisecond,
// and a change that another program makes meanwhile is taken as one made after the step. What the connection changes
// itself is seen at once. Of one thread only; nested ones belong to the outermost.
class SchemaReadOnce {
public:
    SchemaReadOnce();
    ~SchemaReadOnce();
    SchemaReadOnce(const SchemaReadOnce&) = delete;
    SchemaReadOnce& operator=(const SchemaReadOnce&) = delete;

    // The outermost one's number on this thread, 0 where none lasts.
    static quint64 current();
};

// A statement that is run many times with different values. It may outlive its connection, and then throws.
class PreparedSQLStatement {
public:
    virtual ~PreparedSQLStatement() = default;

    virtual void ExecuteSQL(const QVariantList& values = {}) = 0;
    virtual Ref<RowSet> SelectSQL(const QVariantList& values = {}) = 0;
};

class Database {
public:
    using RowVisitor = std::function<void(const RowSet& row)>;

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    virtual ~Database() = default;

    // What a server connection needs; a file ignores them.
    QString Host;
    int Port = 0;
    QString DatabaseName;
    QString UserName;
    QString Password;

    // Called with each statement before it runs, except those that roll back. If it throws, the statement does not
    // run: that is how tests count statements and make one fail (tests/support/failing_statement.h).
    std::function<void(const QString& sql)> BeforeStatement;
    // Called before each statement of a guard's rollback, as BeforeStatement is before the others: if it throws, the
    // rollback has failed. That is how tests see what a failed rollback leads to.
    std::function<void(const QString& sql)> BeforeRollback;
    // Called where a statement failed, before the failure reaches the caller, with this connection free to use: where
    // it answers true it has mended what the statement failed for, which never ran, and the statement runs once more.
    // A file sets it for the tables that its own triggers write, which another program may drop or replace.
    std::function<bool(const DatabaseException& failure)> MendsFailure;
    // Called with the failure of what ExecuteInBackground ran, on the thread that ran it, where the engine failed it
    // for itself, as for a full disk, and not for a stop or for a lock that it gave way to: the work is rolled back
    // all the same, and nobody waits for it, so that this is where the reason can be kept.
    std::function<void(const DatabaseException& failure)> WorkInBackgroundFailed;

    virtual void Connect() = 0;
    // Rolls back what is not committed. Harmless when not connected.
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    // Whether the connected database may only be read, as a file without the right to write it or on a medium that is
    // read-only: every write fails. False where that is not known before a write.
    virtual bool MayOnlyBeRead() const { return false; }
    // Whether the failure of a statement, of this connection or of a reader of it, came of a server that no longer
    // answers: the statement's session was dropped, and the server is known to have stopped answering
    // (StoppedAnswering), or this connection's own session does not answer either, nor the server a new login soon
    // after. Never for a file, nor once the connection is closed.
    virtual bool LostItsServer(const DatabaseException& /*error*/) { return false; }
    // Whether the server of this connection is known to have stopped answering: a wait of this connection's or of a
    // reader of the same server was cut off for want of an answer, or a session could not be opened with it for want
    // of one, and none has been opened since. Never for a file.
    virtual bool StoppedAnswering() const { return false; }
    // Where `error` came of a session that the server dropped, as its restart or a KILL does, after which every
    // statement of that session fails: opens the session anew, with the same login and set-up, once no guard of this
    // connection is open. True where a new session was opened; false where the session still answers, or the failure
    // was of another kind. Throws DatabaseException where the server does not take the login. Never for a file. What
    // lasts only as long as a session, a lock or a temporary table, is not there in the new one: only a caller that
    // holds none asks.
    virtual bool ReopenDroppedSession(const DatabaseException& /*error*/) { return false; }
    // Where ReopenDroppedSession found the session dropped but the server took no new login, tries that login again,
    // once no guard is open, so that the next change need not fail first. Throws DatabaseException where the server
    // still does not take it; does nothing otherwise.
    virtual void ReopenSessionLeftDropped() {}
    // What of another program's keeps this connection from writing now, so that a change asked for now would wait for
    // it and fail: a write of its own that holds the database, or a read that keeps a commit from the file. Nothing
    // where the database has no such lock, as on a server, and within a transaction, which has its lock already or
    // learns of it at its first statement.
    enum class KeptOutBy { nothing, anotherProgramsWrite, anotherProgramsRead };
    virtual KeptOutBy AnotherProgramKeepsWritesOut() { return KeptOutBy::nothing; }
    // Whether another program holds a lock now that would keep a commit from the file, its read or its write, by a look
    // that takes no lock and waits for nothing: work behind the window begun meanwhile would be given up at its commit.
    virtual bool AnotherProgramKeepsCommitsOut() const { return false; }
    // Whether the connection may be used on another thread than the one that opened it, one thread at a time.
    virtual bool UsableFromAnyThread() const { return false; }

    // Each of these takes ONE statement, with a value for each `?`: `SelectSQL("... WHERE id = ?", {id})`. Text with a
    // second statement is refused whole; empty text does nothing. Values are bound as sql::storedForm gives them.
    void ExecuteSQL(const QString& sql, const QVariantList& values = {});
    // Never nil.
    Ref<RowSet> SelectSQL(const QString& sql, const QVariantList& values = {});
    // The first column of the first row; NULL when there is no row.
    DatabaseColumn SelectValue(const QString& sql, const QVariantList& values = {});
    // Hands over the rows as they are read and keeps none. The visitor must not use this connection.
    void ForEachRow(const QString& sql, const QVariantList& values, const RowVisitor& visit);
    // Reads the rows on another thread, for a long list; see RowPages. A connection that cannot reads them here, at
    // once, and says so in ReadsInBackground.
    virtual Ref<RowPages> SelectInBackground(const QString& sql, const QVariantList& values = {});
    virtual bool ReadsInBackground() const { return false; }
    // The same, with the rows handed on in the order of `arrangement` once every row is read, which puts them in that
    // order on the reading thread, or here, at once, where the connection does not read in background.
    virtual Ref<RowPages> SelectArrangedInBackground(const QString& sql, std::shared_ptr<RowArrangement> arrangement,
                                                     const QVariantList& values = {});
    // The same for rows of records, each record in one row at most, whose ids are in column `idColumn`, read so that
    // the rows are held once, by the caller, where SelectArrangedInBackground holds every row until the last is read:
    // the reading thread keeps of each row only its id and digest beside the keys of the arrangement that
    // `arrangement` makes there, and once it knows their order reads the rows again by their ids, a part at a time,
    // with `rowsOfIds`, a query of the same columns that ends in IN, before the part's ids in parentheses, which takes
    // none of `values`, those of `sql`. A record that is gone meanwhile is left out. Where a row read again is not
    // the row read first, another session changed the records meanwhile: unless the caller keeps that record's row
    // as it is (`kept`, as a list keeps those of the records saved in it), their order is then read so again in a new
    // arrangement, and the rows handed on that it gives in the same places are passed over; from the first that it
    // does not on, its rows take the places of those handed on (RowSet::ReplacesFrom). Where the records changed
    // again each of a few times, the rows are read whole in a last arrangement, as SelectArrangedInBackground reads
    // them, from the first on in the places of those handed on.
    virtual Ref<RowPages>
    SelectArrangedRecordsInBackground(const QString& sql,
                                      const std::function<std::shared_ptr<RowArrangement>()>& arrangement,
                                      int /*idColumn*/, const QString& /*rowsOfIds*/, const QVariantList& values = {},
                                      std::shared_ptr<const sql::KeptRecords> /*kept*/ = {})
    {
        return SelectArrangedInBackground(sql, arrangement(), values);
    }
    // Whether a statement may name a long list of ids as one value, sql::inIdList and sql::idListValue: the engine then
    // takes them as numbers, where it parses an IN list's ids one by one, and the statement's text stays short.
    virtual bool TakesIdLists() const { return false; }
    // Whether the engine keeps each sort in memory, whatever its length: a sort of a long query's rows then takes as
    // much memory again as the rows, and SelectInBackgroundByIds is the lighter read.
    virtual bool SortsInMemory() const { return false; }
    // Reads as SelectInBackground does the row that `rowOfId` gives for each id of `ids`, in the order of `ids`: `ids`
    // is a query of one column, of ids, and `rowOfId` a query of the row of the id that it takes as its one value. The
    // engine sorts only what `ids` selects and orders by, not every column of the rows.
    virtual Ref<RowPages> SelectInBackgroundByIds(const QString& ids, const QString& rowOfId);
    // As SelectInBackground, or SelectInBackgroundByIds given `rowOfId`, for rows of records, each record in one row
    // at most, whose ids are in column `idColumn` of the rows, or of links, each link in a row for each of its given
    // ends; `values` are those of `sql` without `rowOfId`. A write of the program's to a file need not wait for
    // such a read to end: the reader lets go of the file for it and reads on afterwards in the file as the write left
    // it, giving the rows again from the first that the write changed (RowSet::ReplacesFrom), so that its taker ends up
    // with the rows of a fresh read.
    virtual Ref<RowPages> SelectRecordsInBackground(const QString& sql, int idColumn, const QString& rowOfId = {},
                                                    const QVariantList& values = {});
    // Whether SelectMergedRecordsInBackground reads its parts side by side.
    virtual bool MergesParts() const { return false; }
    // As SelectRecordsInBackground of `sql`, a query of rows of records in an order, read as `parts`, each a query of
    // the same columns over some of those records in the same order, with the terms of that order as their last
    // `keyColumns` columns: each part is sorted on its own, side by side, and their rows are handed on merged in that
    // order without those columns. The terms must order as the engine orders values without a collation, and rise.
    // Where the connection does not merge parts (MergesParts), or cannot at the time, `sql` is read as it is. The
    // reader gives each page what `made` makes of it on a thread of the reader's, where it reads on another thread.
    virtual Ref<RowPages> SelectMergedRecordsInBackground(const QString& sql, const QStringList& /*parts*/,
                                                          int /*keyColumns*/, int idColumn,
                                                          const QVariantList& values = {},
                                                          const sql::PageMade& /*made*/ = {})
    {
        return SelectRecordsInBackground(sql, idColumn, {}, values);
    }
    // As SelectRecordsInBackground of `sql`, whose rows are those of `gathered` where sql::kGatheredIds in it stands
    // for the ids that `parts` give, each a query over some of the records whose first column is the id and whose last
    // orders its rows by it: the parts are read side by side, on connections of their own that see the file as the
    // reader's does, and `gathered` then on the reader's. Where the connection does not merge parts (MergesParts), or
    // cannot at the time, `sql` is read as it is.
    virtual Ref<RowPages> SelectGatheredRecordsInBackground(const QString& sql, const QStringList& /*parts*/,
                                                            const QString& /*gathered*/, int idColumn,
                                                            const QVariantList& values = {})
    {
        return SelectRecordsInBackground(sql, idColumn, {}, values);
    }
    // Whether the engine would sort every row of the query before it gave the first: no index walks in its order.
    // True where the engine cannot tell. `values` are those of the query's `?`.
    virtual bool SortsEveryRow(const QString& query, const QVariantList& values = {});
    // The same for a statement that names no value and walks an index of its table where one gives its order, as a
    // list's walk along the index of its sort's column: where the plan walks one, an engine may keep that answer for
    // the session and give it again without asking, until a statement of this connection changes a table's definition
    // (CREATE, DROP, ALTER, RENAME), or the database in use, or it closes. An index that another client drops meanwhile
    // leaves the statement slower, its rows the same. A plan that sorts every row is asked each time: an index may be
    // on its way.
    virtual bool SortsEveryRowAlongItsIndexes(const QString& query) { return SortsEveryRow(query); }
    // Whether the engine sorts every row of a whole table whose order begins with a column in a collation that the
    // order names, even the column's own, where an index of that column would otherwise walk it: its plan tells
    // nothing more, and need not be asked.
    virtual bool SortsEveryRowInANamedCollation() const { return false; }
    // The distinct values of a column, in its ascending order; NULL may be among them. Where an index leads with the
    // column, an engine that would otherwise read every entry of that index reads one for each value.
    virtual Ref<RowSet> SelectDistinctValues(const QString& table, const QString& column);
    // Whether the engine gives the first rows of a query, which has a LIMIT, much sooner than the same query without
    // it would, so that the first rows of a long list come sooner from a read of their own beside the read of the rest.
    virtual bool SortsFirstRowsSooner(const QString& /*firstRows*/, const QVariantList& /*values*/ = {})
    {
        return false;
    }
    // Whether the engine ranks rows by window functions, as RANK() OVER (ORDER BY ...) and COUNT(*) OVER ().
    virtual bool RanksRows() { return false; }
    // Runs the statements in one transaction on another thread, over a connection of its own, and commits them, while
    // this one goes on: long work that the program can do without, such as an index by which a list's first rows come
    // sooner. It gives way: what this connection writes or closes stops it first, and what it has done is rolled back;
    // so does a failure, which only WorkInBackgroundFailed hears of. A read of this connection's in the background
    // reads beside it, and lets go of the file for its commit as for any commit of the program's. Its commit gives way
    // as well, where another program's lock keeps it from the file (AnotherProgramKeepsCommitsOut): it would keep every
    // new reader out for as long as it waited. False where the connection cannot, or not now. The file's triggers do
    // not fire for them.
    virtual bool ExecuteInBackground(const QStringList& /*statements*/) { return false; }
    // Whether ExecuteInBackground would refuse any statements now for what this connection itself does: a read of its
    // own in the background still reads, or its own writes are expected. A look that reads nothing of the file, for
    // work that costs the window's thread to make ready. True where the connection has no such work.
    virtual bool RefusesWorkInBackground() const { return true; }
    // Whether what ExecuteInBackground began is still running.
    virtual bool WritesInBackground() const { return false; }
    // Whether the file's triggers fire for the statements that this connection prepares from now on: off for upkeep
    // that changes no record, as the keys of an order, which the triggers would stamp as changed.
    virtual void FireTriggers(bool /*fire*/) {}
    // While writes of this connection's are expected soon, as while a record is edited, what ExecuteInBackground runs
    // begins no commit, which no write could stop and which would keep that write waiting as long as it lasts: it is
    // rolled back instead, and nothing new begins meanwhile.
    virtual void ExpectOwnWrites(bool /*expected*/) {}
    // Where what ExecuteInBackground runs is committing now, or another commit of the program's on the same file, as a
    // filing's on a connection of its own, which keeps every reader from the file until it ends, so that a statement of
    // this connection's would wait for it: what waits until that commit has ended, from any thread, or until another's
    // lock has kept it from the file for as long as the window waits for one, so that the statement is told of that
    // program at once. Else empty.
    virtual std::function<void()> OwnCommitUnderway() const { return {}; }
    // An ORDER BY term as the engine orders it by a scan and a sort, for a query that reads every row, where walking an
    // index would take it longer.
    virtual QString ScannedOrderTerm(const QString& term) const { return term; }
    // The collation that orders text as the user's language does (text::LanguageOrder), for COLLATE in this
    // connection's SQL; empty when it has none.
    virtual QString LanguageCollation() const { return {}; }
    // The function of one value that gives the bytes whose plain order is that collation's (text::LanguageOrder::key),
    // an empty blob for NULL; empty when the connection has none.
    virtual QString LanguageKeyFunction() const { return {}; }
    // Whether this connection's SQL has what orders rows as a list's own sort does: the functions list_text(value),
    // the text that a cell shows for a stored value (NULL as an empty text), list_truth(value), a stored value's
    // truth (DatabaseColumn), list_format(value, pattern), its text as an amount formatted by the pattern
    // (number::format), list_number(value), the number that a list reads in the cell that shows the value's text
    // (number::parseStrict), else a blob of the text's UTF-16 units, high byte first, which comes after every number,
    // and list_number(value, pattern), the same for the cell of an amount; and the collation given here, in which
    // texts compare case-folded, by their UTF-16 units (text::key); empty when it has none.
    virtual QString ListCollation() const { return {}; }
    // The function of one value that gives the bytes whose plain order is that collation's, as LanguageKeyFunction
    // does for the language's; empty when the connection has none.
    virtual QString ListKeyFunction() const { return {}; }
    // The function like_any(pattern, value...), which gives what `value LIKE pattern OR ...` gives for its values, in
    // one call; empty when the connection has none.
    virtual QString LikeAnyFunction() const { return {}; }
    virtual Ref<PreparedSQLStatement> Prepare(const QString& sql) = 0;

    // `table` may name an attached database, as in "db2.scripts".
    void AddRow(const QString& table, const DatabaseRow& row);
    virtual qint64 LastRowID() = 0;
    // The rows that the last INSERT, UPDATE or DELETE changed, not counting what its triggers did.
    virtual qint64 ChangedRowCount() = 0;
    // A mark of what the database holds, which differs once anything has been written to it since it was taken, by
    // this connection or by any other, committed or not. Empty where the engine cannot tell, as a server's, and inside
    // a transaction of this connection, whose end changes what the file holds without a write.
    virtual std::optional<std::pair<qint64, qint64>> WrittenMark() { return std::nullopt; }
    // As WrittenMark, but within a SchemaReadOnce on the window's thread the mark that the step last read, as long as
    // this connection has written nothing since: a step that asks several checks whether the file changed reads its
    // data version once, and a commit of another connection meanwhile is taken as one made after the step. A check
    // that must see what was committed during the step's own read asks WrittenMark.
    virtual std::optional<std::pair<qint64, qint64>> WrittenMarkOfTheStep() { return WrittenMark(); }
    // A mark of the schema that this connection reads, its tables, indexes and triggers as the catalogue lists them:
    // equal marks of the same connection tell the same schema, whoever changed it. Read anew at each asking, except
    // within a SchemaReadOnce, which reads it once for its whole step. Empty where the engine cannot tell, as a
    // server's, and inside a transaction of this connection, whose rollback brings back an earlier schema.
    struct SchemaMark {
        int connection = 0;
        qint64 version = 0;
        bool operator==(const SchemaMark&) const = default;
    };
    virtual std::optional<SchemaMark> CatalogueMark() { return std::nullopt; }

    // Column "TableName".
    virtual Ref<RowSet> Tables() = 0;
    // Columns "ColumnName", "FieldType" (the declared type), "IsPrimary", "NotNull" and "Length" (the n of a type such
    // as VARCHAR(n), else 0). No rows for a missing table.
    virtual Ref<RowSet> TableColumns(const QString& table) = 0;
    // Column "IndexName".
    virtual Ref<RowSet> TableIndexes(const QString& table) = 0;

    // Prefer the Transaction guard. While a guard is open it alone decides, so that a helper which commits its own work
    // can be one step of a larger change: Begin and Commit then do nothing, and Rollback makes the guard's commit fail.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    virtual bool InTransaction() const = 0;

protected:
    // Runs one statement. With a visitor, the rows go to it one by one and the result is empty.
    virtual Ref<RowSet> run(const QString& sql, const QVariantList& values, const RowVisitor& visit) = 0;
    // Starts a transaction that is going to write.
    virtual QString beginWritingStatement() const { return "BEGIN"; }

    // To be called before each statement of a caller that does not go through the functions above.
    void admit(const QString& sql);
    // Whether a Transaction guard of this connection is open.
    bool guarded() const { return m_openGuards > 0; }
    // How many statements that change a table's definition, or the database in use, this connection has admitted.
    qint64 definitionChanges() const { return m_definitionChanges; }

private:
    friend class Transaction;

    int m_openGuards = 0;
    qint64 m_definitionChanges = 0;
    bool m_rollbackRequested = false;
};

namespace sql {

// Where the connection TakesIdLists: that `column` holds one of the ids of the value `position` (1 for the first ?),
// which idListValue makes.
QString inIdList(const QString& column, int position = 1);
// The same for ids in any order: the engine's reader puts them in ascending order first, in which it gathers them into
// its set many times sooner than in the order of a list, scattered over the table (4 s against 0.3 s at a million).
QString inIdListInAnyOrder(const QString& column, int position = 1);
// The same test, made of each row the engine reads, without a set of the ids: a statement can then walk an index in
// its order and give the first rows of a LIMIT at once, where the set would take every id first; but the engine can
// no longer look the records up by their ids, and reads every row that it walks.
QString rowInIdList(const QString& column, int position = 1);
QByteArray idListValue(const std::vector<qint64>& ids);

} // namespace sql
