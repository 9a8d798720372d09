// What the readers of a file on threads of their own share with the writes of the program's to that file, which
// keep them out while they commit: each reader's shelf and the register of the readers of every file.
#pragma once

#include "platform/base/free_memory.h"
#include "platform/base/ref.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_connection.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sql {

namespace fileReads {

// What the reading thread and the taker share.
struct Shelf {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Ref<RowSet>> pages;
    std::exception_ptr failure;
    bool begun = false; // the reader holds its view of the file
    // Every row is on the shelf, while the reader may still let go of the file.
    bool rowsIn = false;
    bool done = false;
    // Called once the rows are in, or at the end (BackgroundRead::CallWhenRead).
    std::function<void()> whenRead;
    bool stopped = false;
    bool unbounded = false; // someone waits for the end without taking the pages
    // A reader that gives way to a write lets go of the file once `giveWay` is asked, and reads again after the write
    // until it is asked to read to its end.
    bool givesWay = true;
    bool giveWay = false;
    // A reader of rows that are not records, each by its id, reads its query again from the start after a write, and
    // so gives way only until it hands on its first row, which the write could otherwise leave stale beside the rest.
    bool startsAgain = false;
    // Set with `stopped`, and read without the mutex by a reader that puts its rows in order.
    std::atomic<bool> quit = false;
    // Set with `giveWay` or `stopped`, while the rows of the statement that runs will not be handed on, and read by the
    // engine's comparisons of the reader's connection, which then give up (collationsGiveUpWhile).
    std::atomic<bool> givingUp = false;
    // Takers that wait for rows: a reader that gives way does not while they wait, and comes back to them at once.
    std::atomic<int> awaited = 0;
    // The reader's connection while a statement may run on it, so that stopping can interrupt the engine.
    const Connection* reading = nullptr;
    // Set by the reader at its end: the pages that the taker lets go of after that go to the reader's part of the
    // heap, whose top the taker then hands back with it.
    std::optional<freeMemory::TopOfThisThread> readersTop;
};

// The readers that hold their view of a file, on any connection of the program's, and the commits that keep new
// ones from it; a reader that has given way comes back once no write waits for the file either.
struct Readers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<QString, std::shared_ptr<Shelf>>> reading;
    // Readers that have given way and wait to come back.
    std::vector<std::pair<QString, std::shared_ptr<Shelf>>> away;
    std::vector<QString> waiting;
    std::vector<QString> committing;
    // Files whose readers read to their end, those that have given way too (letReadersReadToTheirEnd).
    std::vector<QString> ending;
    // Files to which a transaction of the program's has written, once for each (OwnWriteUnderWay).
    std::vector<QString> ownWrites;

    static Readers& all();

    // Until no commit keeps it from the file.
    void enter(const QString& path, const std::shared_ptr<Shelf>& shelf);

    void leave(const std::shared_ptr<Shelf>& shelf);

    void giveWay(const QString& path, const std::shared_ptr<Shelf>& shelf);

    bool hasReaders(const QString& path) const;

    // After a reader has given way: until the writes that wait for the file, and so the one it gave way to, are done,
    // and no other has come for a while. A write that asks it to give way from then on sees it reading, and so the
    // request made before is answered. Writes come one right after another, a script's loop, a job's parts or a save
    // and what follows it, and each that found the reader back would wait for the engine to let go of the reading it
    // began again, a sort of every row among it: the reader waits out the writes until they pause, so that only the
    // first of them waits for it, and its list ends once they pause. While its taker waits for rows, it comes back as
    // soon as no write commits, and a write waits for it, as the taker does.
    void comeBack(const QString& path, const std::shared_ptr<Shelf>& shelf);

    // Once a write to the file has ended.
    void wrote(const QString& path);

    // Wakes the readers that wait to come back, for a taker that waits for their rows.
    void wake();

private:
    using Clock = std::chrono::steady_clock;

    // How long writes leave a file alone before a reader that has given way comes back to it.
    static constexpr std::chrono::milliseconds kQuietFor{250};

    Clock::time_point lastWriteTo(const QString& path) const;

    std::vector<std::pair<QString, Clock::time_point>> lastWrites;
};

// The file that a path names, told apart from another file put in its place under the same name.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const QString& path);

// A reader's connection, with what it needs to be kept for the next reader of its file (KeptConnections).
struct ReaderConnection {
    std::unique_ptr<Connection> connection;
    // The file it has open, where it may be kept: unknown where another took the path's place while it opened.
    std::optional<FileIdentity> file;
    // The opening of the file in the program that it was opened in (KeptConnections::opening).
    quint64 opening = 0;
};

