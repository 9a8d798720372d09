#include "fixture.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/transaction.h"
#include "support/another_process_read.h"
#include "support/base/event_loop.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <latch>
#include <linux/capability.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

ON_BOTH_ENGINES(Files);

namespace {

void addBallast(Database& database)
{
    database.ExecuteSQL("CREATE TABLE ballast AS SELECT randomblob(400000) AS bytes");
}

bool comesWithinTenSeconds(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

// The first row that another program's statement on the file gives, as python3's sqlite3 prints it. Waited for however
// long the interpreter takes to start: on a loaded machine that took longer than ten seconds, and a process still
// starting then had said nothing.
QString anotherProgramsFirstRow(const FolderItem& file, const QString& statement)
{
    QProcess python;
    python.start("python3", {"-c",
                             "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                             "print(c.execute(sys.argv[2]).fetchone())",
                             file.NativePath(), statement});
    python.waitForFinished(-1);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_P(Files, ABadFileOrKeyFailsInConnectAndIsLeftAsItWas)
{
    addBallast(*db);
    const QByteArray whole = file.readAll();
    const struct {
        QByteArray content;
        QString key;
        int error;
        const char* reason;
    } cases[] = {
        {whole, "wrong", SQLiteDatabase::kWrongKey, "key is wrong or missing"},
        {whole, key.isEmpty() ? "needless" : "", SQLiteDatabase::kWrongKey, "key is wrong or missing"},
        {QByteArray("Dear Anna, ").repeated(300), key, SQLiteDatabase::kNotADatabase, "not a database"},
        {whole.left(16384), key, SQLiteDatabase::kCorrupt, "damaged or incomplete"},
    };
    const FolderItem bad = fileInHome("bad.db");
    for (const auto& test : cases) {
        bad.writeAll(test.content);
        const DatabaseException failure = failureOf([&] { connectTo(bad, test.key); });
        EXPECT_EQ(failure.ErrorNumber, test.error) << test.reason;
        EXPECT_THAT(failure, NamesTheFileAndTheReason("bad.db", test.reason)) << failure.Message.toStdString();
        EXPECT_TRUE(bad.readAll() == test.content) << test.reason;
    }
}

TEST_P(Files, OnlyCreateDatabaseMakesAFileAndTheKeyHoldsFromTheStart)
{
    const FolderItem fresh = fileInHome("fresh.db");
    EXPECT_THAT(failureOf([&] { connectTo(fresh, key); }), NamesTheFileAndTheReason("fresh.db", "does not exist"));
    EXPECT_EQ(errorOf([&] { db->AttachDatabase(fresh, "other"); }), SQLiteDatabase::kCannotOpen);
    EXPECT_FALSE(fresh.Exists());

    databaseFor(fresh, key)->CreateDatabase();
    EXPECT_EQ(errorOf([&] { connectTo(fresh, "other"); }), SQLiteDatabase::kWrongKey);
}

TEST_P(Files, ALockedFileSaysSoAndIsLeftAsItWas)
{
    const QByteArray before = file.readAll();
    const auto other = connectTo(file, key);
    db->ExecuteSQL("BEGIN EXCLUSIVE");
    for (const auto& failure :
         {failureOf([&] { addPerson(*other, "Bert"); }), failureOf([&] { connectTo(file, key); })}) {
        EXPECT_EQ(failure.ErrorNumber, SQLiteDatabase::kBusy);
        EXPECT_THAT(failure, NamesTheFileAndTheReason("people.db", "in use by another"));
    }
    db->ExecuteSQL("ROLLBACK");
    EXPECT_TRUE(file.readAll() == before);
}

// The window stands still while its thread waits for a lock, which another program may keep as long as it likes; a
// thread that the window lends the connection to waits for it as before, while the window paints.
TEST_P(Files, TheWindowsThreadGivesUpOnAnotherProgramsLockWhereAThreadOfItsOwnWaitsForIt)
{
    db->BusyTimeoutMs = 60'000;
    db->WindowBusyTimeoutMs = 50;
    const auto other = connectTo(file, key);
    const auto lockFor = [&](std::chrono::milliseconds held) {
        other->ExecuteSQL("BEGIN EXCLUSIVE");
        return std::thread([&other, held] {
            std::this_thread::sleep_for(held);
            other->ExecuteSQL("ROLLBACK");
        });
    };
    const auto count = [&] { return db->SelectValue("SELECT count(*) FROM people").IntegerValue(); };

    std::thread release = lockFor(std::chrono::seconds(2));
    const DatabaseException failure = failureOf([&] { count(); });
    release.join();
    EXPECT_EQ(failure.ErrorNumber, SQLiteDatabase::kBusy);
    EXPECT_THAT(failure, NamesTheFileAndTheReason("people.db", "try again in a moment"));
    EXPECT_EQ(count(), 1);

    release = lockFor(std::chrono::milliseconds(500));
    qint64 counted = 0;
    std::thread([&] { counted = count(); }).join();
    release.join();
    EXPECT_EQ(counted, 1);
}

// A commit of the program's, as a filing's on its own connection or that of an index made behind the window, holds the
// file until the disk has taken it, which on a busy machine outlasts any wait for another program's lock: a read of the
// window's thread waits for it however long it takes, showing that it waits, and so does a read on a thread that the
// window lends the connection to, where both gave up as if another program held the file. Here a connection holds the
// file to itself while the commit is under way and writes, and lets go of it after five times the longest wait, or once
// the window's thread shows that it waits.
TEST_P(Files, AReadWaitsForACommitOfTheProgramsOwnHoweverLongTheDiskTakes)
{
    db->BusyTimeoutMs = 100;
    db->WindowBusyTimeoutMs = 50;
    const auto writing = connectTo(file, key);
    const auto count = [&] { return db->SelectValue("SELECT count(*) FROM people").IntegerValue(); };
    std::mutex mutex;
    std::condition_variable shown;
    bool waitShown = false;
    showWhileTheMainThreadWaits([&]() -> std::shared_ptr<void> {
        {
            const std::lock_guard lock(mutex);
            waitShown = true;
        }
        shown.notify_all();
        return {};
    });
    const auto noShow = qScopeGuard([] { showWhileTheMainThreadWaits({}); });
    for (const bool windowsThread : {true, false}) {
        SCOPED_TRACE(windowsThread ? "the window's thread" : "a thread of its own");
        waitShown = false;
        std::optional<sql::OwnCommit> commit(std::in_place, file.NativePath());
        writing->ExecuteSQL("BEGIN EXCLUSIVE");
        addPerson(*writing, windowsThread ? "Bert" : "Carla");
        std::thread commitEnds([&] {
            std::unique_lock lock(mutex);
            shown.wait_for(lock, std::chrono::milliseconds(5 * db->BusyTimeoutMs), [&] { return waitShown; });
            writing->ExecuteSQL("COMMIT");
            commit.reset();
        });
        qint64 counted = 0;
        if (windowsThread)
            EXPECT_NO_THROW(counted = count());
        else
            std::thread([&] { EXPECT_NO_THROW(counted = count()); }).join();
        commitEnds.join();
        EXPECT_EQ(counted, windowsThread ? 2 : 3);
        EXPECT_EQ(waitShown, windowsThread);
    }
}

// Where another program's read keeps a commit of the program's from the file, as a transaction it left open does with a
// rollback journal, the commit keeps every reader out meanwhile, and that program is what a read waits for: the
// window's thread gives up on it as on that program's own lock, with the same words, where it stood until the commit
// gave up. The other program lets go only once the read has ended.
TEST_P(Files, AReadOfTheWindowsGivesUpOnAnotherProgramThatKeepsACommitOfTheProgramsOwnFromTheFile)
{
    db->BusyTimeoutMs = 60'000;
    db->WindowBusyTimeoutMs = 50;
    const auto own = databaseFor(file, key);
    own->BusyTimeoutMs = 3'000;
    own->Connect();
    const auto anotherProgram = connectTo(file, key);
    anotherProgram->ExecuteSQL("BEGIN");
    EXPECT_EQ(anotherProgram->SelectValue("SELECT count(*) FROM people").IntegerValue(), 1);
    own->ExecuteSQL("BEGIN IMMEDIATE");
    addPerson(*own, "Bert");
    std::thread commit([&] { EXPECT_EQ(errorOf([&] { own->ExecuteSQL("COMMIT"); }), 0); });
    ASSERT_TRUE(comesWithinTenSeconds([&] { return sql::ownCommitsOn(file.NativePath()).keptOutSince.has_value(); }));
    const DatabaseException failure = failureOf([&] { db->SelectValue("SELECT count(*) FROM people"); });
    EXPECT_TRUE(sql::ownCommitsOn(file.NativePath()).underWay) << "the read waited for the commit to give up";
    anotherProgram->ExecuteSQL("ROLLBACK");
    commit.join();
    EXPECT_EQ(failure.ErrorNumber, SQLiteDatabase::kBusy);
    EXPECT_THAT(failure, NamesTheFileAndTheReason("people.db", "try again in a moment"));
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 2);
    EXPECT_FALSE(sql::ownCommitsOn(file.NativePath()).underWay);
}

// Work behind the window is upkeep that nobody asked for, and its commit keeps every new reader from the file while it
// waits for the file. Another program's read, which keeps that commit out for as long as it lasts, has it given up at
// once and rolled back, and the window's read meanwhile gets through; once that program has let go, the same work is
// committed. A read of a connection of the program's own, bound to end, is waited for, and the work committed after it.
TEST_P(Files, WorkBehindTheWindowGivesUpItsCommitToAnotherProgramsReadAndWaitsForOneOfItsOwn)
{
    db->BusyTimeoutMs = 60'000;
    db->WindowBusyTimeoutMs = 2'000;
    // A commit given up, or waited for, is no failure of the work's own.
    std::atomic<int> failures = 0;
    db->WorkInBackgroundFailed = [&](const DatabaseException&) { ++failures; };
    const QStringList work = {"CREATE INDEX people_by_length ON people (length(name))"};
    const auto indexed = [&] {
        return db->SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'people_by_length'").IntegerValue();
    };
    EXPECT_FALSE(db->AnotherProgramKeepsCommitsOut());
    {
        AnotherProcessesRead read(file.NativePath(), key.isEmpty());
        ASSERT_TRUE(read.held()) << read.said().toStdString();
        EXPECT_TRUE(db->AnotherProgramKeepsCommitsOut());
        ASSERT_TRUE(db->ExecuteInBackground(work));
        EXPECT_TRUE(comesWithinTenSeconds([&] { return !db->WritesInBackground(); }))
            << "the commit waited for the other program";
        qint64 counted = 0;
        EXPECT_NO_THROW(counted = db->SelectValue("SELECT count(*) FROM people").IntegerValue());
        EXPECT_EQ(counted, 1);
        read.letGo();
        EXPECT_FALSE(db->AwaitBackgroundWrites());
        EXPECT_EQ(indexed(), 0);
        EXPECT_FALSE(db->AnotherProgramKeepsCommitsOut());
    }
    ASSERT_TRUE(db->ExecuteInBackground(work));
    EXPECT_TRUE(db->AwaitBackgroundWrites());
    EXPECT_EQ(indexed(), 1);

    db->ExecuteSQL("DROP INDEX people_by_length");
    const auto own = connectTo(file, key);
    own->ExecuteSQL("BEGIN");
    ASSERT_EQ(own->SelectValue("SELECT count(*) FROM people").IntegerValue(), 1);
    EXPECT_FALSE(db->AnotherProgramKeepsCommitsOut());
    ASSERT_TRUE(db->ExecuteInBackground(work));
    ASSERT_TRUE(comesWithinTenSeconds([&] { return sql::ownCommitsOn(file.NativePath()).keptOutSince.has_value(); }));
    own->ExecuteSQL("ROLLBACK");
    EXPECT_TRUE(db->AwaitBackgroundWrites());
    EXPECT_EQ(indexed(), 1);
    EXPECT_EQ(failures, 0);
}

// Work behind the window that the engine fails for itself, as on a full disk, is rolled back, and nobody waits for it:
// its failure is told, on its own thread, to whoever keeps the reason.
TEST_P(Files, WorkBehindTheWindowThatFailsTellsWhy)
{
    std::mutex mutex;
    std::vector<qint64> told;
    db->WorkInBackgroundFailed = [&](const DatabaseException& failure) {
        const std::lock_guard lock(mutex);
        told.push_back(failure.ErrorNumber);
    };
    // The file may not grow by a page: the index has nowhere to go.
    const qint64 pages = db->SelectValue("PRAGMA page_count").IntegerValue();
    ASSERT_TRUE(db->ExecuteInBackground(
        {"PRAGMA max_page_count = " + QString::number(pages), "CREATE INDEX people_by_name ON people (name)"}));
    EXPECT_FALSE(db->AwaitBackgroundWrites());
    const std::lock_guard lock(mutex);
    constexpr qint64 kFull = 13;
    EXPECT_THAT(told, testing::ElementsAre(kFull));
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'people_by_name'").IntegerValue(), 0);
}

// A lock that has outlasted the window's whole wait is waited for only briefly by the clicks after it, until a
// statement gets through; from then on the whole wait is the window's again. The other program here lets go of its lock
// well within the whole wait of the second click, and well after the brief one.
TEST_P(Files, TheWindowsThreadWaitsBrieflyForALockThatHasOutlastedItsWait)
{
    db->BusyTimeoutMs = 60'000;
    db->WindowBusyTimeoutMs = 3'000;
    db->WindowBusyTimeoutMsWhileLockKept = 100;
    const auto other = connectTo(file, key);
    std::mutex mutex;
    std::condition_variable changed;
    bool firstRefused = false;
    const auto lockUntilAfterTheFirstRefusal = [&](std::chrono::milliseconds after) {
        other->ExecuteSQL("BEGIN EXCLUSIVE");
        return std::thread([&, after] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return firstRefused; });
            lock.unlock();
            std::this_thread::sleep_for(after);
            other->ExecuteSQL("ROLLBACK");
        });
    };
    const auto count = [&] { return db->SelectValue("SELECT count(*) FROM people").IntegerValue(); };
    const auto refuseFirst = [&] {
        const DatabaseException failure = failureOf([&] { count(); });
        EXPECT_EQ(failure.ErrorNumber, SQLiteDatabase::kBusy);
        {
            const std::lock_guard lock(mutex);
            firstRefused = true;
        }
        changed.notify_all();
        // The statements of the same click that follow give up at once; this is a later click.
        std::this_thread::sleep_for(std::chrono::milliseconds(1'200));
    };

    std::thread release = lockUntilAfterTheFirstRefusal(std::chrono::milliseconds(2'800));
    refuseFirst();
    const DatabaseException second = failureOf([&] { count(); });
    release.join();
    EXPECT_EQ(second.ErrorNumber, SQLiteDatabase::kBusy);
    EXPECT_THAT(second, NamesTheFileAndTheReason("people.db", "try again in a moment"));
    EXPECT_EQ(count(), 1);

    // Once a statement has got through, a lock that goes within the whole wait is waited out again.
    firstRefused = false;
    release = lockUntilAfterTheFirstRefusal(std::chrono::milliseconds(500));
    {
        const std::lock_guard lock(mutex);
        firstRefused = true;
    }
    changed.notify_all();
    qint64 counted = 0;
    EXPECT_NO_THROW(counted = count());
    release.join();
    EXPECT_EQ(counted, 1);
}

// A look before a change that would wait for another program and fail: a write of another program's keeps writes out
// for as long as it lasts, and so does its read, which keeps a commit from the file; a reader of the program's own does
// not, as it lets go of the file and reads on; and the look leaves the file as it found it, with no statement of the
// program's.
TEST_P(Files, AnotherProgramsWriteOrReadKeepsWritesOutForAsLongAsItLasts)
{
    using KeptOutBy = Database::KeptOutBy;
    db->BusyTimeoutMs = 60'000;
    db->WindowBusyTimeoutMsWhileLockKept = 20;
    const auto other = connectTo(file, key);
    QStringList statements;
    db->BeforeStatement = [&](const QString& sql) { statements << sql; };
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::nothing);

    other->ExecuteSQL("BEGIN");
    EXPECT_EQ(other->SelectValue("SELECT count(*) FROM people").IntegerValue(), 1);
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::anotherProgramsRead);
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::anotherProgramsRead);
    // The look keeps no lock that would keep a third program from reading.
    EXPECT_EQ(connectTo(file, key)->SelectValue("SELECT count(*) FROM people").IntegerValue(), 1);
    other->ExecuteSQL("COMMIT");
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::nothing);

    other->ExecuteSQL("BEGIN IMMEDIATE");
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::anotherProgramsWrite);
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::anotherProgramsWrite);
    addPerson(*other, "Bert");
    other->ExecuteSQL("COMMIT");
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::nothing);

    // The reader stays a few pages ahead of those taken, far from the end, and so holds the file meanwhile.
    other->ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                      "INSERT INTO people (name) SELECT 'person ' || i FROM n");
    const auto pages = db->SelectRecordsInBackground("SELECT id, name FROM people ORDER BY +id", 0);
    qint64 rows = 0;
    for (const auto& page : pages->TakeNext())
        rows += page->RowCount();
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), KeptOutBy::nothing);
    for (const auto& page : pages->TakeRest())
        rows += page->RowCount();
    EXPECT_EQ(rows, 100'002);

    EXPECT_NO_THROW(addPerson(*other, "Carl"));
    EXPECT_NO_THROW(addPerson(*db, "Dora"));
    EXPECT_EQ(statements.filter("BEGIN"), QStringList());
}

