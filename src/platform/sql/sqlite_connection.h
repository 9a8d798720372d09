// Owners of an SQLite handle and of a statement, on either engine. For use inside this folder only.
#pragma once

#include "platform/sql/database.h"
#include "platform/sql/sqlite_engine.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace sql {

class Statement;

class Connection {
public:
    struct Options {
        QString path; // Empty for memory.
        QString key;
        int busyTimeoutMs = 0;
        bool create = false;
        bool forceCipherEngine = false; // For a plain file that has to meet an encrypted one.
        // The engine's temporary files are closed on another thread (sqlite_temp_files.h), for a reader that sorts
        // and lets go of the file for a write.
        bool closesTempFilesAside = false;
        // The first read of the file, which tells a wrong key or a file that is no database, is left to readFirst(),
        // so that a connection that a lock keeps from the file can wait and read again rather than be opened anew.
        bool readsFirstLater = false;
        // Its commits to the file are the program's own, and are counted (ownCommitFrom).
        bool countsCommits = false;
        // For reading alone, as the engine opens by itself a file that it may not write.
        bool readOnly = false;
    };

    explicit Connection(const Options& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Engine& engine() const { return m_engine; }
    sqlite3* handle() const { return m_handle.get(); }
    bool encrypts() const { return m_engine.key != nullptr; }
    // The engine opened the main database for reading alone, as it does a file that it may not write.
    bool readOnly() const { return m_engine.db_readonly(handle(), "main") == 1; }
    // The first bytes of the main database's file as they lie on the disk, or empty where it is shorter (a new file is
    // empty until the first write) or is no file.
    QByteArray firstBytes(int size) const;
    // What tells the commits to the file apart as they come, each raising it by one: the change counter of the file's
    // header where its journal is a rollback journal, the count of changes of the index of its write-ahead log where
    // it is one and the connection has read it. None where neither tells, as for an encrypted file.
    std::optional<qint64> commitCount() const;

    Ref<RowSet> run(const QString& sql, const QVariantList& values = {});
    void runScript(const QString& statements);
    void attach(const QString& path, const QString& name, const QString& key);
    void copyTo(Connection& target);
    // The first read of a connection opened with `readsFirstLater`, which may be tried again after a lock failed it.
    void readFirst();

    // Throws the connection's last error unless `code` is SQLITE_OK. A failure that lies in the file names it.
    void check(int code) const;
    // After each step, reset or script: a commit that began in it (commitBegins) is counted as the program's own
    // where it ended well, and no longer where it failed (ownCommitFrom).
    void settleCommit(int result);
    // Lets go of the pages in the connection's cache that no statement holds, also while one runs.
    void releaseCache();

    // Lets go of every statement kept prepared for the next run of the same text (KeptStatement), as after a change of
    // the schema.
    void dropKeptStatements();
    // Which connection of this process it is, the first 1: a handle's address may be taken again by a later one.
    int serial() const { return m_serial; }
    // How many times this connection may have changed a schema of its databases, or which databases it reaches:
    // each statement that does and each attach counts.
    qint64 schemaChanges() const { return m_schemaChanges; }

    // The page key last derived is kept for the readers that open while a database is open; a database that closes
    // wipes it with its passphrase, so neither stays in memory after a Decrypt or once the file is closed.
    static void forgetDerivedKey();
    static bool keepsDerivedKey();
    // How many connections this process has opened so far, for the tests.
    static int openedSoFar();

private:
    // A page key derived from the passphrase while the engine's library loads; the iterations are those that the
    // engine is then most likely to use.
    struct KeyAhead {
        QByteArray salt;
        int iterations = 0;
        QByteArray keyText;
        ~KeyAhead();
    };
    static std::future<KeyAhead> deriveKeyAhead(const Options& options);

    void applyKey(const QString& passphrase);

    friend class KeptStatement;
    struct Kept {
        QString sql;
        std::unique_ptr<Statement> statement;
    };

    std::future<KeyAhead> m_keyAhead; // before the engine, which it is begun before
    const Engine& m_engine;
    int m_serial = 0;
    qint64 m_schemaChanges = 0;
    std::unique_ptr<sqlite3, decltype(Engine::close_v2)> m_handle;
    QString m_path; // The file that a failure concerns, empty for memory.
    QString m_file; // The file that the connection opened, empty for memory.
    // The count (commitCount) from which the commit under way raises it, as its hook counted it, and whether it is
    // that of a write-ahead log.
    std::optional<qint64> m_countedFrom;
    bool m_countedInLog = false;
    static int commitBegins(void* connection);
    static int walCommitted(void* connection, sqlite3* handle, const char* database, int frames);
    // The least recently used first. After the handle, so that they are finalized before it closes: the engine would
    // keep the file open for as long as a statement of the handle lives.
    std::vector<Kept> m_kept;
};

// Must not outlive its connection.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);

