#include "platform/sql/sqlite_connection.h"

#include "platform/base/exception.h"
#include "platform/base/guard.h"
#include "platform/sql/key_derivation.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/sqlite_functions.h"
#include "platform/sql/sqlite_temp_files.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sql {
namespace {

// Read through the engine's own handle: closing one of our own would drop every lock that this process holds on the
// file.
QByteArray firstBytesOf(const Engine& engine, sqlite3* handle, int size)
{
    sqlite3_file* file = nullptr;
    if (engine.file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    return file->pMethods->xRead(file, bytes.data(), size, 0) == SQLITE_OK ? bytes : QByteArray();
}

// The commits of this process's connections that changed a file, by the count of the file's commits (commitCount)
// from which each raised it. One is counted as it begins, under the file's write lock, and settled once it has ended:
// a commit that failed is let go, and one whose end is still to come is waited for by whoever asks for it, as the
// window does right after the commit has let go of the lock. The oldest are let go past a bound: a commit not found is
// only taken for another program's.
struct CountedCommit {
    QString file;
    qint64 from;
    bool settled;
};

struct CountedCommits {
    std::mutex mutex;
    std::condition_variable settling;
    std::vector<CountedCommit> commits;
};

CountedCommits& countedCommits()
{
    static CountedCommits counted;
    return counted;
}

void forgetOwnCommitsWhere(const std::function<bool(const CountedCommit&)>& forgotten)
{
    CountedCommits& counted = countedCommits();
    {
        const std::lock_guard lock(counted.mutex);
        std::erase_if(counted.commits, forgotten);
    }
    counted.settling.notify_all();
}

void countCommit(const QString& file, qint64 from, bool settled)
{
    constexpr std::size_t kMostCounted = 4096;
    CountedCommits& counted = countedCommits();
    const std::lock_guard lock(counted.mutex);
    std::erase_if(counted.commits, [&](const CountedCommit& each) { return each.file == file && each.from == from; });
    if (counted.commits.size() >= kMostCounted)
        counted.commits.erase(counted.commits.begin());
    counted.commits.push_back({file, from, settled});
}

// The commit counted from `from` as begun has ended: as the program's own where `own`, else it is let go.
void settleCounted(const QString& file, qint64 from, bool own)
{
    CountedCommits& counted = countedCommits();
    {
        const std::lock_guard lock(counted.mutex);
        const auto found = std::ranges::find_if(counted.commits, [&](const CountedCommit& each) {
            return each.file == file && each.from == from && !each.settled;
        });
        if (found != counted.commits.end() && own)
            found->settled = true;
        else if (found != counted.commits.end())
            counted.commits.erase(found);
    }
    counted.settling.notify_all();
}

constexpr int kWriteVersion = 18, kReadVersion = 19;
// A write-ahead log's counts are kept apart from those of a header's change counter, which a file that changes its
// journal would otherwise mix.
constexpr qint64 kLogCounts = qint64(1) << 32;

// The count of commits in the index of the file's write-ahead log, which every connection to the file shares in
// memory, as the engine's own connection maps it: each commit raises it by one, and nothing else does, not even a
// restart of the log from its first frame. Read only where the file's journal is a write-ahead log that the connection
// has open: a map of our own would open the index for a connection that does not read it, and keep its lock.
std::optional<quint32> commitsInLogOf(const Engine& engine, sqlite3* handle, const QByteArray& header)
{
    if (!writeAheadLogIn(header))
        return std::nullopt;
    sqlite3_file* file = nullptr;
    sqlite3_file* log = nullptr;
    if (engine.file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap ||
        engine.file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return std::nullopt;
    constexpr int kRegionSize = 32768, kHeaderSize = 48, kChecksummed = 40, kInitialized = 12, kCommits = 8;
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kRegionSize, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    const auto* shared = static_cast<const volatile unsigned char*>(region);
    const auto word = [](const std::array<unsigned char, kHeaderSize>& bytes, int at) {
        quint32 value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    // The engine writes the header's second copy first: a writer may be between the two, so they are read until they
    // agree and their sum is right, as the engine reads them.
    constexpr int kTries = 100;
    for (int tries = 0; tries < kTries; ++tries) {
        std::array<unsigned char, kHeaderSize> first{}, second{};
        for (int i = 0; i < kHeaderSize; ++i)
            first[size_t(i)] = shared[i];
        std::atomic_thread_fence(std::memory_order_seq_cst);
        for (int i = 0; i < kHeaderSize; ++i)
            second[size_t(i)] = shared[kHeaderSize + i];
        if (first != second)
            continue;
        if (first[kInitialized] == 0)
            return std::nullopt;
        quint32 sum1 = 0, sum2 = 0;
        for (int at = 0; at < kChecksummed; at += 8) {
            sum1 += word(first, at) + sum2;
            sum2 += word(first, at + 4) + sum1;
        }
        if (sum1 == word(first, kChecksummed) && sum2 == word(first, kChecksummed + 4))
            return word(first, kCommits);
    }
    return std::nullopt;
}

} // namespace

QByteArray Connection::firstBytes(int size) const
{
    return firstBytesOf(m_engine, handle(), size);
}

std::optional<qint64> changeCounterIn(const QByteArray& header)
{
    constexpr int kCounter = 24;
    if (header.size() < kFileHeaderSize || !header.startsWith(QByteArray("SQLite format 3\0", 16)) ||
        header[kWriteVersion] != 1 || header[kReadVersion] != 1)
        return std::nullopt;
    return qFromBigEndian<quint32>(header.constData() + kCounter);
}

bool writeAheadLogIn(const QByteArray& header)
{
    constexpr char kWriteAheadLog = 2;
    return header.size() >= kFileHeaderSize && header.startsWith(QByteArray("SQLite format 3\0", 16)) &&
           header[kWriteVersion] == kWriteAheadLog && header[kReadVersion] == kWriteAheadLog;
}

std::optional<qint64> Connection::commitCount() const
{
    const QByteArray header = firstBytes(kFileHeaderSize);
    if (const std::optional<qint64> counter = changeCounterIn(header))
        return counter;
    if (const std::optional<quint32> commits = commitsInLogOf(m_engine, handle(), header))
        return kLogCounts + *commits;
    return std::nullopt;
}

bool ownCommitFrom(const QString& path, qint64 counter)
{
    // Long past the few microseconds between a commit's end and its settling.
    constexpr auto kLongestSettling = std::chrono::seconds(1);
    CountedCommits& counted = countedCommits();
    std::unique_lock lock(counted.mutex);
    const auto found = [&] {
        return std::ranges::find_if(
            counted.commits, [&](const CountedCommit& each) { return each.file == path && each.from == counter; });
    };
    counted.settling.wait_for(lock, kLongestSettling,
                              [&] { return found() == counted.commits.end() || found()->settled; });
    return found() != counted.commits.end() && found()->settled;
}

void forgetOwnCommits(const QString& path, qint64 below, qint64 from)
{
    forgetOwnCommitsWhere(
        [&](const CountedCommit& each) { return each.file == path && (each.from < below || each.from >= from); });
}

// Called by the engine as a commit begins, under the file's write lock, so that no other connection commits before it
// has ended. With a rollback journal, a commit that changed a page of the file has its journal open, and raises the
// change counter by one from what lies on the disk now: the file's first page, which holds the counter, stays in the
// cache until the commit, however much of the rest was written out before. With a write-ahead log, the commit raises
// the count of commits in the log's index by one, where it writes a frame, which is told after it (walCommitted).
int Connection::commitBegins(void* connection)
{
    auto& self = *static_cast<Connection*>(connection);
    try {
        // A commit of the same script before this one has ended well, or this one would not have begun.
        if (self.m_countedFrom)
            self.settleCommit(SQLITE_OK);
        if (self.m_file.isEmpty())
            return 0;
        const QByteArray header = self.firstBytes(kFileHeaderSize);
        if (const std::optional<qint64> from = changeCounterIn(header)) {
            sqlite3_file* journal = nullptr;
            if (self.m_engine.file_control(self.handle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) !=
                    SQLITE_OK ||
                !journal || !journal->pMethods)
                return 0;
            countCommit(self.m_file, *from, false);
            self.m_countedFrom = from;
        } else if (const std::optional<quint32> commits = commitsInLogOf(self.m_engine, self.handle(), header)) {
            countCommit(self.m_file, kLogCounts + *commits, false);
            self.m_countedFrom = kLogCounts + *commits;
            self.m_countedInLog = true;
        }
    } catch (...) {
        // Not counted: taken for another program's.
    }
    return 0; // the commit goes on
}

// Called by the engine after each commit that wrote frames to a write-ahead log, with the last of them, once the write
// lock has been let go: the commit counted as it began raised the log's count by one. It stands in for the engine's
// own, which copies the log back into the file once it has grown to the usual thousand frames.
int Connection::walCommitted(void* connection, sqlite3* handle, const char* database, int frames)
{
    auto& self = *static_cast<Connection*>(connection);
    if (std::strcmp(database, "main") == 0 && self.m_countedFrom && self.m_countedInLog) {
        settleCounted(self.m_file, *self.m_countedFrom, true);
        self.m_countedFrom.reset();
        self.m_countedInLog = false;
    }
    constexpr int kFramesCopiedBack = 1000;
    if (frames >= kFramesCopiedBack)
        self.m_engine.wal_checkpoint(handle, database);
    return SQLITE_OK;
}

void Connection::settleCommit(int result)
{
    // A step that hands a row has not ended its statement, nor the commit that it may make.
    if (!m_countedFrom || result == SQLITE_ROW)
        return;
    // A commit to a log that was not told to walCommitted wrote no frame.
    const bool own = (result == SQLITE_OK || result == SQLITE_DONE) && !m_countedInLog;
    settleCounted(m_file, *m_countedFrom, own);
    m_countedFrom.reset();
    m_countedInLog = false;
}

namespace {

constexpr int kSaltSize = 16; // The engine keeps a file's salt in its first bytes.
constexpr int kPageKeySize = 32;
// What the engines of the versions whose derivation is known take by default.
constexpr int kUsualIterations = 64000;

// Reads the schema, where a wrong key or a file that is no database shows.
const QString kFirstRead = "SELECT count(*) FROM sqlite_master";

std::atomic<int> connectionsOpened = 0;
std::atomic<int> statementsPrepared = 0;
// Of the StatementsPrepared that lives, where one does.
std::atomic<bool> notingPrepared = false;
std::mutex notedPreparedMutex;
QStringList notedPrepared;

// To the engine a file under another key and a file of another kind look alike. Only a whole number of pages can be
// a database, which tells most foreign files apart, so that nobody is asked for the password of a letter.
[[noreturn]] void throwOpenError(const DatabaseException& error, const QString& path)
{
    if (error.ErrorNumber != SQLITE_NOTADB)
        throw error;
    const QFileInfo file(path);
    if (!SQLiteDatabase::MayBeDatabase(FolderItem(path)))
        throw DatabaseException(file.fileName() + ": the file is not a database, or is incomplete", SQLITE_NOTADB);
    throw DatabaseException(file.fileName() + ": the encryption key is wrong or missing", SQLiteDatabase::kWrongKey);
}

// What a failure that lies in the file rather than in the statement means to the user. Empty for the others.
QString meaning(int code, const QString& path)
{
    const QFileInfo file(path);
    switch (code) {
    case SQLITE_BUSY: return "the file is in use by another program or connection; try again in a moment";
    case SQLITE_READONLY: return "the file or its folder may only be read, so nothing can be changed";
    case SQLITE_CORRUPT: return "the file is damaged or incomplete";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_IOERR: return "the file could not be read or written";
    case SQLITE_CANTOPEN:
        if (!file.exists())
            return "the file does not exist";
        if (file.isDir())
            return "this is a folder, not a file";
        return "the file or its folder may not be read or written";
    default: return {};
    }
}

// An absolute path can be mistaken neither for ":memory:" nor for a "file:" address.
QString engineName(const QString& path)
{
    return path.isEmpty() ? QString(":memory:") : QFileInfo(path).absoluteFilePath();
}

// The engine stops reading at a NUL, which would cut off whatever follows, a WHERE clause for instance.
QByteArray statementText(const QString& sql)
{
    if (sql.contains(QChar::Null))
        throw DatabaseException("The statement contains a NUL character.", SQLITE_ERROR);
    return sql.toUtf8();
}

QStringView firstWord(QStringView sql)
{
    sql = sql.trimmed();
    qsizetype end = 0;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    return sql.first(end);
}

bool startsWith(const QString& sql, std::initializer_list<QStringView> commands)
{
    const QStringView first = firstWord(sql);
    return std::any_of(commands.begin(), commands.end(),
                       [first](QStringView command) { return first.compare(command, Qt::CaseInsensitive) == 0; });
}

// A statement that preparing does nothing of.
bool keptPrepared(const QString& sql)
{
    return startsWith(sql, {u"SELECT"});
}

bool changesSchema(const QString& sql)
{
    return startsWith(sql, {u"CREATE", u"DROP", u"ALTER"});
}

// The engine counts these as reading, while they change which tables a name reaches.
bool changesDatabases(const QString& sql)
{
    return startsWith(sql, {u"ATTACH", u"DETACH"});
}

QString pragmaValue(Connection& connection, const QString& name)
{
    const auto rows = connection.run("PRAGMA " + name);
    return rows->ColumnCount() == 1 ? rows->StringAt(0) : QString();
}

// The iterations with which the engine derives a page key from a passphrase, if it derives it as pageKeyText does;
// otherwise 0. Asked once, of a connection in memory.
int engineIterations()
{
    static const int iterations = [] {
        try {
            Connection probe({.forceCipherEngine = true});
            if (!pragmaValue(probe, "cipher_version").startsWith("3."))
                return 0;
            return qMax(pragmaValue(probe, "cipher_default_kdf_iter").toInt(), 0);
        } catch (const DatabaseException&) {
            return 0;
        }
    }();
    return iterations;
}

QByteArray saltOf(const Engine& engine, sqlite3* handle)
{
    return firstBytesOf(engine, handle, kSaltSize);
}

// The page key that the engine would derive from the passphrase and the salt, written as x'<hex>', the form in which
// the engine takes a key as the page key itself. It still reads the salt, and derives the key of the pages' checksums
// from the page key as always, so the file opens under the same keys as with the passphrase.
QByteArray pageKeyText(const QByteArray& passphrase, const QByteArray& salt, int iterations)
{
    QByteArray key = pbkdf2HmacSha1(passphrase, salt, iterations, kPageKeySize);
    const ScopeExit wipeKey([&key] { wipe(key); });
    QByteArray hex = key.toHex();
    const ScopeExit wipeHex([&hex] { wipe(hex); });
    QByteArray text;
    text.reserve(hex.size() + 3);
    text.append("x'").append(hex).append('\'');
    return text;
}

// The page key derived last, with the passphrase, salt and iterations that it was derived from. Each reader of an
// encrypted file opens a connection of its own, and whoever starts it waits until it has opened: the derivation at
// each opening held the window for each linked view of a long selection. Both are kept until another key is derived,
// a database closes or the program ends, and wiped then. A reader that opens its connection while the program ends,
// after that, derives its key again and keeps none.
class LastDerivedKey {
public:
    // At the program's exit.
    void end()
    {
        const std::lock_guard lock(m_mutex);
        forget();
        m_ended = true;
    }

    QByteArray pageKeyText(const QByteArray& passphrase, const QByteArray& salt, int iterations)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_iterations == iterations && m_salt == salt && m_passphrase == passphrase)
                return QByteArray(m_keyText.constData(), m_keyText.size());
        }
        QByteArray keyText = sql::pageKeyText(passphrase, salt, iterations);
        keep(passphrase, salt, iterations, keyText);
        return keyText;
    }

    void keep(const QByteArray& passphrase, const QByteArray& salt, int iterations, const QByteArray& keyText)
    {
        const std::lock_guard lock(m_mutex);
        forget();
        if (m_ended)
            return;
        // Copies of their own, as pageKeyText hands out: no text of the cache is shared with a caller, which may
        // wipe or free its own on another thread while this one is forgotten. wipe() detaches a shared text and
        // overwrites only its copy, so two threads wiping the two sides of one text at once could both copy it and
        // leave the key itself unwiped where it is freed.
        m_passphrase = QByteArray(passphrase.constData(), passphrase.size());
        m_keyText = QByteArray(keyText.constData(), keyText.size());
        m_salt = QByteArray(salt.constData(), salt.size());
        m_iterations = iterations;
    }

    void forgetNow()
    {
        const std::lock_guard lock(m_mutex);
        forget();
    }

    bool keeps()
    {
        const std::lock_guard lock(m_mutex);
        return !m_keyText.isEmpty() || !m_passphrase.isEmpty();
    }

private:
    void forget()
    {
        wipe(m_passphrase);
        wipe(m_keyText);
        m_passphrase.clear();
        m_keyText.clear();
        m_iterations = 0;
    }

    std::mutex m_mutex;
    QByteArray m_passphrase;
    QByteArray m_salt;
    int m_iterations = 0;
    QByteArray m_keyText;
    bool m_ended = false;
};

// Never destroyed: a reader's thread, which ends at the program's exit (reader_threads.h), may be the first to ask.
LastDerivedKey& lastDerivedKey()
{
    static auto* const key = [] {
        auto* made = new LastDerivedKey;
        std::atexit([] { lastDerivedKey().end(); });
        return made;
    }();
    return *key;
}

} // namespace

