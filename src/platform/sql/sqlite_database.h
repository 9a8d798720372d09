// A connection to an SQLite file, plain or encrypted, or to a database in memory.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/sql/database.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sql {
class BackgroundRead;
class BackgroundWrite;
class Connection;
class OwnWriteUnderWay;
class ReadersKeptOut;
class Statement;
} // namespace sql

class SQLiteDatabase : public Database {
public:
    static constexpr int kGeneralError = 1;
    static constexpr int kBusy = 5;
    static constexpr int kReadOnly = 8;
    static constexpr int kCorrupt = 11;
    static constexpr int kCannotOpen = 14;
    static constexpr int kConstraint = 19;
    // From Connect: the file is encrypted and the key is wrong or missing, or it is plain and a key was given.
    static constexpr int kWrongKey = 21;
    static constexpr int kNotADatabase = 26;

    SQLiteDatabase();
    ~SQLiteDatabase() override;

    // Nil for a database in memory.
    FolderItem DatabaseFile;
    // Empty for a plain file. Read when connecting; Encrypt and Decrypt keep it up to date.
    QString EncryptionKey;
    // How long a statement waits for another connection's lock before it fails with kBusy. Read when connecting.
    int BusyTimeoutMs = 10'000;
    // Whether Connect opens a file in a folder that may not be written for reading alone (MayOnlyBeRead): the engine
    // would open it for writing, and fail each write for want of the journal that it makes beside the file.
    bool ReadsOnlyInAFolderThatMayNotBeWritten = false;
    // The window's thread waits no longer than this, unless the lock is that of the program's own writer in the
    // background, which commits soon: the window stands still while it waits, and another program may keep its lock
    // for as long as it likes. The statement fails with kBusy instead, whose message asks the user to try again.
    int WindowBusyTimeoutMs = 1'000;
    // Once another's lock has outlasted that wait, the window's thread waits no longer than this for it, until a
    // statement of this connection's has got through: a lock kept for so long is seldom let go within the next second,
    // and each click would otherwise hold the window for all of that second before its message.
    int WindowBusyTimeoutMsWhileLockKept = 100;
    // Called on the waiting thread as a statement of this connection's, or its look for another program, begins to
    // wait for another connection's lock: that is how a test keeps its own lock until a change is seen waiting for it,
    // however late the change comes.
    std::function<void()> KeptOutByAnothersLock;

    // Asks for the file's write lock and then for the file to itself, and lets go of each at once, waiting for
    // another's lock as long as a statement of the window's would: another program's short write or read is waited
    // for, and one that outlasts the wait is told at once. The program's own writer in the background does not count:
    // it is stopped first, as a write of this connection's stops it; nor do its own readers, which let go of the file
    // as for a write.
    KeptOutBy AnotherProgramKeepsWritesOut() override;
    bool AnotherProgramKeepsCommitsOut() const override;
    // Runs `work` with each statement of this connection's asking once for another connection's lock, and failing with
    // kBusy where that is held, rather than waiting for it as the window may: for work that is worth nothing once
    // another connection writes, as what the close keeps of the file while a filing of the program's, on a connection
    // of its own, holds the file. The program's own writer in the background is stopped by a write as ever. Throws
    // what `work` throws.
    void WithoutWaitingForLocks(const std::function<void()>& work);

    // Opens an existing file and reads its schema, so that a bad file or key fails here. Creates and changes nothing.
    void Connect() override;
    // As Connect, but a missing file is created first.
    void CreateDatabase();
    void Close() override;
    bool IsConnected() const override;
    // The engine opens a file that it may not write for reading alone.
    bool MayOnlyBeRead() const override;
    // The engine's connection may go from thread to thread, used by one at a time.
    bool UsableFromAnyThread() const override { return true; }