// The file's change counter tells each commit of every connection and program, and is read through the engine's own
// descriptor: closing one of the program's own would drop every lock that the process holds on the file, after which
// another program could write beside a transaction of the program's.
TEST_P(Files, TheChangeCounterCountsEveryCommitAndKeepsTheLocksHeld)
{
    if (!key.isEmpty()) {
        EXPECT_EQ(db->FileChangeCounter(), std::nullopt) << "an encrypted file's header is not plain";
        return;
    }
    const auto other = connectTo(file, key);
    const std::optional<qint64> before = db->FileChangeCounter();
    ASSERT_TRUE(before);
    addPerson(*other, "Bert");
    EXPECT_EQ(db->FileChangeCounter(), *before + 1);
    addPerson(*db, "Carl");
    EXPECT_EQ(other->FileChangeCounter(), *before + 2);

    const auto anotherProgramsLock = [&] {
        QProcess python;
        python.start("python3", {"-c",
                                 "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1], timeout=0, "
                                 "isolation_level=None)\ntry:\n    c.execute('BEGIN IMMEDIATE')\n    "
                                 "print('locked')\nexcept sqlite3.OperationalError as e:\n    print(e)",
                                 file.NativePath()});
        // However long the interpreter takes to start, as anotherProgramsFirstRow.
        python.waitForFinished(-1);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    };
    db->ExecuteSQL("BEGIN IMMEDIATE");
    addPerson(*db, "Dora");
    EXPECT_EQ(db->FileChangeCounter(), *before + 2) << "raised by the commit, not before";
    EXPECT_EQ(anotherProgramsLock(), "database is locked");
    db->ExecuteSQL("COMMIT");
    EXPECT_EQ(db->FileChangeCounter(), *before + 3);
    EXPECT_EQ(anotherProgramsLock(), "locked");

    EXPECT_EQ(db->SelectValue("PRAGMA journal_mode = WAL").StringValue(), "wal");
    EXPECT_EQ(db->FileChangeCounter(), std::nullopt) << "a write-ahead log counts the commits";
    EXPECT_EQ(databaseFor({})->FileChangeCounter(), std::nullopt);
}