void Connection::forgetDerivedKey()
{
    lastDerivedKey().forgetNow();
}

bool Connection::keepsDerivedKey()
{
    return lastDerivedKey().keeps();
}

int Connection::openedSoFar()
{
    return connectionsOpened.load();
}

Connection::KeyAhead::~KeyAhead()
{
    wipe(keyText);
}

// For the first connection with a key alone, and only while the engine is not loaded: until then no connection of
// this process can hold a lock on the file, which closing another handle on it would drop, and this one takes none
// before it has the key. The first encrypted file of a run, the personal settings at the start, is thus opened in the
// time that loading the engine takes rather than in that time and the derivation's.
std::future<Connection::KeyAhead> Connection::deriveKeyAhead(const Options& options)
{
    static std::atomic<bool> derivedOnce = false;
    if (options.key.isEmpty() || options.path.isEmpty() || Engine::cipherIsLoading() || derivedOnce.exchange(true))
        return {};
    return std::async(std::launch::async, [path = options.path, passphrase = options.key] {
        KeyAhead ahead;
        QByteArray key = passphrase.toUtf8();
        const ScopeExit wipeKey([&key] { wipe(key); });
        if (key.startsWith("x'") || key.startsWith("X'"))
            return ahead;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ahead;
        const QByteArray salt = file.read(kSaltSize);
        file.close();
        if (salt.size() == kSaltSize) {
            ahead.salt = salt;
            ahead.iterations = kUsualIterations;
            ahead.keyText = pageKeyText(key, salt, kUsualIterations);
        }
        return ahead;
    });
}

