#include "platform/sql/sqlite_database.h"

#include "platform/base/exception.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_functions.h"
#include "platform/sql/sqlite_readers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cache of a reader on another thread, which also bounds the memory in which it sorts.
constexpr int kReaderCacheKilobytes = 8192;
// The cache of a search that looks only into the rows that a list gives, as a full-text index's.
constexpr int kIndexedSearchCacheKilobytes = 32768;
// As much of a file as a search maps; the engine reads the rest as it reads files otherwise.
constexpr qint64 kSearchMappedBytes = qint64(2) << 30;

// A new, empty file that takes the place and permissions of its target in one step, or else vanishes.
class Replacement {
public:
    explicit Replacement(const QString& target)
        : m_aside(FolderItem(QFileInfo::exists(target) ? QFileInfo(target).canonicalFilePath() : target))
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            throw DatabaseException(target + ": " + file.errorString(), SQLiteDatabase::kCannotOpen);
        if (QFileInfo::exists(target))
            file.setPermissions(QFile::permissions(target) | QFile::WriteOwner);
    }

    // A copy that failed part-way may leave the journal of its file, which nothing would ever read.
    ~Replacement() { QFile::remove(path() + "-journal"); }

    QString path() const { return m_aside.file().NativePath(); }

    void commit()
    {
        try {
            m_aside.commit();
        } catch (const IOException& error) {
            throw DatabaseException(error.Message, SQLITE_IOERR);
        }
    }

private:
    FileAside m_aside;
};

// The engine leaves a new file empty until the first write, and an empty file opens under any key.
void writeHeaderIfEmpty(sql::Connection& connection, const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).size() == 0)
        connection.run("PRAGMA user_version=0");
}

void replaceByCopyUnderKey(sql::Connection::Options file, const QString& newKey)
{
    Replacement replacement(file.path);
    file.forceCipherEngine = true;
    sql::Connection source(file);
    // A write-ahead log left beside the new file would be replayed into it.
    source.run("PRAGMA main.journal_mode=DELETE");
    // Keeps the lock past the commit, so that nobody writes to the old file between the copy and the swap.
    source.run("PRAGMA main.locking_mode=EXCLUSIVE");
    source.attach(replacement.path(), "converted", newKey);
    source.run("BEGIN EXCLUSIVE");
    source.run("SELECT sqlcipher_export('converted')");
    for (const QString pragma : {"user_version", "application_id"}) {
        const QString value = source.run("PRAGMA main." + pragma)->StringAt(0);
        source.run(QString("PRAGMA converted.%1=%2").arg(pragma, value));
    }
    source.run("COMMIT");
    source.run("DETACH DATABASE converted");
    replacement.commit();
}

// The cipher's engine copies a virtual table as it stands: one of a module that it lacks, as the full-text module,
// would fail every write to the tables whose triggers write into it. Those tables, which the plain engine can drop,
// are dropped with the triggers that name them before a plain file is encrypted.
void dropTablesOfModulesTheCipherLacks(sql::Connection& plain)
{
    static const QRegularExpression module(R"(\bUSING\s+(\w+))", QRegularExpression::CaseInsensitiveOption);
    std::optional<sql::Connection> cipher;
    // Its build may list no modules, so each is tried.
    const auto lacks = [&](const QString& name) {
        if (!cipher)
            cipher.emplace(sql::Connection::Options{.forceCipherEngine = true});
        try {
            cipher->run("CREATE VIRTUAL TABLE temp.tried USING " + name + "(a)");
            cipher->run("DROP TABLE temp.tried");
            return false;
        } catch (const DatabaseException& error) {
            return error.Message.contains("no such module");
        }
    };
    QStringList tables;
    const auto virtualTables =
        plain.run("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'");
    for (const RowSet& row : *virtualTables) {
        const QString name = module.match(row.StringAt(1)).captured(1);
        if (!name.isEmpty() && lacks(name))
            tables << row.StringAt(0);
    }
    if (tables.isEmpty())
        return;
    QStringList drops;
    const auto triggers = plain.run("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
    for (const RowSet& row : *triggers) {
        if (std::ranges::any_of(
                tables, [&](const QString& table) { return row.StringAt(1).contains(table, Qt::CaseInsensitive); }))
            drops << "DROP TRIGGER " + sql::identifier(row.StringAt(0));
    }
    for (const QString& table : tables)
        drops << "DROP TABLE " + sql::identifier(table);
    plain.run("BEGIN IMMEDIATE");
    try {
        for (const QString& drop : drops)
            plain.run(drop);
        plain.run("COMMIT");
    } catch (const DatabaseException&) {
        plain.run("ROLLBACK");
        throw;
    }
}

// A transaction that takes the write lock as it begins. Every statement is asked, the long ones of lists too, so only
// its start is read.
bool beginsWriting(const QString& sql)
{
    static const QRegularExpression begin(R"(^\s*BEGIN\s+(IMMEDIATE|EXCLUSIVE)\b)",
                                          QRegularExpression::CaseInsensitiveOption);
    return begin.match(sql).hasMatch();
}

bool endsTransaction(const QString& sql)
{
    static const QRegularExpression end(R"(^\s*(COMMIT|END)\b)", QRegularExpression::CaseInsensitiveOption);
    return end.match(sql).hasMatch();
}

qint64 declaredLength(const QString& type)
{
    static const QRegularExpression length(R"(\(\s*(\d+))");
    return length.match(type).captured(1).toLongLong();
}

} // namespace

class SQLiteDatabase::Prepared : public PreparedSQLStatement {
public:
    Prepared(SQLiteDatabase& database, const QString& sql)
        : m_database(database), m_sql(sql), m_connection(database.m_connection), m_statement(database.connection(), sql)
    {}

    void ExecuteSQL(const QVariantList& values) override { SelectSQL(values); }