// The commits of a connection of the program's own are told apart from another program's by the count of the file's
// commits, with a rollback journal and with a write-ahead log, whose commits leave the header's change counter as it
// was: each of its own raises the count by one and is counted as its own once it has ended well, also where it began
// the log anew after another program had copied it back into the file whole. One that failed as it wrote, for want of
// room, is not, nor is another program's.
TEST_P(Files, ACommitIsCountedAsTheProgramsOwnOnceItHasEndedWell)
{
    if (!key.isEmpty()) {
        EXPECT_EQ(db->CommitCount(), std::nullopt) << "an encrypted file's header is not plain";
        return;
    }
    addBallast(*db);
    const auto anotherProgramRuns = [&](const QString& statement) { return anotherProgramsFirstRow(file, statement); };
    for (const QString& journal : QStringList{"delete", "wal"}) {
        SCOPED_TRACE(journal.toStdString());
        const auto own = databaseFor(file, key);
        own->CountsOwnCommits = true;
        own->Connect();
        ASSERT_EQ(own->SelectValue("PRAGMA journal_mode = " + journal).StringValue(), journal);
        own->ExecuteSQL("PRAGMA cache_spill = OFF");
        // A connection has the file's log open once it has read the file in that mode.
        EXPECT_EQ(own->SelectValue("SELECT count(*) FROM people").IntegerValue(), journal == "wal" ? 3 : 1);
        const std::optional<qint64> before = own->CommitCount();
        ASSERT_TRUE(before);
        addPerson(*own, "Bert" + journal);
        EXPECT_EQ(own->CommitCount(), *before + 1);
        EXPECT_TRUE(own->OwnCommitRaisedCounterFrom(*before));
        EXPECT_EQ(anotherProgramRuns("INSERT INTO people (name) VALUES ('Cora" + journal + "')"), "None");
        EXPECT_EQ(own->CommitCount(), *before + 2);
        EXPECT_FALSE(own->OwnCommitRaisedCounterFrom(*before + 1));

        // A statement run to its end, and one left at its first row, whose reset commits what it wrote.
        const std::vector<std::function<void()>> commits = {
            [&] { own->ExecuteSQL("INSERT INTO people (name) SELECT hex(randomblob(100000))"); },
            [&] {
                own->ForEachRow("INSERT INTO people (name) SELECT hex(randomblob(100000)) RETURNING id", {},
                                [](const RowSet&) { throw DatabaseException("left at its first row", 1); });
            },
        };
        for (const auto& commit : commits) {
            const auto commitWithLittleRoom = [&] {
                const qint64 from = own->CommitCount().value_or(-1);
                const rlimit room{100'000, 100'000};
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_FSIZE, &room);
                setrlimit(RLIMIT_CORE, &noCore);
                signal(SIGXFSZ, SIG_IGN);
                const bool failed = errorOf(commit) != 0;
                _exit(failed && !own->OwnCommitRaisedCounterFrom(from) && own->CommitCount() == from ? 0 : 1);
            };
            EXPECT_EXIT(commitWithLittleRoom(), testing::ExitedWithCode(0), "");
        }

        if (journal == "wal") {
            const auto logBegun = [&] {
                QFile log(file.NativePath() + "-wal");
                return log.open(QIODevice::ReadOnly) ? log.read(20).mid(16) : QByteArray();
            };
            const QByteArray begun = logBegun();
            EXPECT_THAT(anotherProgramRuns("PRAGMA wal_checkpoint(FULL)").toStdString(), testing::StartsWith("(0, "));
            addPerson(*own, "Dora");
            EXPECT_NE(logBegun(), begun) << "the log is begun anew";
            EXPECT_EQ(own->CommitCount(), *before + 3);
            EXPECT_TRUE(own->OwnCommitRaisedCounterFrom(*before + 2));
        }
        EXPECT_EQ(own->SelectValue("SELECT count(*) FROM people WHERE length(name) > 40").IntegerValue(), 0)
            << "the failed commits left nothing";
    }
}