    // Runs statements separated by semicolons, up to the first that fails. Not for text that holds outside values.
    void ExecuteScript(const QString& statements);
    Ref<PreparedSQLStatement> Prepare(const QString& sql) override;
    // A database in memory reads here, since another connection would not see it.
    Ref<RowPages> SelectInBackground(const QString& sql, const QVariantList& values = {}) override;
    bool ReadsInBackground() const override { return DatabaseFile && IsConnected(); }
    // The engine's temporary files are not encrypted, so an encrypted file's sorts stay in memory.
    bool SortsInMemory() const override;
    Ref<RowPages> SelectInBackgroundByIds(const QString& ids, const QString& rowOfId) override;
    Ref<RowPages> SelectRecordsInBackground(const QString& sql, int idColumn, const QString& rowOfId = {},
                                            const QVariantList& values = {}) override;
    Ref<RowPages> SelectMergedRecordsInBackground(const QString& sql, const QStringList& parts, int keyColumns,
                                                  int idColumn, const QVariantList& values = {},
                                                  const sql::PageMade& made = {}) override;
    Ref<RowPages> SelectGatheredRecordsInBackground(const QString& sql, const QStringList& parts,
                                                    const QString& gathered, int idColumn,
                                                    const QVariantList& values = {}) override;
    bool MergesParts() const override { return ReadsInBackground() && !SortsInMemory(); }
    // Arranged on the reader's thread, where the rows are read.
    Ref<RowPages> SelectArrangedInBackground(const QString& sql, std::shared_ptr<RowArrangement> arrangement,
                                             const QVariantList& values = {}) override;
    bool TakesIdLists() const override { return true; }
    bool SortsEveryRow(const QString& query, const QVariantList& values = {}) override;
    Ref<RowSet> SelectDistinctValues(const QString& table, const QString& column) override;
    bool ExecuteInBackground(const QStringList& statements) override;
    bool RefusesWorkInBackground() const override;
    bool WritesInBackground() const override;
    void FireTriggers(bool fire) override;
    void ExpectOwnWrites(bool expected) override { *m_ownWritesExpected = expected; }
    std::function<void()> OwnCommitUnderway() const override;
    // Waits until what ExecuteInBackground runs has ended; answers whether all of it was committed.
    bool AwaitBackgroundWrites();
    // Where the plan sorts, the engine keeps only the first rows of a LIMIT in a small tree while it scans, in a
    // fraction of the time that a sort of every row takes; where an index walks in the order, a read of all rows gives
    // the first as soon.
    bool SortsFirstRowsSooner(const QString& firstRows, const QVariantList& values = {}) override
    {
        return SortsEveryRow(firstRows, values);
    }
    // The engine of encrypted files has none.
    bool RanksRows() override;
    // A unary plus keeps the engine from walking an index in the term's order.
    QString ScannedOrderTerm(const QString& term) const override { return "+" + term; }
    QString LanguageCollation() const override;
    QString LanguageKeyFunction() const override;
    QString ListCollation() const override;
    QString ListKeyFunction() const override;
    QString LikeAnyFunction() const override;
    qint64 LastRowID() override;
    qint64 ChangedRowCount() override;
    // The rows that this connection has written since it was opened: the same count twice means no write between.
    qint64 TotalChangedRowCount() const;
    // A mark of what this connection itself has done to its databases: it differs once the connection has written a
    // row, changed a schema, attached or detached a database or been connected anew since it was taken. What other
    // connections write leaves it as it was, so only of a database in memory, which no other connection reaches, does
    // it tell that a read answers as it did. Throws where the database is not connected.
    struct OwnChanges {
        int connection = 0;
        qint64 rows = 0;
        qint64 schemas = 0;
        bool operator==(const OwnChanges&) const = default;
    };
    OwnChanges OwnChangeMark() const;
    // The file's data version, which changes at each commit of another connection, and this one's changed rows.
    std::optional<std::pair<qint64, qint64>> WrittenMark() override;
    std::optional<std::pair<qint64, qint64>> WrittenMarkOfTheStep() override;
    // The change counter in the file's header, which each commit that changes the file raises by one, whichever
    // connection or program made it, as the last commit left it on the disk; read through the engine's own handle, in
    // a microsecond or so, also while this or another connection holds a lock. None where it tells nothing: a file
    // whose journal is a write-ahead log counts its commits there, and an encrypted file's header is not plain; nor
    // for a database in memory or not connected.
    std::optional<qint64> FileChangeCounter() const;
    // What tells the commits to the file apart as they come, each raising it by one (sql::Connection::commitCount):
    // the header's change counter, or with a write-ahead log the count of its index, which lasts only while a
    // connection has the file open and is not kept. None where neither tells, nor for a database in memory.
    std::optional<qint64> CommitCount() const;
    // A file whose journal is a write-ahead log tells no commit in its header, and the count of its log's index lasts
    // only while the file is open: what tells a login that nobody wrote to the file since the program left it is the
    // time of its last change, whose nanoseconds the program chose as it left (LeaveAt), beside a log that holds
    // nothing. Those nanoseconds, where the journal is a write-ahead log, no log or an empty one lies beside the file,
    // and the file's status changed within kRestingStatusWithin of that time, as where the program set it; none
    // otherwise, as for a rollback journal, an encrypted file, a database in memory, or a file whose time was set back
    // since, as to that of a copy, or that was copied with its time kept.
    std::optional<qint64> RestingTime() const;
    // Setting a file's time of its last change moves that of its last change of status to the system's time: the two
    // lie at most this far apart where the program set the one, and further where anyone set it later.
    static constexpr std::chrono::seconds kRestingStatusWithin{2};
    // Copies the write-ahead log into the file and empties it, without waiting for another connection's locks, and
    // then gives the file a time of its last change within the last second whose nanoseconds are `mark` (1 to
    // 999,999,999), where no commit came since the one that took the count of commits (CommitCount) to `commits`: any
    // later copy of a log into the file, and any other write, is stamped with the system's time. False where the log
    // could not be emptied, the time not set, or another commit came, and the file then keeps a time of the system's.
    // Not inside a transaction.
    bool LeaveAt(qint64 mark, qint64 commits);
    // The program's own connection to the file of its session, as its filings' and its writer's behind the window,
    // whose commits are counted, under the file's write lock as each begins; set before the connection is made.
    bool CountsOwnCommits = false;
    // Whether a commit of one of the program's own connections to the file (CountsOwnCommits), this one's or another's,
    // raised its count (CommitCount) from `counter`.
    bool OwnCommitRaisedCounterFrom(qint64 counter) const;
    // Lets go of the counted commits of the file from below `below` and from `from` on.
    void ForgetOwnCommits(qint64 below, qint64 from) const;
    // The file's schema version, which every change of the schema raises, on any connection, and which a rollback
    // only brings back to one that nothing else was seen at.
    std::optional<SchemaMark> CatalogueMark() override;
    bool InTransaction() const override;

