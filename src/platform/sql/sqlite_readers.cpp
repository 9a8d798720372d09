// The coordination of the readers and the writers of one file: a write of the program's keeps new readers from the
// file while it commits, and those that hold it give way first or read to their end.
#include "platform/sql/sqlite_readers.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_functions.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sql {
namespace fileReads {

// Never destroyed, as the rest of the readers' coordination: a reader's thread, which ends at the program's exit
// (reader_threads.h), may be the first to ask for it, and so find it gone by then.
Readers& Readers::all()
{
    static auto* const readers = new Readers;
    return *readers;
}

void Readers::enter(const QString& path, const std::shared_ptr<Shelf>& shelf)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return std::ranges::find(committing, path) == committing.end(); });
    reading.emplace_back(path, shelf);
}

void Readers::leave(const std::shared_ptr<Shelf>& shelf)
{
    const std::lock_guard lock(mutex);
    std::erase_if(reading, [&](const auto& reader) { return reader.second == shelf; });
    changed.notify_all();
}

void Readers::giveWay(const QString& path, const std::shared_ptr<Shelf>& shelf)
{
    const std::lock_guard lock(mutex);
    std::erase_if(reading, [&](const auto& reader) { return reader.second == shelf; });
    away.emplace_back(path, shelf);
    changed.notify_all();
}

bool Readers::hasReaders(const QString& path) const
{
    const auto ofPath = [&](const auto& reader) { return reader.first == path; };
    return std::ranges::any_of(reading, ofPath) || std::ranges::any_of(away, ofPath);
}

void Readers::comeBack(const QString& path, const std::shared_ptr<Shelf>& shelf)
{
    std::unique_lock lock(mutex);
    const auto noCommit = [&] { return std::ranges::find(committing, path) == committing.end(); };
    const auto toTheEnd = [&] { return std::ranges::find(ending, path) != ending.end(); };
    const auto noWrite = [&] { return noCommit() && std::ranges::find(waiting, path) == waiting.end(); };
    const auto atOnce = [&] { return shelf->awaited.load() > 0 || shelf->quit.load() || toTheEnd(); };
    for (;;) {
        changed.wait(lock, [&] { return noWrite() || atOnce(); });
        if (atOnce())
            break;
        const auto quietUntil = lastWriteTo(path) + kQuietFor;
        if (Clock::now() >= quietUntil)
            break;
        changed.wait_until(lock, quietUntil, atOnce);
    }
    changed.wait(lock, noCommit);
    const bool readsToTheEnd = toTheEnd();
    std::erase_if(away, [&](const auto& reader) { return reader.second == shelf; });
    reading.emplace_back(path, shelf);
    const std::lock_guard held(shelf->mutex);
    shelf->giveWay = false;
    shelf->givingUp = false;
    if (readsToTheEnd)
        shelf->givesWay = false;
}

void Readers::wrote(const QString& path)
{
    const auto now = Clock::now();
    for (auto& [file, when] : lastWrites)
        if (file == path) {
            when = now;
            return;
        }
    lastWrites.emplace_back(path, now);
}

void Readers::wake()
{
    const std::lock_guard lock(mutex);
    changed.notify_all();
}

Readers::Clock::time_point Readers::lastWriteTo(const QString& path) const
{
    for (const auto& [file, when] : lastWrites)
        if (file == path)
            return when;
    return {};
}
std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

KeptConnections& KeptConnections::all()
{
    // Never destroyed: a database that closes as the program ends still finds it, and the system closes the
    // connections, which hold no lock, with the process.
    static auto* const kept = new KeptConnections;
    return *kept;
}

const KeptConnections::Open* KeptConnections::openOf(const QString& path) const
{
    const auto found = std::ranges::find(m_open, path, &Open::path);
    return found == m_open.end() ? nullptr : &*found;
}

void KeptConnections::opened(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    auto found = std::ranges::find(m_open, path, &Open::path);
    if (found == m_open.end())
        found = m_open.insert(m_open.end(), {path, 0, 0});
    ++found->times;
    found->opening = ++m_openings;
}

void KeptConnections::closed(const QString& path)
{
    std::vector<Kept> closing;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = std::ranges::find(m_open, path, &Open::path);
        if (found != m_open.end()) {
            // Those that read for another opening of the file that is still open are not kept either.
            if (--found->times > 0)
                found->opening = ++m_openings;
            else
                m_open.erase(found);
        }
        for (auto each = m_kept.begin(); each != m_kept.end();) {
            if (each->path == path) {
                closing.push_back(std::move(*each));
                each = m_kept.erase(each);
            } else {
                ++each;
            }
        }
    }
}