Connection::Connection(const Options& options)
    : m_keyAhead(deriveKeyAhead(options)),
      m_engine(options.key.isEmpty() && !options.forceCipherEngine ? Engine::plain() : Engine::cipher()),
      m_handle(nullptr, m_engine.close_v2), m_path(options.path)
{
    m_serial = ++connectionsOpened;
    try {
        const int flags = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                          (options.create && !options.readOnly ? SQLITE_OPEN_CREATE : 0);
        sqlite3* opened = nullptr;
        const char* layer = options.closesTempFilesAside ? tempFilesClosedAside(m_engine) : nullptr;
        const int result = m_engine.open_v2(QFile::encodeName(engineName(options.path)), &opened, flags, layer);
        m_handle.reset(opened);
        check(result);
        if (!options.key.isEmpty())
            applyKey(options.key);
        m_engine.busy_timeout(handle(), options.busyTimeoutMs);
        addFunctions(m_engine, handle());
        if (options.countsCommits && !options.path.isEmpty()) {
            m_file = options.path;
            m_engine.commit_hook(handle(), &Connection::commitBegins, this);
            m_engine.wal_hook(handle(), &Connection::walCommitted, this);
        }
        // Otherwise renaming a table to its backup name drags the triggers of other tables along.
        run("PRAGMA legacy_alter_table=ON");
        if (!options.readsFirstLater)
            run(kFirstRead);
    } catch (const DatabaseException& error) {
        throwOpenError(error, options.path);
    }
}