    // A table may be named with its attached database, as in "db2.scripts".
    Ref<RowSet> Tables() override;
    Ref<RowSet> TableColumns(const QString& table) override;
    Ref<RowSet> TableIndexes(const QString& table) override;
    // TableColumns' rows from those of PRAGMA table_info, and TableIndexes' from PRAGMA index_list; also for servers
    // that speak SQLite's SQL.
    static Ref<RowSet> columnsOf(RowSet& tableInfo);
    static Ref<RowSet> indexesOf(RowSet& indexList);

    // Makes the tables of an existing file reachable as `name.table`; not inside a transaction. Throws as Connect does.
    // To attach an encrypted file to a plain one the connection is opened anew, which drops temporary tables, pragmas
    // and prepared statements; a database in memory attaches plain files only.
    void AttachDatabase(const FolderItem& file, const QString& name, const QString& key = {});
    void DetachDatabase(const QString& name);

    // Rewrites the open file under a new key and connects again; not inside a transaction. The new file replaces the
    // old one in a single step, once it is complete, so a failure or a crash leaves the old one.
    void Encrypt(const QString& key);
    void Decrypt();

    // Writes the last committed state to `target`, under the same key. An existing file is replaced only on success.
    void SaveSnapshot(const FolderItem& target);

    // Whether a file can be a database at all, before anything is done with it: an empty file, or one that is not a
    // whole number of pages long, is not. An encrypted file looks like any other, so the rest still needs a Connect.
    static bool MayBeDatabase(const FolderItem& file);
    // Whether the file is a database under no key: it begins with the plain engine's header, which an encrypted file,
    // whose first bytes are its random salt, does not.
    static bool IsPlainFile(const FolderItem& file);

protected:
    Ref<RowSet> run(const QString& sql, const QVariantList& values, const RowVisitor& visit) override;
    QString beginWritingStatement() const override;

private:
    class Prepared;

    sql::Connection& connection() const;
    Ref<RowPages> readInBackground(const QString& sql, const QVariantList& values, const QString& rowOfId,
                                   std::shared_ptr<RowArrangement> arrangement = nullptr, int idColumn = -1,
                                   const QStringList& parts = {}, int keyColumns = 0, const sql::PageMade& made = {},
                                   const QString& gathered = {});
    QString path() const;
    // Whether the plan of the query reads every row of a table, or of an index of one.
    bool scansATable(const QString& query, const QVariantList& values);
    // The details of the steps of the query's plan, kept while the schema stays as it was.
    QStringList planOf(const QString& query, const QVariantList& values);
    // A commit that has written, or a write outside a transaction, cannot replace the file while another connection
    // reads it. The program's own reads in the background are bound to end, so it waits for them rather than letting
    // the engine's busy timeout fail the write, and keeps new ones out while the statement runs.
    std::optional<sql::ReadersKeptOut> letBackgroundReadsEndBefore(const sql::Statement& statement, const QString& sql);
    std::optional<sql::ReadersKeptOut> letBackgroundReadsEnd();
    Ref<RowSet> runStatement(sql::Statement& statement, const QString& sql, const QVariantList& values,
                             const RowVisitor& visit);
    // The step, and once more where it failed and MendsFailure mended that.
    template <class Step>
    auto mendingOnce(const Step& step) -> decltype(step());
    bool m_mending = false;
    void stopBackgroundWrites();
    void noteTransactionsWrite();
    void noteTransactionsEnd();
    // The engine's busy handler of the window's connection.
    static int waitForLock(void* database, int attempts);
    int lockWaitLimitMs() const;
    bool awaitsOwnCommit() const;
    int waitForOwnCommit();
    // Begins a transaction with `begin` and rolls it back; false if another's lock kept it from beginning.
    bool getsLockFor(const char* begin);
    std::shared_ptr<sql::Connection> waitingAsTheWindowMay(std::shared_ptr<sql::Connection> connection);
    // The readers of the open file may keep their connections for the next (sql::fileReads::KeptConnections), until
    // Close.
    void keepReadersConnections();
    void requireNoTransaction(const QString& action) const;
    Ref<RowSet> tablePragma(const QString& pragma, const QString& table);