quint64 KeptConnections::opening(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    const Open* open = openOf(path);
    return open ? open->opening : 0;
}

std::optional<ReaderConnection> KeptConnections::take(const QString& path, Use use)
{
    const auto ofPath = [&](const Kept& kept) { return kept.path == path && kept.use == use; };
    for (;;) {
        std::optional<ReaderConnection> taken;
        {
            const std::lock_guard lock(m_mutex);
            const auto last = std::ranges::find_if(m_kept.rbegin(), m_kept.rend(), ofPath);
            if (last == m_kept.rend())
                return std::nullopt;
            taken = std::move(last->reader);
            m_kept.erase(std::next(last).base());
        }
        // Closed here, outside the lock, where another file has taken the path's place.
        if (identityOf(path) == taken->file)
            return taken;
    }
}

void KeptConnections::keep(const QString& path, ReaderConnection reader, Use use)
{
    std::optional<Kept> closing;
    const std::lock_guard lock(m_mutex);
    const Open* open = openOf(path);
    if (!reader.file || !open || open->opening != reader.opening)
        return;
    const auto ofPath = [&](const Kept& kept) { return kept.path == path && kept.use == use; };
    if (std::ranges::count_if(m_kept, ofPath) >= (use == Use::part ? kKeptPartsPerFile : kKeptPerFile)) {
        const auto first = std::ranges::find_if(m_kept, ofPath);
        closing = std::move(*first);
        m_kept.erase(first);
    }
    m_kept.push_back({path, std::move(reader), use});
}

bool keepsConnections(const Connection::Options& file)
{
    return file.key.isEmpty() && !file.forceCipherEngine && !file.path.isEmpty();
}

bool keptOrOpened(ReaderConnection& reader, const Connection::Options& file, const Connection::Options& options,
                  KeptConnections::Use use)
{
    const bool keeps = keepsConnections(file);
    if (keeps) {
        if (auto kept = KeptConnections::all().take(file.path, use)) {
            reader = std::move(*kept);
            return true;
        }
        reader.opening = KeptConnections::all().opening(file.path);
    }
    const auto before = keeps ? identityOf(file.path) : std::nullopt;
    reader.connection = std::make_unique<Connection>(options);
    // The engine has the file open: the path named it before and after, so it is the one that the connection reads.
    if (before && identityOf(file.path) == before)
        reader.file = before;
    return false;
}

bool readsWriteAheadLog(Connection& connection)
{
    return QString(connection.run("PRAGMA journal_mode")->StringAt(0)).compare("wal", Qt::CaseInsensitive) == 0;
}

void keepForTheNext(const Connection::Options& file, ReaderConnection& reader, KeptConnections::Use use)
{
    static const std::atomic<bool> neverGivesUp = false;
    if (!keepsConnections(file) || !reader.file)
        return;
    try {
        Connection& connection = *reader.connection;
        if (!connection.engine().get_autocommit(connection.handle()))
            connection.run("COMMIT");
        if (readsWriteAheadLog(connection))
            return;
        connection.runScript("PRAGMA mmap_size = 0");
        // The shelf that its comparisons looked at goes with this reader.
        collationsGiveUpWhile(connection.engine(), connection.handle(), neverGivesUp);
    } catch (const DatabaseException&) {
        return;
    }
    KeptConnections::all().keep(file.path, std::move(reader), use);
}

bool ownWriteUnderWay(const QString& path)
{
    Readers& readers = Readers::all();
    const std::lock_guard lock(readers.mutex);
    return std::ranges::find(readers.ownWrites, path) != readers.ownWrites.end();
}

bool ownLockKeepsReadersOut(const QString& path)
{
    Readers& readers = Readers::all();
    const std::lock_guard lock(readers.mutex);
    const auto has = [&](const std::vector<QString>& files) { return std::ranges::find(files, path) != files.end(); };
    return has(readers.ownWrites) || has(readers.waiting) || has(readers.committing);
}

void beginView(Connection& connection)
{
    // From the first read of a transaction on, the file stays as it was for this connection.
    connection.run("BEGIN");
    connection.run("SELECT count(*) FROM sqlite_master");
}

HeldBeforeStatement& HeldBeforeStatement::all()
{
    static auto* const held = new HeldBeforeStatement;
    return *held;
}