Connection::~Connection()
{
    dropKeptStatements();
    settleCommit(SQLITE_ABORT);
}

void Connection::dropKeptStatements()
{
    m_kept.clear();
    ++m_schemaChanges;
}

void Connection::readFirst()
{
    try {
        run(kFirstRead);
    } catch (const DatabaseException& error) {
        throwOpenError(error, m_path);
    }
}

// The engine derives the page key from a passphrase at every opening, and takes tens of milliseconds for it. So the
// key is derived here wherever that gives the same key: for a file that already has its salt, on an engine whose
// derivation is known. The engine would take a passphrase in the form x'<hex>' as a page key itself, so such a one
// is passed on as it is.
void Connection::applyKey(const QString& passphrase)
{
    QByteArray key = passphrase.toUtf8();
    const ScopeExit wipeKey([&key] { wipe(key); });
    const bool derives = !m_path.isEmpty() && !key.startsWith("x'") && !key.startsWith("X'");
    // Neither reading the salt through the engine's handle nor asking the engine takes a lock on the file; the key
    // derived ahead is taken before anything does.
    const QByteArray salt = derives ? saltOf(m_engine, handle()) : QByteArray();
    const int iterations = derives && !salt.isEmpty() ? engineIterations() : 0;
    const KeyAhead ahead = m_keyAhead.valid() ? m_keyAhead.get() : KeyAhead();
    if (iterations > 0) {
        const bool derived = ahead.iterations == iterations && ahead.salt == salt;
        if (derived)
            lastDerivedKey().keep(key, salt, iterations, ahead.keyText);
        QByteArray pageKey = derived ? ahead.keyText : lastDerivedKey().pageKeyText(key, salt, iterations);
        wipe(key);
        key = std::move(pageKey);
    }
    check(m_engine.key(handle(), key.constData(), int(key.size())));
}