// A file whose journal is a write-ahead log is left at a time of the program's choosing, as that of its last change,
// only once its log has been copied into it and emptied with no commit but the one given since: another program's
// commit after it, or a read that keeps the log from being emptied, leave it a time of the system's, and so does any
// write after. A file with a rollback journal tells no such time.
TEST_P(Files, AFileWithAWriteAheadLogIsLeftAtATimeOfItsOwnOnlyWhereNoOtherCommitCame)
{
    if (!key.isEmpty()) {
        EXPECT_EQ(db->RestingTime(), std::nullopt) << "an encrypted file's header is not plain";
        return;
    }
    EXPECT_EQ(db->RestingTime(), std::nullopt) << "a rollback journal";
    const auto anotherProgramRuns = [&](const QString& statement) { return anotherProgramsFirstRow(file, statement); };
    const auto own = databaseFor(file, key);
    own->Connect();
    ASSERT_EQ(own->SelectValue("PRAGMA journal_mode = wal").StringValue(), "wal");
    // A connection has the file's log open once it has read the file in that mode.
    EXPECT_EQ(namesIn(*own), "Anna");
    const auto commitAndLeave = [&](const QString& name, qint64 time, const std::function<void()>& meanwhile) {
        const std::optional<qint64> before = own->CommitCount();
        EXPECT_TRUE(before);
        addPerson(*own, name);
        meanwhile();
        bool left = false;
        own->WithoutWaitingForLocks([&] { left = own->LeaveAt(time, before.value_or(0) + 1); });
        return left;
    };
    constexpr qint64 kTime = 123'456'789;

    EXPECT_TRUE(commitAndLeave("Bert", kTime, [] {}));
    EXPECT_EQ(own->RestingTime(), kTime);
    EXPECT_EQ(QFileInfo(file.NativePath() + "-wal").size(), 0);
    own->Close();
    own->Connect();
    EXPECT_EQ(own->RestingTime(), kTime) << "closed and opened again";
    EXPECT_EQ(namesIn(*own), "Anna,Bert");
    EXPECT_EQ(anotherProgramRuns("SELECT count(*) FROM people"), "(2,)");
    EXPECT_EQ(own->RestingTime(), kTime) << "read by another program";
    EXPECT_EQ(anotherProgramRuns("INSERT INTO people (name) VALUES ('Cora')"), "None");
    EXPECT_NE(own->RestingTime(), kTime) << "written by another program";

    EXPECT_FALSE(commitAndLeave("Dora", kTime + 1, [&] {
        EXPECT_EQ(anotherProgramRuns("INSERT INTO people (name) VALUES ('Emil')"), "None");
    }));
    EXPECT_NE(own->RestingTime(), kTime + 1) << "another program's commit after the program's";

    EXPECT_FALSE(commitAndLeave("Fred", kTime + 2, [&] {
        db->ExecuteSQL("BEGIN");
        EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 6);
    }));
    db->ExecuteSQL("ROLLBACK");
    EXPECT_NE(own->RestingTime(), kTime + 2) << "a read of the log under way";
    EXPECT_TRUE(commitAndLeave("Gina", kTime + 3, [] {}));
    EXPECT_EQ(own->RestingTime(), kTime + 3);
}