// Connections with which readers of a plain file have read to their end, kept for the next reader of the same file
// while the program has the file open: the engine reads the schema anew on a new connection, and its first statement
// meets an empty cache, which at a million rows cost a search a third more than on a connection that had read before.
// One is kept only once its transaction has ended and it has unmapped the file. In the rollback journal's modes an idle
// connection holds no lock on the file, so other programs write, replace and delete the file as before; one in the
// write-ahead log's mode holds a lock as long as it is open, and is not kept, nor is one of an encrypted file, which
// holds its key. Before one reads again, its path must still name the file that it has open: one renamed over it, as
// a restore or another program's copy may be, or one deleted, drops it, and the reader opens a new connection.
class KeptConnections {
public:
    // A reader of a whole query, or one of the parts of a merged read (MergedReader), which are kept apart: a part's
    // connection keeps a smaller cache, and a merge takes as many of them at once as it has parts.
    enum class Use { reader, part };

    static KeptConnections& all();

    // The program has opened the file, or closed it: at every close the connections kept for it are closed too.
    void opened(const QString& path);
    void closed(const QString& path);

    // The file's current opening in the program, which a connection opened now belongs to; 0 while it is not open.
    quint64 opening(const QString& path) const;

    // One kept for the file that the path still names, or none.
    std::optional<ReaderConnection> take(const QString& path, Use use = Use::reader);

    // For the next reader, where it may be kept, else closed. Its transaction has ended, and no statement is left.
    void keep(const QString& path, ReaderConnection reader, Use use = Use::reader);

private:
    // A search may read its first page on a reader of its own, beside the one that reads every row.
    static constexpr int kKeptPerFile = 2;
    // As many as a merged read has parts at most.
    static constexpr int kKeptPartsPerFile = 8;

    struct Open {
        QString path;
        int times = 0;
        quint64 opening = 0;
    };
    struct Kept {
        QString path;
        ReaderConnection reader;
        Use use = Use::reader;
    };

    const Open* openOf(const QString& path) const;

    mutable std::mutex m_mutex;
    std::vector<Open> m_open;
    std::vector<Kept> m_kept; // the last kept last
    quint64 m_openings = 0;
};

// Whether a reader's connection to the file may be kept for the next reader (KeptConnections): one of a plain file.
bool keepsConnections(const Connection::Options& file);

// Takes a connection kept for the file for `use` into `reader` and answers true, or opens a new one with `options`,
// which name the same file, and answers false.
bool keptOrOpened(ReaderConnection& reader, const Connection::Options& file, const Connection::Options& options,
                  KeptConnections::Use use);

// Whether the connection's file keeps its journal as a write-ahead log.
bool readsWriteAheadLog(Connection& connection);

// A reader, or a part of a merged read, that has read to its end keeps its connection for the next one of the file
// where it may (KeptConnections): it ends its transaction, and with it lets go of every lock, and unmaps the file,
// which the next read maps again where it needs to. Else the connection is closed.
void keepForTheNext(const Connection::Options& file, ReaderConnection& reader,
                    KeptConnections::Use use = KeptConnections::Use::reader);

// Whether a transaction of the program's has written to the file and not yet ended (OwnWriteUnderWay): the engine's
// lock that keeps a reader out is then that transaction's, since no other connection can write beside it.
bool ownWriteUnderWay(const QString& path);

// Whether the lock that keeps a reader from the file may be the program's own: a transaction of the program's has
// written to it (ownWriteUnderWay), or a write of the program's, a commit or the look whether another program keeps
// writes out, waits for the file's readers to let go of it or commits. Such a write holds the lock that keeps new
// readers out while it waits, and waits for the readers that have not let go, those that wait for that lock among
// them: a reader that waited for it in the engine's busy timeout kept the write waiting as long, and then failed.
bool ownLockKeepsReadersOut(const QString& path);

// Takes a reader's view of the file.
void beginView(Connection& connection);

// The readers held before their first statement (ReaderHeldBeforeItsStatement).
struct HeldBeforeStatement {
    std::atomic<int> holds = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int reached = 0;

    static HeldBeforeStatement& all();

    void wait(Shelf& shelf);
};

// From how many rows handed on a reader of records waits for a write (ReaderHeldPartWay); none where 0.
extern std::atomic<qint64> heldPartWayFrom;

} // namespace fileReads
} // namespace sql