Ref<RowSet> Connection::run(const QString& sql, const QVariantList& values)
{
    return Statement(*this, sql).run(values);
}

void Connection::runScript(const QString& statements)
{
    const ScopeExit schemaMayHaveChanged([this] { dropKeptStatements(); });
    const int result = m_engine.exec(handle(), statementText(statements), nullptr, nullptr, nullptr);
    settleCommit(result);
    check(result);
}

void Connection::attach(const QString& path, const QString& name, const QString& key)
{
    const ScopedValue failuresName(m_path, path);
    try {
        // Without KEY an encrypted connection would try its own key on the other file.
        if (encrypts())
            run("ATTACH DATABASE ? AS " + identifier(name) + " KEY ?", {engineName(path), key});
        else
            run("ATTACH DATABASE ? AS " + identifier(name), {engineName(path)});
    } catch (const DatabaseException& error) {
        throwOpenError(error, path);
    }
}

void Connection::copyTo(Connection& target)
{
    sqlite3_backup* backup = m_engine.backup_init(target.handle(), "main", handle(), "main");
    if (!backup)
        target.check(m_engine.errcode(target.handle()));
    const int stepResult = m_engine.backup_step(backup, -1);
    // The end of a copy gives the engine's detailed code, a write that failed for one, which is told as its kind.
    constexpr int kPrimaryCode = 0xff;
    target.check(m_engine.backup_finish(backup) & kPrimaryCode);
    // The target holds another schema and other rows now.
    target.dropKeptStatements();
    if (stepResult != SQLITE_DONE)
        throw DatabaseException("database is locked", stepResult);
}