// A reader of the program's that another program's lock keeps from its first look at the file, while the look for
// such a lock before a change takes the lock that keeps new readers out and waits for the program's readers to let
// go: the reader gives way to the look and reads once it is done, where it waited for that lock until its busy
// timeout and failed with "database is locked", and the look waited for it as long.
TEST_P(Files, AReaderThatWaitsToOpenTheFileGivesWayToTheLookForAnotherProgramsLock)
{
    db->BusyTimeoutMs = 3'000;
    db->WindowBusyTimeoutMs = 50;
    const QString path = file.NativePath();
    // One program reads, and another has changed the file and waits for that read to commit: its lock keeps every
    // new reader out.
    sql::Connection reading({.path = path, .key = key});
    reading.run("BEGIN");
    reading.run("SELECT count(*) FROM people");
    sql::Connection committing({.path = path, .key = key});
    committing.run("BEGIN IMMEDIATE");
    committing.run("INSERT INTO people (name) VALUES ('Bert')");
    EXPECT_THROW(committing.run("COMMIT"), DatabaseException);

    const auto pages = db->SelectInBackground("SELECT name FROM people ORDER BY id");
    // Long enough for the reader to have found the file held, and to wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(pages->AtEnd());
    committing.run("ROLLBACK");
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), Database::KeptOutBy::anotherProgramsRead);

    QStringList names;
    EXPECT_NO_THROW({
        for (const auto& page : pages->TakeRest())
            for (page->MoveToFirstRow(); !page->AfterLastRow(); page->MoveToNextRow())
                names << page->StringAt(0);
    });
    EXPECT_EQ(names, QStringList({"Anna"}));
    reading.run("ROLLBACK");
}