void HeldBeforeStatement::wait(Shelf& shelf)
{
    if (holds.load() == 0)
        return;
    {
        const std::lock_guard lock(mutex);
        ++reached;
        changed.notify_all();
    }
    std::unique_lock lock(shelf.mutex);
    shelf.changed.wait(lock, [&] { return shelf.giveWay || shelf.stopped || holds.load() == 0; });
}
// From how many rows handed on a reader of records waits for a write (ReaderHeldPartWay); none where 0.
std::atomic<qint64> heldPartWayFrom = 0;

} // namespace fileReads

using namespace fileReads;

// How long a write waits for a reader that gives way before it interrupts it again.
constexpr auto kInterruptAgainAfter = std::chrono::milliseconds(5);

ReadersKeptOut::ReadersKeptOut(const QString& path) : m_path(path)
{
    Readers& readers = Readers::all();
    std::unique_lock lock(readers.mutex);
    readers.waiting.push_back(path);
    for (;;) {
        std::vector<std::shared_ptr<Shelf>> reading;
        for (const auto& [file, shelf] : readers.reading)
            if (file == path)
                reading.push_back(shelf);
        if (reading.empty())
            break;
        lock.unlock();
        for (const auto& shelf : reading) {
            std::unique_lock held(shelf->mutex);
            if (!shelf->givesWay) {
                shelf->unbounded = true;
            } else if (shelf->awaited.load() == 0 || !shelf->reading) {
                // One that a taker waits for goes on reading, but one that waits to take its view again, which this
                // write's connection may keep from the file, gives way again.
                shelf->giveWay = true;
                shelf->givingUp = true;
                // A step of the engine, such as the sort of every row before the first, may take seconds. The engine
                // forgets an interruption that finds no statement of the connection's running, as between the reader's
                // look at the request and the first step of its statement: the reader is interrupted again until it
                // has let go.
                if (shelf->reading)
                    shelf->reading->engine().interrupt(shelf->reading->handle());
            }
            shelf->changed.notify_all();
        }
        lock.lock();
        readers.changed.wait_for(lock, kInterruptAgainAfter, [&] {
            return std::ranges::none_of(readers.reading, [&](const auto& reader) {
                return std::ranges::find(reading, reader.second) != reading.end();
            });
        });
    }
    readers.waiting.erase(std::ranges::find(readers.waiting, path));
    readers.committing.push_back(path);
    lock.unlock();
    m_commit = std::make_unique<OwnCommit>(path);
}

ReadersKeptOut::~ReadersKeptOut()
{
    m_commit.reset();
    Readers& readers = Readers::all();
    const std::lock_guard lock(readers.mutex);
    readers.committing.erase(std::ranges::find(readers.committing, m_path));
    readers.wrote(m_path);
    readers.changed.notify_all();
}

void ReadersKeptOut::keptOut()
{
    m_commit->keptOut();
}

namespace {

// The commits of the program's under way, each with since when another's lock has kept it from its file.
struct Commits {
    using Clock = std::chrono::steady_clock;

    // The busy handlers of the program's connections ask again every few milliseconds: a commit whose handler has not
    // asked for longer than this has got the file and writes, however long the disk takes.
    static constexpr auto kStillKeptOut = std::chrono::milliseconds(250);

    struct Commit {
        const OwnCommit* commit;
        QString path;
        std::optional<Clock::time_point> keptOutSince;
        Clock::time_point lastKeptOut;

        bool isKeptOut(Clock::time_point now) const { return keptOutSince && now - lastKeptOut <= kStillKeptOut; }
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Commit> all;

    static Commits& ofTheProgram()
    {
        static auto* const commits = new Commits;
        return *commits;
    }