void Connection::check(int code) const
{
    if (code == SQLITE_OK)
        return;
    // The engine calls such a file read-only, which does not tell the user how to rescue what is still unsaved.
    if (code == SQLITE_READONLY && m_engine.extended_errcode(handle()) == SQLITE_READONLY_DBMOVED) {
        throw DatabaseException("The database file has been moved, replaced or deleted since it was opened. "
                                "Put it back, or open the database again.",
                                code);
    }
    const QString message = QString::fromUtf8(m_engine.errmsg(handle()));
    const QString meant = meaning(code, m_path);
    if (meant.isEmpty())
        throw DatabaseException(message, code);
    const QString subject = m_path.isEmpty() ? QString("The database in memory") : QFileInfo(m_path).fileName();
    throw DatabaseException(QString("%1: %2 (%3)").arg(subject, meant, message), code);
}

void Connection::releaseCache()
{
    m_engine.db_release_memory(handle());
}

Statement::Statement(Connection& connection, const QString& sql)
    : m_connection(connection), m_engine(connection.engine()), m_handle(nullptr, m_engine.finalize)
{
    const QByteArray text = statementText(sql);
    ++statementsPrepared;
    if (notingPrepared.load(std::memory_order_relaxed))
        StatementsPrepared::note(sql);
    sqlite3_stmt* prepared = nullptr;
    const char* rest = nullptr;
    m_connection.check(m_engine.prepare_v2(m_connection.handle(), text.constData(), -1, &prepared, &rest));
    m_handle.reset(prepared);
    refuseSecondStatement(rest);
    m_changesSchema = (!m_engine.stmt_readonly(prepared) && changesSchema(sql)) || changesDatabases(sql);
}