// With a write-ahead log another's write keeps writes out as before, and its long read does not; within a transaction
// of this connection's own, as a script's BEGIN makes, the look leaves it to the transaction's statements, and open.
TEST_P(Files, TheLookForAnotherProgramsWriteHoldsWithALogAndWithinAnOpenTransaction)
{
    db->BusyTimeoutMs = 60'000;
    db->WindowBusyTimeoutMsWhileLockKept = 20;
    const auto other = connectTo(file, key);
    db->ExecuteSQL("BEGIN");
    other->ExecuteSQL("BEGIN IMMEDIATE");
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), Database::KeptOutBy::nothing);
    EXPECT_TRUE(db->InTransaction());
    other->ExecuteSQL("ROLLBACK");
    db->ExecuteSQL("ROLLBACK");

    db->ExecuteSQL("PRAGMA journal_mode=WAL");
    other->ExecuteSQL("BEGIN IMMEDIATE");
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), Database::KeptOutBy::anotherProgramsWrite);
    other->ExecuteSQL("COMMIT");
    other->ExecuteSQL("BEGIN");
    EXPECT_EQ(other->SelectValue("SELECT count(*) FROM people").IntegerValue(), 1);
    EXPECT_EQ(db->AnotherProgramKeepsWritesOut(), Database::KeptOutBy::nothing);
    EXPECT_NO_THROW(addPerson(*db, "Bert"));
    other->ExecuteSQL("COMMIT");
    EXPECT_EQ(namesIn(*other), "Anna,Bert");
}

TEST_P(Files, AFileThatHasBeenMovedSaysSoAndTakesChangesOnceItIsBack)
{
    const QString path = file.NativePath();
    ASSERT_TRUE(QFile::rename(path, path + ".moved"));
    try {
        addPerson(*db, "Bert");
        ADD_FAILURE() << "the change went into a file that the next start will not open";
    } catch (const DatabaseException& error) {
        EXPECT_TRUE(error.Message.contains("has been moved")) << error.Message.toStdString();
    }
    ASSERT_TRUE(QFile::rename(path + ".moved", path));
    EXPECT_NO_THROW(addPerson(*db, "Bert"));
}