    Ref<RowSet> run(const QVariantList& values, const Database::RowVisitor& visit = {});
    // True when running it may change the file (BEGIN and COMMIT do not, the statements between them may).
    bool writes() const;
    // Whether the run so far has sorted what a scan of a table gave: the engine holds those rows in its sort, and reads
    // the pages of the table no more.
    bool sortedAScan() const;
    // Hands the rows over in pages that grow from a few rows to thousands, so that the first comes early and later
    // ones cost little to hand over. Stops when `take` answers false.
    void runInPages(const QVariantList& values, const std::function<bool(Ref<RowSet> page)>& take);
    // As runInPages, with the rows of a run for each of `ids` in turn, each bound as the statement's one value.
    void runInPagesForEach(const std::vector<qint64>& ids, const std::function<bool(Ref<RowSet> page)>& take);
    // The first column of every row, as whole numbers.
    std::vector<qint64> integers(const QVariantList& values);
    // Lets go of the values that the last run bound, whose bytes may be its caller's.
    void clearBindings();

    // How many statements this process has prepared so far, for the tests.
    static int preparedSoFar();

private:
    using Handle = std::unique_ptr<sqlite3_stmt, decltype(Engine::finalize)>;

    void refuseSecondStatement(const char* rest) const;
    void bind(const QVariantList& values);
    int bindOne(int position, const QVariant& value);
    bool step();
    void reset();
    // Hands over the rows that `nextRow` steps to, in pages of runInPages.
    void handInPages(const std::function<bool()>& nextRow, const std::function<bool(Ref<RowSet> page)>& take);
    QStringList columnNames() const;
    std::vector<ColumnSource> columnSources() const;
    void appendCurrentRow(RowSet& rows) const;

    Connection& m_connection;
    const Engine& m_engine;
    Handle m_handle; // Null for text without a statement.
    bool m_changesSchema = false;
};

// While one lives, the text of each statement that this process prepares, on whichever thread: those of the readers
// and of the parts of their reads among them, which no connection of the program's is asked for. A statement kept for
// its next run (KeptStatement) is prepared only once. For the tests; one lives at a time.
class StatementsPrepared {
public:
    StatementsPrepared();
    ~StatementsPrepared();
    StatementsPrepared(const StatementsPrepared&) = delete;
    StatementsPrepared& operator=(const StatementsPrepared&) = delete;

    // In the order in which they were prepared.
    QStringList texts() const;

private:
    friend class Statement;
    static void note(const QString& sql);
};

// A statement of `sql` on the connection, prepared by an earlier run of the same text where the connection kept one,
// and kept for the next run once this ends: the short reads of the layout and the settings that a window asks again
// and again took longer to prepare than to run. Their answers are read anew each run. Only a SELECT is kept, since
// preparing some other statements already does part of their work (pragmas); a run that failed keeps nothing, nor
// does a statement that is running still, which a run within its run gets a new one beside. The engine prepares a
// kept statement again by itself once the schema has changed, on this connection or another. At most kMostKept are
// kept, the least recently used let go of first. Must not outlive its connection.
class KeptStatement {
public:
    static constexpr int kMostKept = 48;

    KeptStatement(Connection& connection, const QString& sql);
    ~KeptStatement();
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;

    Statement& operator*() const { return *m_statement; }
    Statement* operator->() const { return m_statement.get(); }

private:
    Connection& m_connection;
    QString m_sql;
    std::unique_ptr<Statement> m_statement;
    int m_exceptionsBefore; // Those under way at the start, so that the end tells a failure from an unwinding caller.
};

// Rows read on a thread of their own.
class BackgroundRead : public RowPages {
public:
    // Waits until the thread has read every row and let go of the file, without taking the pages.
    virtual void waitUntilRead() const = 0;
    // Whether the thread has read every row and let go of the file.
    virtual bool hasRead() const = 0;
};