// Skips blanks, semicolons and comments by hand: merely preparing the rest would already carry out some pragmas.
void Statement::refuseSecondStatement(const char* rest) const
{
    std::string_view text(rest);
    const auto skipPast = [&text](std::string_view end) {
        const auto position = text.find(end, 2);
        text.remove_prefix(position == text.npos ? text.size() : position + end.size());
    };
    while (!text.empty()) {
        if (text.starts_with("--"))
            skipPast("\n");
        else if (text.starts_with("/*"))
            skipPast("*/");
        else if (text.front() == ';' || std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        else
            throw DatabaseException("Only one statement can be run at a time.", SQLITE_ERROR);
    }
}

bool Statement::writes() const
{
    return m_handle && !m_engine.stmt_readonly(m_handle.get());
}

bool Statement::sortedAScan() const
{
    return m_handle && m_engine.stmt_status(m_handle.get(), SQLITE_STMTSTATUS_SORT, 0) > 0 &&
           m_engine.stmt_status(m_handle.get(), SQLITE_STMTSTATUS_FULLSCAN_STEP, 0) > 0;
}

Ref<RowSet> Statement::run(const QVariantList& values, const Database::RowVisitor& visit)
{
    if (!m_handle)
        return makeRef<RowSet>();
    const auto rewind = qScopeGuard([this] { reset(); });
    bind(values);
    // The first step may compile the statement anew against a changed table, so the names are read after it.
    bool hasRow = step();
    auto rows = makeRef<RowSet>(columnNames());
    if (ColumnSourcesKept::asked())
        rows->setColumnSources(columnSources());
    for (RowSet& filled = *rows; hasRow; hasRow = step()) {
        appendCurrentRow(filled);
        if (visit) {
            visit(filled);
            filled.clearRows();
        }
    }
    // The statements kept would be prepared again at their next runs; they are let go of here rather than kept for
    // tables that may be gone.
    if (m_changesSchema)
        m_connection.dropKeptStatements();
    return rows;
}

void Statement::runInPages(const QVariantList& values, const std::function<bool(Ref<RowSet> page)>& take)
{
    if (!m_handle)
        return;
    const auto rewind = qScopeGuard([this] { reset(); });
    bind(values);
    handInPages([this] { return step(); }, take);
}

void Statement::runInPagesForEach(const std::vector<qint64>& ids, const std::function<bool(Ref<RowSet> page)>& take)
{
    if (!m_handle)
        return;
    const auto rewind = qScopeGuard([this] { reset(); });
    auto next = ids.begin();
    bool running = false;
    handInPages(
        [&] {
            for (;;) {
                if (running && step())
                    return true;
                if (next == ids.end())
                    return false;
                reset();
                m_connection.check(m_engine.bind_int64(m_handle.get(), 1, *next++));
                running = true;
            }
        },
        take);
}

void Statement::handInPages(const std::function<bool()>& nextRow, const std::function<bool(Ref<RowSet> page)>& take)
{
    constexpr int kFirstPageRows = 64;
    constexpr int kLargestPageRows = 4096;
    bool hasRow = nextRow();
    const QStringList names = columnNames();
    for (int pageRows = kFirstPageRows; hasRow; pageRows = std::min(2 * pageRows, kLargestPageRows)) {
        auto page = makeRef<RowSet>(names);
        for (int row = 0; row < pageRows && hasRow; ++row, hasRow = nextRow())
            appendCurrentRow(*page);
        if (!take(std::move(page)))
            return;
    }
}

std::vector<qint64> Statement::integers(const QVariantList& values)
{
    std::vector<qint64> numbers;
    if (!m_handle)
        return numbers;
    const auto rewind = qScopeGuard([this] { reset(); });
    bind(values);
    while (step())
        numbers.push_back(m_engine.value_int64(m_engine.column_value(m_handle.get(), 0)));
    return numbers;
}

void Statement::bind(const QVariantList& values)
{
    const int expected = m_engine.bind_parameter_count(m_handle.get());
    if (values.size() != expected) {
        throw DatabaseException(QString("The statement takes %1 values but got %2.").arg(expected).arg(values.size()),
                                SQLITE_RANGE);
    }
    for (int i = 0; i < expected; ++i)
        m_connection.check(bindOne(i + 1, storedForm(values[i])));
}

int Statement::bindOne(int position, const QVariant& value)
{
    sqlite3_stmt* statement = m_handle.get();
    switch (value.typeId()) {
    case QMetaType::LongLong: return m_engine.bind_int64(statement, position, value.toLongLong());
    case QMetaType::Double: return m_engine.bind_double(statement, position, value.toDouble());
    case QMetaType::QString: {
        const QByteArray text = value.toString().toUtf8();
        return m_engine.bind_text64(statement, position, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case QMetaType::QByteArray: {
        // The bytes are shared with the caller's value, which holds them until the run that binds them has ended, and
        // every run binds its values again: the ids of a long list, megabytes, that the engine copied first took a
        // reader longer than the look-up of a page of its rows.
        const QByteArray bytes = value.toByteArray();
        return m_engine.bind_blob64(statement, position, bytes.constData(), bytes.size(), SQLITE_STATIC);
    }
    default: return m_engine.bind_null(statement, position);
    }
}

int Statement::preparedSoFar()
{
    return statementsPrepared.load();
}

StatementsPrepared::StatementsPrepared()
{
    const std::lock_guard lock(notedPreparedMutex);
    [[maybe_unused]] const bool another = notingPrepared.exchange(true);
    Q_ASSERT(!another);
    notedPrepared.clear();
}

StatementsPrepared::~StatementsPrepared()
{
    const std::lock_guard lock(notedPreparedMutex);
    notingPrepared = false;
    notedPrepared.clear();
}

QStringList StatementsPrepared::texts() const
{
    const std::lock_guard lock(notedPreparedMutex);
    return notedPrepared;
}

void StatementsPrepared::note(const QString& sql)
{
    const std::lock_guard lock(notedPreparedMutex);
    if (notingPrepared.load())
        notedPrepared << sql;
}

void Statement::clearBindings()
{
    if (m_handle)
        m_engine.clear_bindings(m_handle.get());
}

// A statement left before its end commits what it wrote as it is reset, and tells there how that went.
void Statement::reset()
{
    m_connection.settleCommit(m_engine.reset(m_handle.get()));
}

bool Statement::step()
{
    const int result = m_engine.step(m_handle.get());
    m_connection.settleCommit(result);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        m_connection.check(result);
    return result == SQLITE_ROW;
}

QStringList Statement::columnNames() const
{
    QStringList names;
    for (int i = 0, count = m_engine.column_count(m_handle.get()); i < count; ++i)
        names << QString::fromUtf8(m_engine.column_name(m_handle.get(), i));
    return names;
}

std::vector<ColumnSource> Statement::columnSources() const
{
    if (!m_engine.column_table_name || !m_engine.column_origin_name)
        return {};
    std::vector<ColumnSource> sources;
    for (int i = 0, count = m_engine.column_count(m_handle.get()); i < count; ++i)
        sources.push_back({QString::fromUtf8(m_engine.column_table_name(m_handle.get(), i)),
                           QString::fromUtf8(m_engine.column_origin_name(m_handle.get(), i))});
    return sources;
}

void Statement::appendCurrentRow(RowSet& rows) const
{
    sqlite3_stmt* statement = m_handle.get();
    for (int i = 0, count = rows.ColumnCount(); i < count; ++i) {
        sqlite3_value* value = m_engine.column_value(statement, i);
        switch (m_engine.value_type(value)) {
        case SQLITE_INTEGER: rows.appendInteger(m_engine.value_int64(value)); break;
        case SQLITE_FLOAT: rows.appendDouble(m_engine.value_double(value)); break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(m_engine.value_text(value));
            rows.appendText(text, m_engine.value_bytes(value));
            break;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(m_engine.value_blob(value));
            rows.appendBlob(bytes, m_engine.value_bytes(value));
            break;
        }
        default: rows.appendNull();
        }
    }
}

KeptStatement::KeptStatement(Connection& connection, const QString& sql)
    : m_connection(connection), m_sql(sql), m_exceptionsBefore(std::uncaught_exceptions())
{
    auto& kept = m_connection.m_kept;
    const auto found = std::find_if(kept.begin(), kept.end(), [&sql](const auto& one) { return one.sql == sql; });
    if (found != kept.end()) {
        m_statement = std::move(found->statement);
        kept.erase(found);
    } else {
        m_statement = std::make_unique<Statement>(connection, sql);
    }
}

KeptStatement::~KeptStatement()
{
    const bool failed = std::uncaught_exceptions() > m_exceptionsBefore;
    if (failed || !keptPrepared(m_sql) || m_statement->writes())
        return;
    auto& kept = m_connection.m_kept;
    // A run within this one's run of the same text has kept its own meanwhile.
    if (std::any_of(kept.begin(), kept.end(), [this](const auto& one) { return one.sql == m_sql; }))
        return;
    m_statement->clearBindings();
    if (kept.size() >= size_t(kMostKept))
        kept.erase(kept.begin());
    kept.push_back({std::move(m_sql), std::move(m_statement)});
}

} // namespace sql