TEST_P(Files, AReadOnlyFileCanBeReadButNeitherWrittenNorReplaced)
{
    db->Close();
    const QByteArray before = file.readAll();
    QFile::setPermissions(file.NativePath(), QFile::ReadOwner | QFile::ReadOther);
    const auto asOrdinaryUser = [this] {
        // Without its capabilities even root has to respect a file's permissions.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        syscall(SYS_capset, &header, none);
        db->Connect();
        const auto writing = failureOf([&] { addPerson(*db, "Bert"); });
        const bool refused = writing.ErrorNumber == SQLiteDatabase::kReadOnly &&
                             errorOf([&] { db->Encrypt("new"); }) == SQLiteDatabase::kReadOnly;
        const bool explained = writing.Message.startsWith("people.db: ") && writing.Message.contains("only be read");
        _exit(refused && explained && namesIn(*db) == "Anna" ? 0 : 1);
    };
    EXPECT_EXIT(asOrdinaryUser(), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(file.readAll() == before);
}

TEST_P(Files, AttachesPlainAndEncryptedFiles)
{
    addPerson(*createPeople(fileInHome("plain.db")), "Bert");
    addPerson(*createPeople(fileInHome("secret.db"), "other key"), "Cora");
    db->AttachDatabase(fileInHome("plain.db"), "plain");
    EXPECT_EQ(errorOf([&] { db->AttachDatabase(fileInHome("secret.db"), "secret", "wrong"); }),
              SQLiteDatabase::kWrongKey);
    db->AttachDatabase(fileInHome("secret.db"), "secret", "other key");

    db->AddRow("plain.people", {{"name", "Dora"}});
    EXPECT_EQ(namesIn(*db, "plain.people"), "Anna,Bert,Dora");
    EXPECT_EQ(namesIn(*db, "secret.people"), "Anna,Cora");
    db->DetachDatabase("plain");
    EXPECT_THROW(namesIn(*db, "plain.people"), DatabaseException);
}

TEST_P(Files, EncryptingAndDecryptingKeepEverything)
{
    db->ExecuteScript("INSERT INTO people (name) VALUES ('gone'); DELETE FROM people WHERE id=2; PRAGMA user_version=7;"
                      "CREATE TRIGGER shout AFTER INSERT ON people "
                      "BEGIN UPDATE people SET name=upper(name) WHERE id=new.id; END");
    file.makePrivate();
    const auto permissions = QFile::permissions(file.NativePath());

    EXPECT_EQ(SQLiteDatabase::IsPlainFile(file), key.isEmpty());
    db->Encrypt("new 'key'");
    EXPECT_FALSE(file.readAll().contains("Anna"));
    EXPECT_FALSE(SQLiteDatabase::IsPlainFile(file));
    EXPECT_EQ(errorOf([&] { connectTo(file, key); }), SQLiteDatabase::kWrongKey);
    addPerson(*db, "Bert");
    EXPECT_EQ(db->LastRowID(), 3);

    db->Decrypt();
    EXPECT_TRUE(SQLiteDatabase::IsPlainFile(file));
    EXPECT_EQ(namesIn(*connectTo(file)), "Anna,BERT");
    EXPECT_EQ(db->SelectValue("PRAGMA user_version").IntegerValue(), 7);
    EXPECT_EQ(db->TableIndexes("people")->RowCount(), 1);
    EXPECT_EQ(QFile::permissions(file.NativePath()), permissions);
    EXPECT_EQ(file.Parent().Children().size(), 1U);
}

TEST(Encrypting, ASchemaTooNewForTheCipherEngineIsRefusedAndStaysUsable)
{
    const FolderItem file = fileInHome("people.db");
    const auto db = createPeople(file);
    db->ExecuteSQL("CREATE TABLE sums (a, b GENERATED ALWAYS AS (a + 1))");
    const QByteArray before = file.readAll();
    EXPECT_NE(errorOf([&] { db->Encrypt("key"); }), 0);
    EXPECT_TRUE(file.readAll() == before);
    EXPECT_EQ(namesIn(*db), "Anna");
    EXPECT_EQ(file.Parent().Children().size(), 1U);
}

// Connections that come and go, as the readers of a long list do, each open their file under its own key: two files
// under one passphrase have salts of their own, and a wrong passphrase stays wrong after the right one has opened it.
TEST(Encrypting, EachConnectionOpensItsFileUnderItsOwnKey)
{
    const FolderItem first = fileInHome("first.db");
    const FolderItem second = fileInHome("second.db");
    const FolderItem other = fileInHome("other.db");
    addPerson(*createPeople(first, "one key"), "Bert");
    addPerson(*createPeople(second, "one key"), "Cora");
    addPerson(*createPeople(other, "another key"), "Dora");
    const struct {
        const FolderItem& file;
        QString key;
        const char* names; // nullptr where the key is wrong
    } openings[] = {
        {first, "one key", "Anna,Bert"},     {first, "one key", "Anna,Bert"},  {second, "one key", "Anna,Cora"},
        {first, "another key", nullptr},     {first, "one key", "Anna,Bert"},  {other, "one key", nullptr},
        {other, "another key", "Anna,Dora"}, {second, "one key", "Anna,Cora"}, {first, "one ke", nullptr},
    };
    for (const auto& opening : openings) {
        const QString what = opening.file.Name() + " under " + opening.key;
        if (opening.names)
            EXPECT_EQ(namesIn(*connectTo(opening.file, opening.key)), opening.names) << what.toStdString();
        else
            EXPECT_EQ(errorOf([&] { connectTo(opening.file, opening.key); }), SQLiteDatabase::kWrongKey)
                << what.toStdString();
    }
}

// The page key that readers share while an encrypted file is open goes with the file: neither it nor its passphrase
// stays in memory once the file is closed or decrypted.
TEST(Encrypting, ClosingOrDecryptingTheFileForgetsTheKeyItsReadersShared)
{
    const FolderItem file = fileInHome("people.db");
    for (const bool decrypt : {false, true}) {
        createPeople(file, "a key")->Close();
        const Ref<SQLiteDatabase> people = connectTo(file, "a key");
        EXPECT_TRUE(sql::Connection::keepsDerivedKey());
        if (decrypt)
            people->Decrypt();
        else
            people->Close();
        EXPECT_FALSE(sql::Connection::keepsDerivedKey()) << (decrypt ? "decrypted" : "closed");
        EXPECT_EQ(namesIn(*connectTo(file, decrypt ? "" : "a key")), "Anna");
        people->Close();
        QFile::remove(file.NativePath());
    }
}

// Readers of two files open on threads of their own at once, as the readers of linked lists do, while the file that
// closes forgets the kept key: each takes the kept page key, or derives and keeps its own, without another thread's
// forgetting or keeping reaching the bytes that it holds (a run under the thread sanitizer sees any that does).
TEST(Encrypting, ReadersOpeningTogetherShareTheKeptKeyWithoutTouchingEachOthersBytes)
{
    const FolderItem first = fileInHome("first.db");
    const FolderItem second = fileInHome("second.db");
    addPerson(*createPeople(first, "one key"), "Bert");
    addPerson(*createPeople(second, "another key"), "Cora");
    const struct {
        QString path, key, names;
    } files[] = {{first.NativePath(), "one key", "Anna,Bert"}, {second.NativePath(), "another key", "Anna,Cora"}};
    constexpr int kThreads = 4;
    constexpr int kOpenings = 6;
    std::latch start(kThreads + 1);
    std::vector<QString> seen(kThreads * kOpenings);
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kThreads; ++reader)
        readers.emplace_back([&, reader] {
            start.arrive_and_wait();
            for (int opening = 0; opening < kOpenings; ++opening) {
                // Two openings of a file in turn: the second finds the key that the first kept, unless another
                // thread has kept another meanwhile.
                const auto& file = files[(reader + opening / 2) % 2];
                sql::Connection connection({.path = file.path, .key = file.key});
                seen[std::size_t(reader * kOpenings + opening)] =
                    connection.run("SELECT group_concat(name) FROM (SELECT name FROM people ORDER BY id)")->StringAt(0);
            }
        });
    start.arrive_and_wait();
    for (int forgetting = 0; forgetting < kOpenings; ++forgetting) {
        sql::Connection::forgetDerivedKey();
        std::this_thread::yield();
    }
    for (auto& reader : readers)
        reader.join();
    for (int reader = 0; reader < kThreads; ++reader)
        for (int opening = 0; opening < kOpenings; ++opening)
            EXPECT_EQ(seen[std::size_t(reader * kOpenings + opening)], files[(reader + opening / 2) % 2].names)
                << reader << ", " << opening;
}