    std::shared_ptr<sql::Connection> m_connection;
    struct KeptPlan {
        QString query;
        QVariantList values;
        qint64 schemaVersion = 0;
        QStringList steps;
    };
    static constexpr size_t kKeptPlans = 16;
    std::vector<KeptPlan> m_plans; // the oldest first
    std::weak_ptr<sql::Connection> m_plansAskedOn;
    // The schema version as the last SchemaReadOnce read it, and the connection's own changes of the schema then.
    struct SchemaRead {
        quint64 look = 0;
        int connection = 0;
        qint64 ownChanges = 0;
        qint64 version = 0;
    };
    SchemaRead m_schemaRead;
    // The written mark as the last SchemaReadOnce of the window's thread read it.
    struct WrittenRead {
        quint64 look = 0;
        int connection = 0;
        std::pair<qint64, qint64> mark;
    };
    WrittenRead m_writtenRead;
    qint64 schemaVersion();
    QString m_readersKeptFor; // the file, while its readers may keep their connections
    std::vector<std::weak_ptr<sql::BackgroundRead>> m_backgroundReads;
    std::vector<std::unique_ptr<sql::BackgroundWrite>> m_backgroundWrites;
    std::shared_ptr<std::atomic<bool>> m_ownWritesExpected = std::make_shared<std::atomic<bool>>(false);
    bool m_wroteInTransaction = false;
    // The lock policy: how long a statement waits for another's lock, which waitForLock (the engine's busy handler)
    // and waitForOwnCommit apply. Its states and their moves, all here:
    //
    // For the window's thread, over its statements (a thread that the window lends the connection to, or any statement
    // while the program's own writer in the background runs, always waits BusyTimeoutMs, and moves nothing here):
    //   free       m_lockKeptFromWindow false: a statement waits up to WindowBusyTimeoutMs.
    //   kept       m_lockKeptFromWindow true: a statement waits up to WindowBusyTimeoutMsWhileLockKept.
    //   refused    less than a second since m_lockRefusedToWindow, in either of those: a statement's first wait gives
    //              up at once, so that the statements of one click do not each hold the window in turn.
    //   free or kept -> kept and refused: a wait of the window's runs out (m_lockRefusedToWindow = now).
    //   refused -> no longer: a second passes.
    //   kept -> free: a statement gets through (runStatement), or the look for another program finds the file free.
    //
    // For one statement, from its first wait (m_lockWaitBegan, set at the first attempt counted, and again after the
    // program's own commit that kept it out has ended) until its limit passes:
    //   m_triesLockOnce: the look for another program, and work run WithoutWaitingForLocks, ask once and never wait.
    //   readers to keep out, m_readersOutAtLock and no m_readersOutForLock (a statement within a transaction that keeps
    //     no reader out, or the look for another program's read): the first wait lets the program's readers end and
    //     keeps them out (m_readersOutForLock), and the wait for another's lock begins with the next attempt
    //     (m_attemptsBeforeReadersOut, which later attempts are counted from).
    //   readers kept out: each wait tells them that the statement is kept from the file.
    //   the statement's end, or the look's: both go back to none.
    std::chrono::steady_clock::time_point m_lockWaitBegan;
    std::chrono::steady_clock::time_point m_lockRefusedToWindow;
    bool m_lockKeptFromWindow = false;
    bool m_readersOutAtLock = false;
    std::unique_ptr<sql::ReadersKeptOut> m_readersOutForLock;
    int m_attemptsBeforeReadersOut = 0;
    bool m_triesLockOnce = false;
    // While a statement that only reads runs outside a transaction: only a commit can keep it from the file.
    bool m_readsAlone = false;
    // While a statement that needs the file to itself runs, as a commit: what others learn of it.
    sql::ReadersKeptOut* m_statementsWrite = nullptr;
    // While a transaction that has written is open.
    std::unique_ptr<sql::OwnWriteUnderWay> m_ownWrite;
};