// Runs the query on a thread of its own, over a connection of its own opened with `file` and set up by `settings`.
// Given `rowOfId`, `sql` is a query of ids: the thread reads them all first, and then hands over the rows that
// `rowOfId` gives for each id in turn, which it takes as its one value; those of a long read are read in parts, some by
// threads beside it with connections of their own.
// With an `arrangement`, the thread reads every row of `sql` and then hands them over in its order.
// Given `idColumn`, the column of each row's record id, which no two rows share, the thread gives way to a write of the
// program's to the file (ReadersKeptOut) instead of reading to its end first: it lets go of the file at once and, once
// the write is done, reads the query again. It passes over the rows that it has handed over and the file still holds
// in their places, and from the first that the write changed, removed or put another before on, it hands its rows
// over again, in the places of those (RowSet::ReplacesFrom); where the read ends before the rows handed over do, the
// rest are gone. Its taker thus ends up with the rows of a fresh read of the file as the write left it. While a taker
// waits for its rows, it does not give way. Any other reader gives way in
// the same way while it has handed over no row, which a count or a check does until its answer, and then reads its
// query again from the start; once it has handed over a row it reads to its end first.
// The reader counts among the file's readers once this returns, though its thread may not have opened its connection
// yet: a write of the program's made after the call waits for it as for any other. One that a transaction of the
// program's keeps from the file (OwnWriteUnderWay) waits for its end, at its first view too; but where a taker waits
// for its rows all the while, it fails after the busy timeout, saying so, since the transaction may end only after
// that wait.
std::shared_ptr<BackgroundRead> readInBackground(const Connection::Options& file, const QString& settings,
                                                 const QString& sql, const QVariantList& values,
                                                 const QString& rowOfId = {},
                                                 std::shared_ptr<RowArrangement> arrangement = nullptr,
                                                 int idColumn = -1);
// As readInBackground of `sql`, whose rows are read as those of `parts` merged in their common order by their last
// `keyColumns` columns, which are left out (fileReads::MergedReader): each part on a connection of its own beside the
// reader's, which holds its view of the file meanwhile. Where a part cannot take its view at once, or the file's
// journal is a write-ahead log, the reader reads `sql` itself. Each page is given what `made` makes of it, on the
// reader's thread, before the taker can have it.
std::shared_ptr<BackgroundRead> readMergedInBackground(const Connection::Options& file, const QString& settings,
                                                       const QString& sql, const QStringList& parts, int keyColumns,
                                                       const QVariantList& values, int idColumn,
                                                       const PageMade& made = {});
// As readInBackground of `sql`, whose rows are those of `gathered` where kGatheredIds in it stands for the ids that
// `parts` give (Database::SelectGatheredRecordsInBackground): the parts are read side by side as a merged read's are,
// by their last column, and `gathered` on the reader's connection, which holds its view of the file meanwhile. Where
// a part cannot take its view at once, or the file's journal is a write-ahead log, the reader reads `sql` itself.
std::shared_ptr<BackgroundRead> readGatheredInBackground(const Connection::Options& file, const QString& settings,
                                                         const QString& sql, const QStringList& parts,
                                                         const QString& gathered, const QVariantList& values,
                                                         int idColumn);
// While one lasts, a reader's first statement waits, once the reader has looked whether a write asks it to give way,
// until one does: the engine does not see an interruption that comes then, and the statement runs as one that the
// write has asked to give way. The readers still held when the last one ends read on. A taker that waits for such a
// reader's rows meanwhile waits until then. For tests.
class ReaderHeldBeforeItsStatement {
public:
    ReaderHeldBeforeItsStatement();
    ~ReaderHeldBeforeItsStatement();
    ReaderHeldBeforeItsStatement(const ReaderHeldBeforeItsStatement&) = delete;
    ReaderHeldBeforeItsStatement& operator=(const ReaderHeldBeforeItsStatement&) = delete;
    // Until a reader waits there.
    void awaitReader() const;
};

// While one lasts, a reader that gives way to writes all along (a read of records) waits once it has handed on
// `rows` rows or more, until a write asks it to give way, it is stopped, or its taker waits for its end: a write made
// while the taker has fewer rows finds it part-way through its statement, however fast the machine reads and however
// slow the taker. For tests.
class ReaderHeldPartWay {
public:
    explicit ReaderHeldPartWay(qint64 rows);
    ~ReaderHeldPartWay();
    ReaderHeldPartWay(const ReaderHeldPartWay&) = delete;
    ReaderHeldPartWay& operator=(const ReaderHeldPartWay&) = delete;
};

// Statements run in one transaction, and committed, on a thread of their own over a connection of its own opened with
// `file` and set up by `settings`: long work that writes, such as building an index. Dropping it stops it, and rolls
// back what it has done; a wait for another connection's lock ends then too. While `holdsCommit` is set it begins no
// commit, and rolls back instead. Its commit gives up at once where another program's lock keeps it from the file
// (anotherProgramLocks), and waits for a lock of this process's own as long as the busy timeout.
class BackgroundWrite {
public:
    virtual ~BackgroundWrite() = default;
    virtual bool finished() const = 0;
    // Until it has committed or failed; answers whether it committed.
    virtual bool wait() = 0;
    // While it commits: what waits until it has ended, from any thread, also once this is gone. Else empty.
    virtual std::function<void()> commitEnd() const = 0;
};
// `failed` is told, on the writing thread, of a failure other than a stop, a held commit or a lock given way to.
std::unique_ptr<BackgroundWrite> writeInBackground(const Connection::Options& file, const QString& settings,
                                                   const QStringList& statements,
                                                   std::shared_ptr<const std::atomic<bool>> holdsCommit = {},
                                                   std::function<void(const DatabaseException&)> failed = {});