TEST_P(Files, ACrashOrAFullDiskWhileEncryptingLeavesTheOldFile)
{
    addBallast(*db);
    const QByteArray before = file.readAll();
    const auto encryptWithLittleRoom = [this](sighandler_t whenFull) {
        const rlimit room{100'000, 100'000};
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_FSIZE, &room);
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, whenFull);
        const bool failed = errorOf([&] { db->Encrypt("new"); }) != 0;
        _exit(failed && namesIn(*db) == "Anna" ? 0 : 1);
    };
    EXPECT_EXIT(encryptWithLittleRoom(SIG_IGN), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(encryptWithLittleRoom(SIG_DFL), testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(namesIn(*connectTo(file, key)), "Anna");
    EXPECT_TRUE(file.readAll() == before);
}

// A copy cut short by the file size limit of the login, as by a full disk, names the file that it was to become and
// leaves nothing of itself in its folder.
TEST_P(Files, ASnapshotThatCannotBeWrittenWholeSaysWhichAndLeavesNothing)
{
    addBallast(*db);
    const FolderItem folder = fileInHome("copies");
    folder.CreateFolder();
    const auto copyWithLittleRoom = [&] {
        const rlimit room{100'000, 100'000};
        setrlimit(RLIMIT_FSIZE, &room);
        signal(SIGXFSZ, SIG_IGN);
        const DatabaseException failure = failureOf([&] { db->SaveSnapshot(folder.Child("copy.db")); });
        std::fprintf(stderr, "%s\n", qPrintable(failure.Message));
        const bool told = failure.Message.startsWith("copy.db: the file could not be read or written");
        _exit(told && folder.Children().empty() ? 0 : 1);
    };
    EXPECT_EXIT(copyWithLittleRoom(), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(folder.Children().empty());
}

TEST_P(Files, ASnapshotHoldsWhatIsCommittedUnderTheSameKey)
{
    const FolderItem copy = fileInHome("copy.db");
    copy.writeText("older");
    db->SaveSnapshot(copy);
    EXPECT_EQ(namesIn(*connectTo(copy, key)), "Anna");

    addPerson(*db, "Bert");
    Transaction unfinished(*db);
    addPerson(*db, "Cora");
    db->SaveSnapshot(copy);
    EXPECT_EQ(namesIn(*connectTo(copy, key)), "Anna,Bert");
    EXPECT_THROW(db->SaveSnapshot(file), DatabaseException);
}

namespace {
// Made before main, as the program's session database is, and so destroyed after every exit handler registered later.
Ref<SQLiteDatabase> heldUntilTheStaticsGo;

// The file of the test's process, for the process of its exit to write, which has a home of its own.
class FileOfTheExit {
public:
    explicit FileOfTheExit(const FolderItem& file)
    {
        if (!qEnvironmentVariableIsSet(kName))
            qputenv(kName, file.NativePath().toUtf8());
    }
    ~FileOfTheExit() { qunsetenv(kName); }
    FolderItem file() const { return FolderItem(qEnvironmentVariable(kName)); }

private:
    static constexpr const char* kName = "KALVORA_TEST_FILE_OF_THE_EXIT";
};
} // namespace

// Work behind the window that still reads and writes the file when the program ends by exit(), as the toolkit ends it
// where the display is lost, with its database held by a static object, ends before the libraries that it reads the
// file through: the program ends with its status, and the file stays whole, without the work.
TEST_P(Files, WorkBehindTheWindowUnderWayAtAnExitEndsBeforeTheLibraries)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FileOfTheExit exiting(file);
    const auto exitDuringTheWork = [&] {
        heldUntilTheStaticsGo = connectTo(exiting.file(), key);
        heldUntilTheStaticsGo->ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                          "20000) INSERT INTO people (name) SELECT 'person ' || i FROM n");
        // Reads a page of the file and writes one at every few steps, until it is stopped.
        if (!heldUntilTheStaticsGo->ExecuteInBackground(
                {"PRAGMA cache_size = 2", "PRAGMA cache_spill = ON",
                 "CREATE TABLE picked AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                 "FROM n) SELECT (SELECT name FROM people WHERE id = 1 + i * 7919 % 20000) FROM n"}))
            std::_Exit(3);
        const auto other = connectTo(exiting.file(), key);
        other->BusyTimeoutMs = 0;
        // Once the work holds the file's write lock, it is inside its statements.
        while (errorOf([&] { other->ExecuteSQL("BEGIN IMMEDIATE"); }) == 0) {
            other->ExecuteSQL("ROLLBACK");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::exit(heldUntilTheStaticsGo->WritesInBackground() ? 1 : 4);
    };
    EXPECT_EXIT(exitDuringTheWork(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'picked'").IntegerValue(), 0);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 20001);
}

// A worker thread that still writes when the program ends by exit(), held by what the exit never destroys, as a
// window's job, is stopped and waited for before the libraries that it writes through end: the program ends with its
// status, and the file holds every row that the worker wrote, whole.
TEST_P(Files, AWorkerThatWritesAtAnExitEndsBeforeTheLibraries)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FileOfTheExit exiting(file);
    const auto exitDuringTheWrites = [&] {
        auto* const worker = new WorkerThread;
        auto* const written = new std::atomic<int>(0);
        worker->Start([&exiting, this, worker, written] {
            const auto own = connectTo(exiting.file(), key);
            // Its time goes to reading and writing pages, not to waiting for the disk.
            own->ExecuteScript("PRAGMA cache_size = 2; PRAGMA synchronous = OFF");
            while (!worker->stopRequested()) {
                addPerson(*own, QString("written %1").arg(*written + 1));
                ++*written;
            }
        });
        while (*written < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(1);
    };
    EXPECT_EXIT(exitDuringTheWrites(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    EXPECT_GE(db->SelectValue("SELECT count(*) FROM people WHERE name LIKE 'written %'").IntegerValue(), 5);
}

// Work that runs beside the events when the toolkit ends the program by exit() from inside them, as where the display
// is lost while a window waits for a long deletion, is waited for before the libraries that it writes through end: the
// program ends with its status once the work has ended, and the file holds all of it, whole.
TEST_P(Files, WorkBesideTheEventsAtAnExitEndsBeforeTheLibraries)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FileOfTheExit exiting(file);
    constexpr int kRows = 300;
    const auto exitDuringTheWork = [&] {
        support::startEventLoop();
        const auto own = connectTo(exiting.file(), key);
        own->ExecuteScript("PRAGMA cache_size = 2; PRAGMA synchronous = OFF");
        std::atomic<int> written = 0;
        // The toolkit's own call, which the program's calls later do not wait behind.
        QTimer::singleShot(0, [&] {
            while (written == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::exit(1);
        });
        runBesideEvents([&] {
            for (int row = 1; row <= kRows; ++row, ++written)
                addPerson(*own, QString("written %1").arg(row));
        });
        std::_Exit(4);
    };
    EXPECT_EXIT(exitDuringTheWork(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people WHERE name LIKE 'written %'").IntegerValue(), kRows);
}