    Ref<RowSet> SelectSQL(const QVariantList& values) override
    {
        if (m_connection.expired())
            throw DatabaseException("The connection of this statement is closed.", SQLITE_MISUSE);
        m_database.admit(m_sql);
        return m_database.mendingOnce([&] { return m_database.runStatement(m_statement, m_sql, values, {}); });
    }

private:
    SQLiteDatabase& m_database; // Alive as long as m_connection is.
    QString m_sql;
    std::weak_ptr<sql::Connection> m_connection;
    sql::Statement m_statement;
};

SQLiteDatabase::SQLiteDatabase() = default;

SQLiteDatabase::~SQLiteDatabase()
{
    SQLiteDatabase::Close();
}

namespace {

// The engine makes the journal of a write beside the file that a link leads to, with the rights that the process has
// in effect.
bool folderMayNotBeWritten(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(file.isEmpty() ? path : file).absolutePath();
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

} // namespace

void SQLiteDatabase::Connect()
{
    Close();
    const bool readOnly = DatabaseFile && ReadsOnlyInAFolderThatMayNotBeWritten && folderMayNotBeWritten(path());
    m_connection = waitingAsTheWindowMay(
        std::make_shared<sql::Connection>(sql::Connection::Options{.path = path(),
                                                                   .key = EncryptionKey,
                                                                   .busyTimeoutMs = BusyTimeoutMs,
                                                                   .create = !DatabaseFile,
                                                                   .countsCommits = CountsOwnCommits,
                                                                   .readOnly = readOnly}));
    keepReadersConnections();
}

void SQLiteDatabase::keepReadersConnections()
{
    if (!DatabaseFile)
        return;
    m_readersKeptFor = path();
    sql::fileReads::KeptConnections::all().opened(m_readersKeptFor);
}

void SQLiteDatabase::CreateDatabase()
{
    Close();
    auto created = std::make_shared<sql::Connection>(sql::Connection::Options{.path = path(),
                                                                              .key = EncryptionKey,
                                                                              .busyTimeoutMs = BusyTimeoutMs,
                                                                              .create = true,
                                                                              .countsCommits = CountsOwnCommits});
    writeHeaderIfEmpty(*created, path());
    m_connection = waitingAsTheWindowMay(std::move(created));
    keepReadersConnections();
}

void SQLiteDatabase::Close()
{
    awaitWorkBesideEvents();
    stopBackgroundWrites();
    sql::awaitStoppedReads();
    if (!m_readersKeptFor.isEmpty())
        sql::fileReads::KeptConnections::all().closed(std::exchange(m_readersKeptFor, {}));
    // The engine keeps a handle, and with it the locks of its transaction, until its last statement is gone.
    if (SQLiteDatabase::InTransaction())
        m_connection->engine().exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_ownWrite.reset();
    const bool encrypted = m_connection && m_connection->encrypts();
    m_connection.reset();
    if (encrypted)
        sql::Connection::forgetDerivedKey();
}

bool SQLiteDatabase::IsConnected() const
{
    return m_connection != nullptr;
}

bool SQLiteDatabase::MayOnlyBeRead() const
{
    return DatabaseFile && m_connection && m_connection->readOnly();
}

bool SQLiteDatabase::SortsInMemory() const
{
    return !EncryptionKey.isEmpty() || (m_connection && m_connection->encrypts());
}

sql::Connection& SQLiteDatabase::connection() const
{
    awaitWorkBesideEvents();
    if (!m_connection)
        throw DatabaseException("The database is not connected.", kGeneralError);
    return *m_connection;
}

QString SQLiteDatabase::path() const
{
    return DatabaseFile.NativePath();
}

Ref<RowSet> SQLiteDatabase::run(const QString& sql, const QVariantList& values, const RowVisitor& visit)
{
    const auto keepOpen = m_connection;
    return mendingOnce([&] {
        const sql::KeptStatement statement(connection(), sql);
        return runStatement(*statement, sql, values, visit);
    });
}

// A statement that failed at its preparation, or for a constraint of a table that a trigger writes, changed nothing,
// and runs again once the failure is mended. Not while the mending itself runs.
template <class Step>
auto SQLiteDatabase::mendingOnce(const Step& step) -> decltype(step())
{
    try {
        return step();
    } catch (const DatabaseException& failure) {
        if (!MendsFailure || m_mending)
            throw;
        bool mended = false;
        {
            const ScopedValue mending(m_mending, true);
            try {
                mended = MendsFailure(failure);
            } catch (const DatabaseException&) {
                mended = false;
            }
        }
        if (!mended)
            throw;
    }
    return step();
}

// Within a transaction, a statement that fills the engine's cache writes part of it to the file before the commit, and
// needs the file to itself for that, as the commit does: a reader of the program's that began since an earlier
// statement, as between the parts of a long deletion, would hold it for the whole busy wait. The first wait for the
// file lets the program's readers end as for a commit, for the rest of the statement.
Ref<RowSet> SQLiteDatabase::runStatement(sql::Statement& statement, const QString& sql, const QVariantList& values,
                                         const RowVisitor& visit)
{
    auto readersOut = letBackgroundReadsEndBefore(statement, sql);
    m_readersOutAtLock = !readersOut && DatabaseFile && InTransaction();
    const ScopedValue readsAlone(m_readsAlone, !InTransaction() && !statement.writes() && !beginsWriting(sql));
    const ScopedValue ownWrite(m_statementsWrite, readersOut ? &*readersOut : nullptr);
    const auto done = qScopeGuard([this] {
        m_readersOutAtLock = false;
        m_readersOutForLock.reset();
        m_attemptsBeforeReadersOut = 0;
        noteTransactionsEnd();
    });
    auto rows = statement.run(values, visit);
    m_lockKeptFromWindow = false;
    if (statement.writes())
        noteTransactionsWrite();
    return rows;
}

// A transaction that has written holds the engine's lock that keeps other writers out until it ends, and where its
// changes outgrow the cache, the file: a reader of the program's that the engine keeps out meanwhile waits for it.
void SQLiteDatabase::noteTransactionsWrite()
{
    if (DatabaseFile && !m_ownWrite && InTransaction())
        m_ownWrite = std::make_unique<sql::OwnWriteUnderWay>(path());
}

void SQLiteDatabase::noteTransactionsEnd()
{
    if (m_ownWrite && !InTransaction())
        m_ownWrite.reset();
}

std::optional<sql::ReadersKeptOut> SQLiteDatabase::letBackgroundReadsEndBefore(const sql::Statement& statement,
                                                                               const QString& sql)
{
    const bool inTransaction = InTransaction();
    const bool writes = statement.writes();
    m_wroteInTransaction = inTransaction && (m_wroteInTransaction || writes);
    if (!m_backgroundWrites.empty() && (writes || beginsWriting(sql)))
        stopBackgroundWrites();
    const bool replacesFile = inTransaction ? m_wroteInTransaction && endsTransaction(sql) : writes;
    if (!replacesFile)
        return std::nullopt;
    return letBackgroundReadsEnd();
}

// A reader stops once it is a few pages ahead, until the window's thread takes them, so a write that waited for it in
// the engine's busy timeout would wait in vain while that thread waits for this one: for this connection's own write,
// or for a read of its own that the commit of another connection keeps from the file while it waits. So every reader
// of the program's on this file, this connection's or another's, lets go of it first, one of records at once and
// any other once it has read to its end, and none begins until the write is done.
std::optional<sql::ReadersKeptOut> SQLiteDatabase::letBackgroundReadsEnd()
{
    // A reader of records that gives way reads on after the write, and keeps a write in the background from beginning.
    std::erase_if(m_backgroundReads, [](const auto& read) { return read.expired(); });
    sql::awaitStoppedReads();
    if (!DatabaseFile)
        return std::nullopt;
    return std::optional<sql::ReadersKeptOut>(std::in_place, path());
}

// A transaction that reads first and writes later fails at once, without waiting, when another one is writing.
QString SQLiteDatabase::beginWritingStatement() const
{
    return "BEGIN IMMEDIATE";
}

void SQLiteDatabase::ExecuteScript(const QString& statements)
{
    admit(statements);
    stopBackgroundWrites();
    // Any statement of a script may write, and a commit within or after it replace the file.
    auto readersOut = letBackgroundReadsEnd();
    const ScopedValue ownWrite(m_statementsWrite, readersOut ? &*readersOut : nullptr);
    m_wroteInTransaction = InTransaction();
    const auto ended = qScopeGuard([this] { noteTransactionsEnd(); });
    sql::Connection& used = connection();
    const auto changesBefore = used.engine().total_changes(used.handle());
    used.runScript(statements);
    m_wroteInTransaction = m_wroteInTransaction || InTransaction();
    if (used.engine().total_changes(used.handle()) != changesBefore)
        noteTransactionsWrite();
}

Ref<PreparedSQLStatement> SQLiteDatabase::Prepare(const QString& sql)
{
    return mendingOnce([&]() -> Ref<PreparedSQLStatement> { return makeRef<Prepared>(*this, sql); });
}

Ref<RowPages> SQLiteDatabase::SelectInBackground(const QString& sql, const QVariantList& values)
{
    if (!ReadsInBackground())
        return Database::SelectInBackground(sql, values);
    return readInBackground(sql, values, {});
}

Ref<RowPages> SQLiteDatabase::SelectInBackgroundByIds(const QString& ids, const QString& rowOfId)
{
    if (!ReadsInBackground())
        return Database::SelectInBackgroundByIds(ids, rowOfId);
    admit(rowOfId);
    return readInBackground(ids, {}, rowOfId);
}

Ref<RowPages> SQLiteDatabase::SelectRecordsInBackground(const QString& sql, int idColumn, const QString& rowOfId,
                                                        const QVariantList& values)
{
    if (!ReadsInBackground())
        return Database::SelectRecordsInBackground(sql, idColumn, rowOfId, values);
    if (!rowOfId.isEmpty())
        admit(rowOfId);
    return readInBackground(sql, values, rowOfId, nullptr, idColumn);
}

Ref<RowPages> SQLiteDatabase::SelectMergedRecordsInBackground(const QString& sql, const QStringList& parts,
                                                              int keyColumns, int idColumn, const QVariantList& values,
                                                              const sql::PageMade& made)
{
    if (!MergesParts())
        return Database::SelectMergedRecordsInBackground(sql, parts, keyColumns, idColumn, values, made);
    for (const QString& part : parts)
        admit(part);
    return readInBackground(sql, values, {}, nullptr, idColumn, parts, keyColumns, made);
}

Ref<RowPages> SQLiteDatabase::SelectGatheredRecordsInBackground(const QString& sql, const QStringList& parts,
                                                                const QString& gathered, int idColumn,
                                                                const QVariantList& values)
{
    if (!MergesParts())
        return Database::SelectGatheredRecordsInBackground(sql, parts, gathered, idColumn, values);
    for (const QString& part : parts)
        admit(part);
    admit(gathered);
    return readInBackground(sql, values, {}, nullptr, idColumn, parts, 0, {}, gathered);
}

Ref<RowPages> SQLiteDatabase::SelectArrangedInBackground(const QString& sql,
                                                         std::shared_ptr<RowArrangement> arrangement,
                                                         const QVariantList& values)
{
    if (!ReadsInBackground())
        return Database::SelectArrangedInBackground(sql, std::move(arrangement), values);
    return readInBackground(sql, values, {}, std::move(arrangement));
}

Ref<RowPages> SQLiteDatabase::readInBackground(const QString& sql, const QVariantList& values, const QString& rowOfId,
                                               std::shared_ptr<RowArrangement> arrangement, int idColumn,
                                               const QStringList& parts, int keyColumns, const sql::PageMade& made,
                                               const QString& gathered)
{
    admit(sql);
    // The reader scans, and needs little cache for that. The engine sorts in as much memory as the cache may take and
    // writes longer sorts to temporary files in parts, which it merges; in memory, the parts of a sort of a million
    // rows would double the program's memory while they are read. Those files are not encrypted, so the sort of an
    // encrypted file stays in memory. They are closed aside, so that a reader that gives way to a write lets go of
    // the file without first handing their pages back to the system.
    QString settings = QString("PRAGMA temp_store = %1").arg(SortsInMemory() ? "MEMORY" : "FILE");
    int cacheKilobytes = kReaderCacheKilobytes;
    // A search that scans reads the texts of every row and keeps few: the engine reads them from the file mapped into
    // memory, where it copied each page from the system's cache first (the engine of encrypted files maps nothing). A
    // read that keeps its rows does not map, so that the pages it passed over do not count to the program's memory;
    // nor does a search that looks only into the rows that a list gives, as a full-text index's: its pages lie
    // scattered over the file, and mapped they cost a fault each and the unmapping at the end. Such a search reads
    // the index's lists of its letters and the rows they name, some megabytes of pages, again at the next search of
    // the same letters: its cache holds them, and stays with the connection kept for the next reader, whose own
    // settings make it smaller again where it scans. The size is set once: the engine drops the pages beyond a
    // smaller size at once, so a smaller size set first would throw away what the last search cached.
    if (sql.contains(sql::kLikeAny)) {
        if (scansATable(sql, values))
            settings += QString("; PRAGMA mmap_size = %1").arg(kSearchMappedBytes);
        else
            cacheKilobytes = kIndexedSearchCacheKilobytes;
    }
    settings += QString("; PRAGMA cache_size = -%1").arg(cacheKilobytes);
    const sql::Connection::Options file{.path = path(),
                                        .key = EncryptionKey,
                                        .busyTimeoutMs = BusyTimeoutMs,
                                        .forceCipherEngine = connection().encrypts(),
                                        .closesTempFilesAside = true};
    auto read = parts.isEmpty()
                    ? sql::readInBackground(file, settings, sql, values, rowOfId, std::move(arrangement), idColumn)
                : !gathered.isEmpty()
                    ? sql::readGatheredInBackground(file, settings, sql, parts, gathered, values, idColumn)
                    : sql::readMergedInBackground(file, settings, sql, parts, keyColumns, values, idColumn, made);
    m_backgroundReads.push_back(read);
    return Ref<RowPages>(std::move(read));
}

bool SQLiteDatabase::RefusesWorkInBackground() const
{
    if (!DatabaseFile || !IsConnected() || MayOnlyBeRead())
        return true;
    // The writer's commit waits for every reader of the file, and keeps this connection from it meanwhile: a reader of
    // this connection's that is still reading waits for its pages to be taken, which this connection would not do.
    const auto reading = [](const auto& read) {
        const auto reader = read.lock();
        return reader && !reader->hasRead();
    };
    return *m_ownWritesExpected || std::ranges::any_of(m_backgroundReads, reading) || sql::stoppedReadsRemain();
}

bool SQLiteDatabase::ExecuteInBackground(const QStringList& statements)
{
    std::erase_if(m_backgroundReads, [](const auto& read) { return read.expired(); });
    if (RefusesWorkInBackground())
        return false;
    for (const QString& statement : statements)
        admit(statement);
    std::erase_if(m_backgroundWrites, [](const auto& write) { return write->finished(); });
    // The writer keeps its changes in memory until it commits, so that readers of the file are not kept from it
    // before; the engine's temporary files are not encrypted.
    const QString settings =
        QString("PRAGMA cache_spill = OFF; PRAGMA temp_store = %1").arg(SortsInMemory() ? "MEMORY" : "FILE");
    m_backgroundWrites.push_back(sql::writeInBackground({.path = path(),
                                                         .key = EncryptionKey,
                                                         .busyTimeoutMs = BusyTimeoutMs,
                                                         .forceCipherEngine = connection().encrypts(),
                                                         .countsCommits = CountsOwnCommits},
                                                        settings, statements, m_ownWritesExpected,
                                                        WorkInBackgroundFailed));
    return true;
}

bool SQLiteDatabase::WritesInBackground() const
{
    return std::ranges::any_of(m_backgroundWrites, [](const auto& write) { return !write->finished(); });
}

std::function<void()> SQLiteDatabase::OwnCommitUnderway() const
{
    for (const auto& write : m_backgroundWrites)
        if (auto ends = write->commitEnd())
            return [ends, path = path(), keptOutFor = std::chrono::milliseconds(WindowBusyTimeoutMs)] {
                // Another program that keeps the commit from the file is told of as its own lock would be.
                if (sql::awaitOwnCommits(path, keptOutFor))
                    ends();
            };
    if (DatabaseFile && sql::ownCommitsOn(path()).underWay)
        return [path = path(), keptOutFor = std::chrono::milliseconds(WindowBusyTimeoutMs)] {
            sql::awaitOwnCommits(path, keptOutFor);
        };
    return {};
}

bool SQLiteDatabase::AwaitBackgroundWrites()
{
    bool committed = true;
    for (const auto& write : m_backgroundWrites)
        committed = write->wait() && committed;
    m_backgroundWrites.clear();
    return committed;
}

std::shared_ptr<sql::Connection> SQLiteDatabase::waitingAsTheWindowMay(std::shared_ptr<sql::Connection> connection)
{
    connection->engine().busy_handler(connection->handle(), &SQLiteDatabase::waitForLock, this);
    return connection;
}

// Once the window's thread has given up on another's lock, the statements of the same click that follow give up at
// once: each waiting in turn held the window as long as all of them together. Later clicks wait for it briefly, until
// a statement gets through.
int SQLiteDatabase::waitForLock(void* database, int attempts)
{
    constexpr auto kStep = std::chrono::milliseconds(5);
    constexpr auto kRefusalHolds = std::chrono::seconds(1);
    auto& self = *static_cast<SQLiteDatabase*>(database);
    if (self.m_triesLockOnce)
        return 0;
    if (self.m_readersOutAtLock && !self.m_readersOutForLock) {
        sql::awaitStoppedReads();
        self.m_readersOutForLock = std::make_unique<sql::ReadersKeptOut>(self.path());
        // Once they have, the wait for another's lock begins with the next attempt, as if it were the first.
        self.m_attemptsBeforeReadersOut = attempts + 1;
        return 1;
    }
    // This statement's own write kept from the file: the program's statements that wait for it learn so.
    if (self.m_readersOutForLock)
        self.m_readersOutForLock->keptOut();
    else if (self.m_statementsWrite)
        self.m_statementsWrite->keptOut();
    else if (self.awaitsOwnCommit())
        return self.waitForOwnCommit();
    attempts -= self.m_attemptsBeforeReadersOut;
    const auto now = std::chrono::steady_clock::now();
    int limitMs = self.lockWaitLimitMs();
    const bool window = limitMs < self.BusyTimeoutMs;
    if (window && self.m_lockKeptFromWindow)
        limitMs = std::min(limitMs, self.WindowBusyTimeoutMsWhileLockKept);
    if (attempts == 0) {
        self.m_lockWaitBegan = now;
        if (window && now - self.m_lockRefusedToWindow < kRefusalHolds)
            return 0;
        if (self.KeptOutByAnothersLock)
            self.KeptOutByAnothersLock();
    }
    if (now - self.m_lockWaitBegan >= std::chrono::milliseconds(limitMs)) {
        if (window) {
            self.m_lockRefusedToWindow = now;
            self.m_lockKeptFromWindow = true;
        }
        return 0;
    }
    std::this_thread::sleep_for(kStep);
    return 1;
}

// The locks are asked for on the engine's connection itself: the look is no statement of the program's, which tests
// count or make fail. The write lock needs none of the program's readers to let go of the file, as BEGIN writes
// nothing. With a rollback journal a commit needs the file to itself, and another program's read keeps it from that for
// as long as the read lasts, as a transaction left open does; the program's own readers let go of it first, as for a
// commit, and only where one holds it. With a write-ahead log, reads keep no commit out, and that lock is the write
// lock. Mostly nobody holds the file, and the file to itself, got at the first try, tells so: a script's loop of
// changes asks before each.
Database::KeptOutBy SQLiteDatabase::AnotherProgramKeepsWritesOut()
{
    awaitWorkBesideEvents();
    if (!DatabaseFile || !IsConnected() || InTransaction())
        return KeptOutBy::nothing;
    // The work behind the window holds the file's write lock while it runs, as another program's write would, and
    // gives way to the change that this look comes before: it is stopped first, so that another program's lock is
    // told at once, where the change waited for it and failed without saying why.
    stopBackgroundWrites();
    bool free = false;
    {
        const ScopedValue once(m_triesLockOnce, true);
        free = getsLockFor("BEGIN EXCLUSIVE");
    }
    if (free) {
        m_lockKeptFromWindow = false;
        return KeptOutBy::nothing;
    }
    if (!getsLockFor("BEGIN IMMEDIATE"))
        return KeptOutBy::anotherProgramsWrite;
    m_readersOutAtLock = true;
    const auto readersBack = qScopeGuard([this] {
        m_readersOutAtLock = false;
        m_readersOutForLock.reset();
        m_attemptsBeforeReadersOut = 0;
    });
    if (!getsLockFor("BEGIN EXCLUSIVE"))
        return KeptOutBy::anotherProgramsRead;
    m_lockKeptFromWindow = false;
    return KeptOutBy::nothing;
}

void SQLiteDatabase::WithoutWaitingForLocks(const std::function<void()>& work)
{
    const ScopedValue once(m_triesLockOnce, true);
    work();
}

bool SQLiteDatabase::AnotherProgramKeepsCommitsOut() const
{
    return DatabaseFile && IsConnected() && sql::anotherProgramLocks(path());
}

bool SQLiteDatabase::getsLockFor(const char* begin)
{
    try {
        connection().run(begin);
    } catch (const DatabaseException& error) {
        if (error.ErrorNumber == kBusy)
            return false;
        throw;
    }
    connection().run("ROLLBACK");
    return true;
}

// A thread that the window's thread lends this connection to waits as long as any other: the window paints meanwhile.
// A read of the window's that the commit of another connection of the program's keeps out, as that of a filing on its
// own connection, waits for it as for the writer in the background: it is bound to end soon, and nothing of another
// program's is to be told.
int SQLiteDatabase::lockWaitLimitMs() const
{
    if (!isMainThread())
        return BusyTimeoutMs;
    const bool ownWriter =
        std::ranges::any_of(m_backgroundWrites, [](const auto& write) { return !write->finished(); });
    return ownWriter ? BusyTimeoutMs : std::min(BusyTimeoutMs, WindowBusyTimeoutMs);
}

// A commit of the program's keeps every reader from the file until it has ended, which on a slow disk can outlast any
// wait given to another program's lock, as that of the writer behind the window or of a filing on its own connection
// does: a read outside a transaction, on any thread, as a thread that the window lends this connection to, and every
// statement of the window's thread, wait for it however long it takes. The window's writers are its thread's to look
// at, and a statement that stopped them has waited for their commit's end.
bool SQLiteDatabase::awaitsOwnCommit() const
{
    return DatabaseFile && (m_readsAlone || isMainThread()) && sql::ownCommitsOn(path()).underWay;
}

// Waits for the commit itself, and then asks for the file again with a wait of its own (the next attempt is never the
// first). Where another's lock keeps the commit from the file, as another program's read does, this statement is kept
// out by that program, and gives up once it would have on its lock, to be told so. The window does not paint
// meanwhile, as its events would run the program's handlers in the middle of this statement, on this connection; it
// shows the busy pointer, and the clicks and keys typed meanwhile wait in their order.
int SQLiteDatabase::waitForOwnCommit()
{
    const bool window = isMainThread();
    const MainThreadWaits waiting;
    int limitMs = window ? std::min(BusyTimeoutMs, WindowBusyTimeoutMs) : BusyTimeoutMs;
    if (window && limitMs < BusyTimeoutMs && m_lockKeptFromWindow)
        limitMs = std::min(limitMs, WindowBusyTimeoutMsWhileLockKept);
    if (!sql::awaitOwnCommits(path(), std::chrono::milliseconds(limitMs))) {
        if (window) {
            m_lockRefusedToWindow = std::chrono::steady_clock::now();
            m_lockKeptFromWindow = true;
        }
        return 0;
    }
    m_lockWaitBegan = std::chrono::steady_clock::now();
    return 1;
}

// A writer on another thread holds the file's write lock until it commits: this connection's writes would wait for it
// as long as the busy timeout, and fail after it.
void SQLiteDatabase::stopBackgroundWrites()
{
    // A commit cannot be stopped, and the stop waits for its end.
    std::optional<MainThreadWaits> waiting;
    if (std::ranges::any_of(m_backgroundWrites, [](const auto& write) { return bool(write->commitEnd()); }))
        waiting.emplace();
    m_backgroundWrites.clear();
}

// The engine plans a statement from the schema and from the values bound where a value can change the plan, as a LIKE
// pattern's leading letters do; a bound BLOB never does. A list asks the same plans at each fill, of statements long
// enough that planning them again took a quarter of a millisecond of each search, so the answer is kept for the query
// and its values while the file's schema version is the one it was asked at, which a schema change on any connection
// raises. What ANALYZE writes raises no version, and a plan kept from before it chooses only how rows are read, never
// which or in what order.
QStringList SQLiteDatabase::planOf(const QString& query, const QVariantList& values)
{
    QVariantList planned = values;
    for (QVariant& value : planned)
        if (value.typeId() == QMetaType::QByteArray)
            value = QByteArray();
    const qint64 version = schemaVersion();
    if (m_plansAskedOn.lock() != m_connection) {
        m_plans.clear();
        m_plansAskedOn = m_connection;
    }
    const auto kept = std::ranges::find_if(
        m_plans, [&](const KeptPlan& plan) { return plan.query == query && plan.values == planned; });
    if (kept != m_plans.end() && kept->schemaVersion == version)
        return kept->steps;
    const auto plan = SelectSQL("EXPLAIN QUERY PLAN " + query, values);
    QStringList steps;
    for (const RowSet& step : *plan)
        steps << step.StringAt(3);
    if (kept != m_plans.end())
        m_plans.erase(kept);
    if (m_plans.size() >= kKeptPlans)
        m_plans.erase(m_plans.begin());
    m_plans.push_back({query, std::move(planned), version, steps});
    return steps;
}

// A plan is made from the schema that the connection last read, which only a statement that reads a table brings up
// to date with another connection's change: the read of the catalogue does so before the version is read.
qint64 SQLiteDatabase::schemaVersion()
{
    const sql::Connection& open = connection();
    const SchemaRead now{SchemaReadOnce::current(), open.serial(), open.schemaChanges(), 0};
    const bool readInThisLook = now.look != 0 && m_schemaRead.look == now.look &&
                                m_schemaRead.connection == now.connection &&
                                m_schemaRead.ownChanges == now.ownChanges && !InTransaction();
    if (readInThisLook)
        return m_schemaRead.version;
    SelectValue("SELECT count(*) FROM sqlite_master WHERE 0");
    m_schemaRead = now;
    m_schemaRead.version = SelectValue("PRAGMA schema_version").IntegerValue();
    return m_schemaRead.version;
}

std::optional<Database::SchemaMark> SQLiteDatabase::CatalogueMark()
{
    if (InTransaction())
        return std::nullopt;
    const int open = connection().serial();
    return SchemaMark{open, schemaVersion()};
}

bool SQLiteDatabase::SortsEveryRow(const QString& query, const QVariantList& values)
{
    // A sort of the right part only orders the rows of each value of an index, which the first rows need few of.
    return std::ranges::any_of(planOf(query, values),
                               [](const QString& detail) { return detail.contains("TEMP B-TREE FOR ORDER BY"); });
}

bool SQLiteDatabase::RanksRows()
{
    constexpr int kFirstVersionThatRanks = 3'025'000;
    return connection().engine().libversion_number() >= kFirstVersionThatRanks;
}

bool SQLiteDatabase::scansATable(const QString& query, const QVariantList& values)
{
    return std::ranges::any_of(planOf(query, values), [](const QString& detail) {
        return detail.startsWith("SCAN ") && !detail.contains("VIRTUAL TABLE");
    });
}

// A DISTINCT reads every entry of the column's index. From one value the index leads straight to the next instead,
// where the engine's plan for that step searches the index for the values above the last one.
Ref<RowSet> SQLiteDatabase::SelectDistinctValues(const QString& table, const QString& column)
{
    const QString lowest = "SELECT MIN(" + sql::identifier(column) + ") FROM " + sql::identifier(table);
    const QString above = lowest + " WHERE " + sql::identifier(column) + " > ";
    const auto plan = SelectSQL("EXPLAIN QUERY PLAN " + above + "?", {QString()});
    bool searchesAnIndex = false;
    for (const RowSet& step : *plan) {
        const QString detail = step.StringAt(3);
        searchesAnIndex =
            searchesAnIndex || (detail.contains(" INDEX ") && text::contains(detail, "(" + column + ">?)"));
    }
    if (!searchesAnIndex)
        return Database::SelectDistinctValues(table, column);
    return SelectSQL("WITH RECURSIVE distinct_value(v) AS (" + lowest + " UNION ALL SELECT (" + above +
                     "distinct_value.v) FROM distinct_value WHERE distinct_value.v IS NOT NULL) "
                     "SELECT v FROM distinct_value WHERE v IS NOT NULL");
}

qint64 SQLiteDatabase::LastRowID()
{
    return connection().engine().last_insert_rowid(connection().handle());
}

qint64 SQLiteDatabase::ChangedRowCount()
{
    return connection().engine().changes(connection().handle());
}

qint64 SQLiteDatabase::TotalChangedRowCount() const
{
    return connection().engine().total_changes(connection().handle());
}

SQLiteDatabase::OwnChanges SQLiteDatabase::OwnChangeMark() const
{
    const sql::Connection& open = connection();
    return {open.serial(), TotalChangedRowCount(), open.schemaChanges()};
}

std::optional<std::pair<qint64, qint64>> SQLiteDatabase::WrittenMark()
{
    // Inside a transaction the rows written so far are this connection's alone, and its commit changes neither count:
    // what other connections read meanwhile may differ from what the file holds once it ends, by a commit or a
    // rollback.
    if (InTransaction())
        return std::nullopt;
    try {
        const std::pair mark(connection().run("PRAGMA data_version")->IntegerAt(0), TotalChangedRowCount());
        if (const quint64 look = SchemaReadOnce::current(); look != 0 && isMainThread())
            m_writtenRead = {look, connection().serial(), mark};
        return mark;
    } catch (const DatabaseException&) {
        return std::nullopt;
    }
}

std::optional<std::pair<qint64, qint64>> SQLiteDatabase::WrittenMarkOfTheStep()
{
    const quint64 look = SchemaReadOnce::current();
    // Its own rows written since change the second number, and a transaction begun since makes the mark tell nothing.
    if (look != 0 && m_writtenRead.look == look && isMainThread() && IsConnected() && !InTransaction() &&
        m_writtenRead.connection == connection().serial() && m_writtenRead.mark.second == TotalChangedRowCount())
        return m_writtenRead.mark;
    return WrittenMark();
}

std::optional<qint64> SQLiteDatabase::FileChangeCounter() const
{
    if (!DatabaseFile || !IsConnected())
        return std::nullopt;
    return sql::changeCounterIn(connection().firstBytes(sql::kFileHeaderSize));
}

std::optional<qint64> SQLiteDatabase::CommitCount() const
{
    if (!DatabaseFile || !IsConnected())
        return std::nullopt;
    return connection().commitCount();
}

namespace {

constexpr qint64 kNanosecondsPerSecond = 1'000'000'000;

qint64 nanosecondsOf(const timespec& time)
{
    return qint64(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

// Gives the file a time of its last change within the last second whose nanoseconds are `mark`, or the system's time
// now where none is given.
bool setModifiedAt(const QString& path, std::optional<qint64> mark)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT},
                               mark ? timespec{now.tv_nsec >= *mark ? now.tv_sec : now.tv_sec - 1, long(*mark)}
                                    : timespec{0, UTIME_NOW}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

std::optional<qint64> SQLiteDatabase::RestingTime() const
{
    if (!DatabaseFile || !IsConnected() || !sql::writeAheadLogIn(connection().firstBytes(sql::kFileHeaderSize)))
        return std::nullopt;
    // The log first: a commit after this look that reaches the file by a copy of the log changes the time read next.
    struct stat log {};
    const bool logThere = ::stat(QFile::encodeName(path() + "-wal").constData(), &log) == 0;
    if (logThere ? log.st_size > 0 : errno != ENOENT)
        return std::nullopt;
    // Anyone may set the time of a file's last change back, as to that of a copy kept since, but the time of its last
    // change of status moves to the system's with that, as with every write.
    struct stat file {};
    if (::stat(QFile::encodeName(path()).constData(), &file) != 0 ||
        std::abs(nanosecondsOf(file.st_ctim) - nanosecondsOf(file.st_mtim)) >
            std::chrono::nanoseconds(kRestingStatusWithin).count())
        return std::nullopt;
    return qint64(file.st_mtim.tv_nsec);
}

bool SQLiteDatabase::LeaveAt(qint64 mark, qint64 commits)
{
    if (!DatabaseFile || !IsConnected() || InTransaction() || mark <= 0 || mark >= kNanosecondsPerSecond)
        return false;
    // Where another connection reads from the log, it is not emptied: busy, and the frames left in it.
    const auto copied = SelectSQL("PRAGMA wal_checkpoint(TRUNCATE)");
    if (copied->AfterLastRow() || copied->ColumnAt(0).IntegerValue() != 0 || !RestingTime() ||
        !setModifiedAt(path(), mark))
        return false;
    // Read after the time was set: a commit before that, which another program may also have copied into the file
    // since, is found, and a later one reaches the file only by a later copy.
    if (CommitCount() == commits && RestingTime() == mark)
        return true;
    setModifiedAt(path(), std::nullopt);
    return false;
}

bool SQLiteDatabase::OwnCommitRaisedCounterFrom(qint64 counter) const
{
    return DatabaseFile && sql::ownCommitFrom(path(), counter);
}

void SQLiteDatabase::ForgetOwnCommits(qint64 below, qint64 from) const
{
    if (DatabaseFile)
        sql::forgetOwnCommits(path(), below, from);
}

void SQLiteDatabase::FireTriggers(bool fire)
{
    const sql::Connection& file = connection();
    file.engine().db_config(file.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, fire ? 1 : 0, nullptr);
}

QString SQLiteDatabase::LanguageCollation() const
{
    return sql::kLanguageCollation;
}

QString SQLiteDatabase::LanguageKeyFunction() const
{
    return sql::kLanguageKey;
}

QString SQLiteDatabase::ListKeyFunction() const
{
    return sql::kListedKey;
}

QString SQLiteDatabase::LikeAnyFunction() const
{
    return sql::kLikeAny;
}

QString SQLiteDatabase::ListCollation() const
{
    return sql::kListCollation;
}

bool SQLiteDatabase::InTransaction() const
{
    awaitWorkBesideEvents();
    return m_connection && !m_connection->engine().get_autocommit(m_connection->handle());
}

void SQLiteDatabase::requireNoTransaction(const QString& action) const
{
    if (InTransaction())
        throw DatabaseException(QString("cannot %1 within a transaction").arg(action), kGeneralError);
}

Ref<RowSet> SQLiteDatabase::Tables()
{
    return SelectSQL("SELECT name AS TableName FROM sqlite_master "
                     "WHERE type='table' AND substr(name, 1, 7) <> 'sqlite_' ORDER BY name");
}

Ref<RowSet> SQLiteDatabase::tablePragma(const QString& pragma, const QString& table)
{
    const auto dot = table.indexOf(u'.');
    const QString schema = dot < 0 ? QString() : sql::identifier(table.left(dot)) + u'.';
    return SelectSQL("PRAGMA " + schema + pragma + u'(' + sql::identifier(table.mid(dot + 1)) + u')');
}

Ref<RowSet> SQLiteDatabase::columnsOf(RowSet& tableInfo)
{
    auto columns = makeRef<RowSet>(QStringList{"ColumnName", "FieldType", "IsPrimary", "NotNull", "Length"});
    for (const RowSet& row : tableInfo) {
        const QString type = row.Column("type").StringValue();
        columns->appendRow({row.Column("name").Value(), type, row.Column("pk").BooleanValue(),
                            row.Column("notnull").BooleanValue(), declaredLength(type)});
    }
    return columns;
}

Ref<RowSet> SQLiteDatabase::indexesOf(RowSet& indexList)
{
    auto indexes = makeRef<RowSet>(QStringList{"IndexName"});
    for (const RowSet& row : indexList)
        indexes->appendRow({row.Column("name").Value()});
    return indexes;
}

Ref<RowSet> SQLiteDatabase::TableColumns(const QString& table)
{
    return columnsOf(*tablePragma("table_info", table));
}

Ref<RowSet> SQLiteDatabase::TableIndexes(const QString& table)
{
    return indexesOf(*tablePragma("index_list", table));
}

void SQLiteDatabase::AttachDatabase(const FolderItem& file, const QString& name, const QString& key)
{
    requireNoTransaction("attach a database");
    const QString otherPath = file.NativePath();
    if (!QFileInfo(otherPath).isFile())
        throw DatabaseException(
            QFileInfo(otherPath).fileName() + ": the file does not exist (unable to open database file)", kCannotOpen);
    if (key.isEmpty() || connection().encrypts()) {
        connection().attach(otherPath, name, key);
        return;
    }
    if (!DatabaseFile)
        throw DatabaseException("An encrypted file cannot be attached to a database in memory.", kGeneralError);

    auto reopened = std::make_shared<sql::Connection>(sql::Connection::Options{.path = path(),
                                                                               .key = {},
                                                                               .busyTimeoutMs = BusyTimeoutMs,
                                                                               .forceCipherEngine = true,
                                                                               .countsCommits = CountsOwnCommits});
    const auto attached = connection().run("PRAGMA database_list");
    for (const RowSet& row : *attached) {
        if (row.Column("seq").IntegerValue() > 1) // 0 is the main database, 1 the temporary one.
            reopened->attach(row.Column("file").StringValue(), row.Column("name").StringValue(), {});
    }
    reopened->attach(otherPath, name, key);
    m_connection = waitingAsTheWindowMay(std::move(reopened));
}

void SQLiteDatabase::DetachDatabase(const QString& name)
{
    ExecuteSQL("DETACH DATABASE " + sql::identifier(name));
}

void SQLiteDatabase::Encrypt(const QString& key)
{
    if (!IsConnected() || !DatabaseFile)
        throw DatabaseException("Only an open database file can be encrypted or decrypted.", kGeneralError);
    requireNoTransaction("change the encryption");
    if (key == EncryptionKey)
        return;
    if (!QFileInfo(path()).isWritable())
        throw DatabaseException("attempt to write a readonly database", kReadOnly);

    if (EncryptionKey.isEmpty())
        dropTablesOfModulesTheCipherLacks(connection());
    // A reader that gave way would come back to the file as it is replaced, under the key that it had.
    sql::letReadersReadToTheirEnd(path());
    letBackgroundReadsEnd().reset();
    Close();
    try {
        replaceByCopyUnderKey({.path = path(), .key = EncryptionKey, .busyTimeoutMs = BusyTimeoutMs}, key);
    } catch (const DatabaseException&) {
        Connect();
        throw;
    }
    EncryptionKey = key;
    // The copy derived the old key again; it is no longer the file's.
    sql::Connection::forgetDerivedKey();
    Connect();
}

void SQLiteDatabase::Decrypt()
{
    Encrypt({});
}

bool SQLiteDatabase::MayBeDatabase(const FolderItem& file)
{
    constexpr qint64 kSmallestPageSize = 512;
    const QFileInfo info(file.NativePath());
    return info.isFile() && info.size() > 0 && info.size() % kSmallestPageSize == 0;
}

bool SQLiteDatabase::IsPlainFile(const FolderItem& file)
{
    static const QByteArray header("SQLite format 3", 16); // with its closing NUL
    QFile opened(file.NativePath());
    return opened.open(QIODevice::ReadOnly) && opened.read(header.size()) == header;
}

void SQLiteDatabase::SaveSnapshot(const FolderItem& target)
{
    if (DatabaseFile && QFileInfo(target.NativePath()) == QFileInfo(path()))
        throw DatabaseException("A database cannot be copied onto itself.", kGeneralError);
    Replacement replacement(target.NativePath());
    const auto optionsFor = [this](const QString& file) {
        return sql::Connection::Options{.path = file,
                                        .key = EncryptionKey,
                                        .busyTimeoutMs = BusyTimeoutMs,
                                        .forceCipherEngine = connection().encrypts()};
    };
    try {
        sql::Connection copy(optionsFor(replacement.path()));
        // A connection cannot be copied from while it is writing; a second one sees what is committed.
        if (InTransaction() && DatabaseFile)
            sql::Connection(optionsFor(path())).copyTo(copy);
        else
            connection().copyTo(copy);
    } catch (const DatabaseException& error) {
        // Named by the file that the copy was to become, not by the one beside it that it was written into.
        QString message = error.Message;
        throw DatabaseException(message.replace(QFileInfo(replacement.path()).fileName(), target.Name()),
                                error.ErrorNumber);
    }
    replacement.commit();
}