class OwnCommit;

// The bytes of a file's header.
constexpr int kFileHeaderSize = 100;
// The change counter in a file's header, which each commit that changes the file raises by one, or none where it tells
// nothing: a file whose journal is a write-ahead log counts its commits there, and an encrypted file's header is not
// plain.
std::optional<qint64> changeCounterIn(const QByteArray& header);
// Whether the file of that header has a write-ahead log for its journal.
bool writeAheadLogIn(const QByteArray& header);
// Whether a commit of a connection of this process that counts its commits (Options::countsCommits) raised the count
// of the file of `path` (Connection::commitCount) from `counter`: each commit that changed the file is counted as it
// begins, under the file's write lock, and let go where it fails. One that has begun and not yet ended is waited for.
bool ownCommitFrom(const QString& path, qint64 counter);
// Lets go of the counted commits of the file from below `below` and from `from` on.
void forgetOwnCommits(const QString& path, qint64 below, qint64 from);

// While it lasts, no reader of the program's begins on the file of `path`, on any connection. It is made once every
// reader that reads that file has let go of it: one that gives way (see readInBackground) at once, every other once it
// has read to its end, without waiting for its pages to be taken. A commit of any connection of the program's, which
// waits for every reader of the file, thus needs no thread to take pages meanwhile, and keeps no one else from the file
// while it waits.
class ReadersKeptOut {
public:
    explicit ReadersKeptOut(const QString& path);
    ~ReadersKeptOut();
    ReadersKeptOut(const ReadersKeptOut&) = delete;
    ReadersKeptOut& operator=(const ReadersKeptOut&) = delete;

    // From the busy handler of the write it is made for: another's lock keeps that write from the file (OwnCommit).
    void keptOut();

private:
    QString m_path;
    std::unique_ptr<OwnCommit> m_commit;
};

// A commit of the program's to the file of `path`, or another write of its that needs the file to itself, for as long
// as it lives: ReadersKeptOut makes one, and so does the writer behind the window as it commits. The program's other
// statements that meet it wait for its end, as it is bound to end, unless another's lock keeps it from the file, as
// another program's read does with a rollback journal: then it is that program that they wait for, and they are told
// so as for its own lock (ownCommitsOn).
class OwnCommit {
public:
    explicit OwnCommit(const QString& path);
    ~OwnCommit();
    OwnCommit(const OwnCommit&) = delete;
    OwnCommit& operator=(const OwnCommit&) = delete;

    // From its busy handler: another's lock keeps it from the file. The first call notes since when.
    void keptOut();

private:
    QString m_path;
};

// The commits of the program's under way on the file of `path`, on any of its connections, and since when another's
// lock has kept the one kept out longest from the file (none while each of them gets through).
struct OwnCommits {
    bool underWay = false;
    std::optional<std::chrono::steady_clock::time_point> keptOutSince;
};
OwnCommits ownCommitsOn(const QString& path);
// Until the commits of the program's on `path` have ended, or another's lock has kept one of them from the file for
// `keptOutFor`; answers whether they ended.
bool awaitOwnCommits(const QString& path, std::chrono::milliseconds keptOutFor);

// While one lasts, a transaction of the program's has written to the file of `path` and not yet ended, and may hold the
// file to itself until it does. A reader of the program's that the engine keeps from the file meanwhile is kept out by
// that transaction, not by another program, and waits for its end (see readInBackground).
class OwnWriteUnderWay {
public:
    explicit OwnWriteUnderWay(const QString& path);
    ~OwnWriteUnderWay();
    OwnWriteUnderWay(const OwnWriteUnderWay&) = delete;
    OwnWriteUnderWay& operator=(const OwnWriteUnderWay&) = delete;

private:
    QString m_path;
};

// Until every reader of the program's that reads the file of `path` has read to its end and let go of it, those that
// give way to writes, and those that have given way, too: for a change that replaces the file, to which a reader that
// gave way could not come back.
void letReadersReadToTheirEnd(const QString& path);

// Whether a process other than this one holds a lock on the file of `path` that keeps a commit from it: with a rollback
// journal, its read, its write or its commit. The look asks for no lock and opens nothing of the file, as the close of
// any descriptor of it would let go of the locks that the engine holds on it in this process. With a write-ahead log,
// reads keep no commit out, and the answer is false; so is it where the system does not tell the locks.
bool anotherProgramLocks(const QString& path);

// Readers dropped before their end stop on their own threads; these wait until every one has let go of its file, and
// answer whether one has not yet.
void awaitStoppedReads();
bool stoppedReadsRemain();

} // namespace sql