    // Under the mutex.
    OwnCommits on(const QString& path) const
    {
        OwnCommits found;
        const auto now = Clock::now();
        for (const Commit& each : all) {
            if (each.path != path)
                continue;
            found.underWay = true;
            if (each.isKeptOut(now) && (!found.keptOutSince || *each.keptOutSince < *found.keptOutSince))
                found.keptOutSince = each.keptOutSince;
        }
        return found;
    }
};

} // namespace

OwnCommit::OwnCommit(const QString& path) : m_path(path)
{
    Commits& commits = Commits::ofTheProgram();
    const std::lock_guard lock(commits.mutex);
    commits.all.push_back({this, path, std::nullopt, {}});
    commits.changed.notify_all();
}

OwnCommit::~OwnCommit()
{
    Commits& commits = Commits::ofTheProgram();
    const std::lock_guard lock(commits.mutex);
    std::erase_if(commits.all, [this](const auto& each) { return each.commit == this; });
    commits.changed.notify_all();
}

void OwnCommit::keptOut()
{
    Commits& commits = Commits::ofTheProgram();
    const std::lock_guard lock(commits.mutex);
    const auto now = Commits::Clock::now();
    for (auto& each : commits.all) {
        if (each.commit != this)
            continue;
        // A commit that got the file and was kept out again later is kept out since then.
        if (!each.isKeptOut(now)) {
            each.keptOutSince = now;
            commits.changed.notify_all();
        }
        each.lastKeptOut = now;
    }
}

OwnCommits ownCommitsOn(const QString& path)
{
    Commits& commits = Commits::ofTheProgram();
    const std::lock_guard lock(commits.mutex);
    return commits.on(path);
}

bool awaitOwnCommits(const QString& path, std::chrono::milliseconds keptOutFor)
{
    Commits& commits = Commits::ofTheProgram();
    std::unique_lock lock(commits.mutex);
    for (;;) {
        const OwnCommits found = commits.on(path);
        if (!found.underWay)
            return true;
        if (found.keptOutSince && Commits::Clock::now() - *found.keptOutSince >= keptOutFor)
            return false;
        // Whether a commit is still kept out shows only in time.
        commits.changed.wait_for(lock, Commits::kStillKeptOut / 10);
    }
}

OwnWriteUnderWay::OwnWriteUnderWay(const QString& path) : m_path(path)
{
    Readers& readers = Readers::all();
    const std::lock_guard lock(readers.mutex);
    readers.ownWrites.push_back(path);
}

OwnWriteUnderWay::~OwnWriteUnderWay()
{
    Readers& readers = Readers::all();
    const std::lock_guard lock(readers.mutex);
    readers.ownWrites.erase(std::ranges::find(readers.ownWrites, m_path));
}

ReaderHeldBeforeItsStatement::ReaderHeldBeforeItsStatement()
{
    ++HeldBeforeStatement::all().holds;
}

ReaderHeldBeforeItsStatement::~ReaderHeldBeforeItsStatement()
{
    HeldBeforeStatement& held = HeldBeforeStatement::all();
    if (--held.holds > 0)
        return;
    {
        // What the last hold saw reach it is not for the next one.
        const std::lock_guard lock(held.mutex);
        held.reached = 0;
    }
    // The readers that wait there read on. A held reader has its view of the file, and is among those that read it.
    Readers& readers = Readers::all();
    std::vector<std::shared_ptr<Shelf>> reading;
    {
        const std::lock_guard lock(readers.mutex);
        for (const auto& [file, shelf] : readers.reading)
            reading.push_back(shelf);
    }
    for (const auto& shelf : reading) {
        const std::lock_guard lock(shelf->mutex);
        shelf->changed.notify_all();
    }
}

void ReaderHeldBeforeItsStatement::awaitReader() const
{
    HeldBeforeStatement& held = HeldBeforeStatement::all();
    std::unique_lock lock(held.mutex);
    held.changed.wait(lock, [&] { return held.reached > 0; });
    --held.reached;
}

ReaderHeldPartWay::ReaderHeldPartWay(qint64 rows)
{
    heldPartWayFrom = rows;
}

ReaderHeldPartWay::~ReaderHeldPartWay()
{
    heldPartWayFrom = 0;
}

void letReadersReadToTheirEnd(const QString& path)
{
    Readers& readers = Readers::all();
    std::unique_lock lock(readers.mutex);
    readers.ending.push_back(path);
    readers.changed.notify_all();
    while (readers.hasReaders(path)) {
        std::vector<std::shared_ptr<Shelf>> reading;
        for (const auto& [file, shelf] : readers.reading)
            if (file == path)
                reading.push_back(shelf);
        lock.unlock();
        for (const auto& shelf : reading) {
            const std::lock_guard held(shelf->mutex);
            shelf->givesWay = false;
            shelf->unbounded = true;
            shelf->changed.notify_all();
        }
        lock.lock();
        readers.changed.wait_for(lock, kInterruptAgainAfter, [&] { return !readers.hasReaders(path); });
    }
    readers.ending.erase(std::ranges::find(readers.ending, path));
}

} // namespace sql
