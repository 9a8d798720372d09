#include "fixture.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_temp_files.h"
#include "platform/sql/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

ON_BOTH_ENGINES(PagesInBackground);

namespace {

void addPeople(Database& database, int count)
{
    database.ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO people (name) SELECT 'person ' || i FROM n",
                        {count});
}

// 60,000 more people, and a connection whose cache a statement that changes them all outgrows, which then holds the
// file until its transaction ends.
void withSmallCache(SQLiteDatabase& database, int busyTimeoutMs)
{
    addPeople(database, 60'000);
    database.BusyTimeoutMs = busyTimeoutMs;
    database.Connect();
    database.ExecuteSQL("PRAGMA cache_size = 20");
}

// The file with 2,000 people, whose writer in the background waits up to `writerWaitsMs` for a lock, and another
// connection of the program's to it.
void connectPeopleAndAnother(SQLiteDatabase& db, int writerWaitsMs, SQLiteDatabase& other)
{
    addPeople(db, 2'000);
    db.BusyTimeoutMs = writerWaitsMs;
    db.Connect();
    other.DatabaseFile = db.DatabaseFile;
    other.EncryptionKey = db.EncryptionKey;
    other.Connect();
}

qint64 indexesNamed(Database& db, const QString& name)
{
    return db.SelectValue("SELECT count(*) FROM sqlite_master WHERE name = ?", {name}).IntegerValue();
}

// Numbered names in a mixed order, each long enough that a sort of all outgrows the reader's memory; the index of the
// names goes, so that a sort by them sorts.
void addLongNamesWithoutIndex(Database& database, int count)
{
    database.ExecuteSQL("DROP INDEX people_name");
    database.ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO people (name) SELECT printf('%07d', (i * 7919) % ?) || ' a name long enough that "
                        "a sort of all outgrows its memory' FROM n",
                        {count, count});
}

// Records whose sort takes the engine a while before their first row.
const QString kSlowlySortedRecords =
    "SELECT name, id FROM people a ORDER BY (SELECT count(*) FROM people b WHERE b.id <= a.id % 400), id";

// Another connection to the file, as the caller's own set to wait for no lock, so that a write that waited for a
// reader in the engine would fail at once.
Ref<SQLiteDatabase> anotherWithoutBusyWait(SQLiteDatabase& caller, const FolderItem& file, const QString& key)
{
    caller.BusyTimeoutMs = 0;
    caller.Connect();
    auto other = databaseFor(file, key);
    other->BusyTimeoutMs = 0;
    other->Connect();
    return other;
}

// The names of all pages, waiting for the last.
QStringList namesOf(const std::vector<Ref<RowSet>>& pages)
{
    QStringList names;
    for (const auto& page : pages)
        for (const RowSet& row : *page)
            names << row.Column("name").StringValue();
    return names;
}

// The rows (name, id) of a read of records as its taker ends up with them: each page that replaces the rows from one of
// the read on takes their places.
using Listed = std::vector<std::pair<QString, qint64>>;
void addPages(Listed& listed, const std::vector<Ref<RowSet>>& pages)
{
    for (const auto& page : pages) {
        if (page->ReplacesFrom() >= 0) {
            ASSERT_LE(page->ReplacesFrom(), qint64(listed.size()));
            listed.resize(size_t(page->ReplacesFrom()));
        }
        for (const RowSet& row : *page)
            listed.emplace_back(row.ColumnAt(0).StringValue(), row.ColumnAt(1).IntegerValue());
    }
}

Listed listedBy(Database& database, const QString& sql)
{
    Listed listed;
    const auto rows = database.SelectSQL(sql);
    for (const RowSet& row : *rows)
        listed.emplace_back(row.ColumnAt(0).StringValue(), row.ColumnAt(1).IntegerValue());
    return listed;
}

bool anyReplaces(const std::vector<Ref<RowSet>>& pages)
{
    return std::ranges::any_of(pages, [](const Ref<RowSet>& page) { return page->ReplacesFrom() >= 0; });
}

// What the descriptors of the process name, one for each.
std::vector<std::string> openFiles()
{
    std::vector<std::string> names;
    for (const QString& descriptor :
         QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, 4096> target{};
        const QByteArray link = QFile::encodeName("/proc/self/fd/" + descriptor);
        if (readlink(link.constData(), target.data(), target.size() - 1) > 0)
            names.emplace_back(target.data());
    }
    return names;
}

// The temporary files of the engine's that the process holds open, which are deleted as they are made, by the names
// they had.
std::set<std::string> openTempFiles()
{
    std::set<std::string> names;
    for (const std::string& name : openFiles())
        if (name.find("/etilqs_") != std::string::npos && name.ends_with(" (deleted)"))
            names.insert(name);
    return names;
}

// How many descriptors of the process's name the file.
int descriptorsOf(const QString& path)
{
    return int(std::ranges::count(openFiles(), QFile::encodeName(path).toStdString()));
}

// Runs the script in the stock sqlite3 on the file, as another program.
void byAnotherProgram(const QString& file, const QString& script)
{
    QProcess tool;
    tool.start("sqlite3", {"-bail", "-batch", file});
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30'000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

} // namespace

TEST_P(PagesInBackground, TheRowsComeInOrderInPagesWhileTheConnectionGoesOn)
{
    addPeople(*db, 20'000);
    EXPECT_TRUE(db->ReadsInBackground());
    db->BusyTimeoutMs = 10'000;
    db->Connect();
    const auto pages = db->SelectInBackground("SELECT name FROM people WHERE id > ? ORDER BY +id", {1});
    std::vector<Ref<RowSet>> taken = pages->TakeNext();
    EXPECT_FALSE(taken.empty());
    // The caller's connection goes on, and once rows have come its commit waits for the reader, who reads what was
    // there before.
    {
        Transaction transaction(*db);
        db->ExecuteSQL("DELETE FROM people WHERE id > 10");
        transaction.commit();
    }
    while (!pages->AtEnd()) {
        const auto arrived = pages->TakeArrived();
        taken.insert(taken.end(), arrived.begin(), arrived.end());
    }
    const QStringList names = namesOf(taken);
    ASSERT_EQ(names.size(), 20'000);
    EXPECT_EQ(names.first(), "person 1");
    EXPECT_EQ(names.last(), "person 20000");
    EXPECT_GT(taken.size(), 3u);
    EXPECT_LT(taken.front()->RowCount(), 1000);
    EXPECT_TRUE(pages->TakeArrived().empty());
}

// The reader waits for the taker a few pages ahead; a sort larger than its memory goes through temporary files.
TEST_P(PagesInBackground, TheReaderStaysAFewPagesAheadAndSortsMoreThanItsMemory)
{
    constexpr int kPeople = 150'000;
    addLongNamesWithoutIndex(*db, kPeople);
    const auto pages = db->SelectInBackground("SELECT name FROM people WHERE id > 1 ORDER BY +name DESC");
    std::vector<Ref<RowSet>> taken = pages->TakeNext();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto waiting = pages->TakeArrived();
    qint64 waitingRows = 0;
    for (const auto& page : waiting)
        waitingRows += page->RowCount();
    EXPECT_LE(waitingRows, 8 * 4096);
    taken.insert(taken.end(), waiting.begin(), waiting.end());
    const auto rest = pages->TakeRest();
    taken.insert(taken.end(), rest.begin(), rest.end());
    const QStringList names = namesOf(taken);
    ASSERT_EQ(names.size(), kPeople);
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
    EXPECT_EQ(
        names.first(),
        QString("%1 a name long enough that a sort of all outgrows its memory").arg(kPeople - 1, 7, 10, QChar('0')));
}

// A read of every row scans and sorts, which is fastest, even where an index gives the order.
TEST_P(PagesInBackground, AScannedOrderSortsEvenWhereAnIndexGivesIt)
{
    const auto readInOrder = [&](const QString& column) {
        return "SELECT id, name FROM people ORDER BY " + db->ScannedOrderTerm(column) + ", " +
               db->ScannedOrderTerm("id");
    };
    EXPECT_FALSE(db->SortsEveryRow("SELECT id, name FROM people ORDER BY name"));
    EXPECT_TRUE(db->SortsEveryRow(readInOrder("name")));
    addPeople(*db, 5000);
    const auto pages = db->SelectInBackground(readInOrder("name"));
    const QStringList names = namesOf(pages->TakeRest());
    ASSERT_EQ(names.size(), 5001);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// A search that scans looks into every row in the file mapped into memory; one that looks only into the rows that a
// full-text index names reads just their pages, unmapped, where each would cost a fault and the unmapping its end.
TEST_P(PagesInBackground, ASearchMapsTheFileOnlyWhereItScans)
{
    if (!key.isEmpty())
        GTEST_SKIP() << "the engine of an encrypted file maps nothing and has no full-text index";
    addPeople(*db, 100'000);
    db->ExecuteSQL("CREATE VIRTUAL TABLE words USING fts5(name, content = people, content_rowid = id)");
    db->ExecuteSQL("INSERT INTO words (words) VALUES ('rebuild')");
    const QString path = QFileInfo(file.NativePath()).canonicalFilePath();
    const auto mapped = [&] {
        QFile maps("/proc/self/maps");
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path.toUtf8());
    };
    const QString like = db->LikeAnyFunction() + "('%person 1%', name)";
    const std::pair<QString, bool> searches[] = {
        {"FROM people WHERE " + like, true},
        {"FROM people WHERE " + like + " ORDER BY name", true}, // walked in the order of an index
        {"FROM people WHERE rowid IN (SELECT rowid FROM words WHERE words MATCH 'person') AND " + like, false},
    };
    for (const auto& [from, maps] : searches) {
        SCOPED_TRACE(from.toStdString());
        ASSERT_FALSE(mapped());
        const auto pages = db->SelectInBackground("SELECT id, name " + from);
        // The reader waits a few pages ahead, with the file open.
        std::vector<Ref<RowSet>> taken = pages->TakeNext();
        EXPECT_EQ(mapped(), maps);
        const auto rest = pages->TakeRest();
        taken.insert(taken.end(), rest.begin(), rest.end());
        EXPECT_EQ(namesOf(taken).size(),
                  db->SelectValue("SELECT count(*) FROM people WHERE name LIKE '%person 1%'").IntegerValue());
    }
}

// A search that a full-text index serves reads the index's lists and the rows that they name, here some 20 MB, more
// than the cache of a reader that scans, into a larger cache, which stays with the connection kept for the next
// reader: the same search again finds its pages there, where it read most of them from the file again.
TEST_P(PagesInBackground, ASearchThatAnIndexServesFindsItsPagesCachedAtTheNextSearch)
{
    if (!key.isEmpty())
        GTEST_SKIP() << "the engine of an encrypted file has no full-text index";
    db->ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                   "INSERT INTO people (name) SELECT 'person ' || i || ' ' || hex(randomblob(80)) FROM n");
    db->ExecuteSQL("CREATE VIRTUAL TABLE words USING fts5(name, content = people, content_rowid = id)");
    db->ExecuteSQL("INSERT INTO words (words) VALUES ('rebuild')");
    const auto bytesRead = [] {
        QFile io("/proc/self/io");
        EXPECT_TRUE(io.open(QIODevice::ReadOnly));
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    const QString search = "SELECT id, name FROM people WHERE rowid IN (SELECT rowid FROM words WHERE words MATCH "
                           "'person') AND " +
                           db->LikeAnyFunction() + "('%person 1%', name)";
    const qint64 found = db->SelectValue("SELECT count(*) FROM people WHERE name LIKE '%person 1%'").IntegerValue();
    const auto searchOnce = [&] {
        const qint64 before = bytesRead();
        const auto pages = db->SelectInBackground(search);
        EXPECT_EQ(namesOf(pages->TakeRest()).size(), found);
        dynamic_cast<sql::BackgroundRead&>(*pages).waitUntilRead();
        return bytesRead() - before;
    };
    EXPECT_GT(searchOnce(), 16 << 20);
    EXPECT_LT(searchOnce(), 1 << 20);
}

// A reader tells its taker once its rows are in: the taker takes every row and sees their end while the reader has yet
// to let go of the file, which its closing and handing back of memory would otherwise hold up. One that asks after the
// end is told at once, on its own thread; a reader that was that quick is read again until one is caught telling.
TEST_P(PagesInBackground, AReaderTellsItsTakerOnceItsRowsAreIn)
{
    addPeople(*db, 3000);
    const auto takersThread = std::this_thread::get_id();
    bool caught = false;
    for (int read = 0; read < 20 && !caught; ++read) {
        std::promise<void> told;
        std::promise<void> looked;
        const auto lookedAt = looked.get_future().share();
        bool toldAtOnce = false;
        const auto pages = db->SelectInBackground("SELECT id, name FROM people ORDER BY id");
        auto* const reader = dynamic_cast<sql::BackgroundRead*>(&*pages);
        ASSERT_TRUE(reader);
        pages->CallWhenRead([&] {
            if (std::this_thread::get_id() == takersThread) {
                toldAtOnce = true;
                return;
            }
            told.set_value();
            lookedAt.wait();
        });
        // Told at once, every row is on the shelf, while the reader may still be closing its connection.
        if (toldAtOnce) {
            EXPECT_EQ(namesOf(pages->TakeArrived()).size(), 3001);
            EXPECT_TRUE(pages->AtEnd());
            continue;
        }
        caught = true;
        auto letGo = qScopeGuard([&] { looked.set_value(); });
        ASSERT_EQ(told.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_FALSE(reader->hasRead());
        EXPECT_EQ(namesOf(pages->TakeArrived()).size(), 3001);
        EXPECT_TRUE(pages->AtEnd());
        letGo.dismiss();
        looked.set_value();
        reader->waitUntilRead();
        bool toldAfterTheEnd = false;
        pages->CallWhenRead([&] { toldAfterTheEnd = std::this_thread::get_id() == takersThread; });
        EXPECT_TRUE(toldAfterTheEnd);
    }
    EXPECT_TRUE(caught);
}

// Read by ids, the engine sorts the ids alone, and each id's row comes in their order, also where readers beside the
// first read parts of a long read; an id whose query gives no row is passed over, one whose query gives two gives both.
// A dropped reader stops with the readers beside it, and lets go of the file.
TEST_P(PagesInBackground, RowsReadByTheirIdsComeInTheOrderOfTheIds)
{
    addPeople(*db, 120'000);
    const QString order = " ORDER BY length(name) DESC, substr(name, -1) DESC, id";
    for (const QString among : {"id <= 5000", "1 = 1"}) {
        SCOPED_TRACE(among.toStdString());
        const auto taken =
            db->SelectInBackgroundByIds("SELECT id FROM people WHERE id > 1 AND " + among + order,
                                        "SELECT id, name FROM people WHERE id = ? AND id % 7 <> 0 "
                                        "UNION ALL SELECT id, 'twice' FROM people WHERE id = ?1 AND id = 9")
                ->TakeRest();
        EXPECT_GT(taken.size(), 3u);
        QStringList expected;
        const auto inOrder =
            db->SelectSQL("SELECT id, name FROM people WHERE id > 1 AND id % 7 <> 0 AND " + among + order);
        for (const RowSet& row : *inOrder) {
            expected << row.StringAt(1);
            if (row.StringAt(0) == "9")
                expected << "twice";
        }
        const QStringList names = namesOf(taken);
        EXPECT_EQ(names.size(), expected.size());
        EXPECT_TRUE(names == expected);
    }

    db->BusyTimeoutMs = 0;
    db->Connect();
    auto dropped =
        db->SelectInBackgroundByIds("SELECT id FROM people ORDER BY +name", "SELECT name FROM people WHERE id = ?");
    EXPECT_FALSE(dropped->TakeNext().empty());
    dropped.reset();
    db->ExecuteSQL("DELETE FROM people WHERE id = 2");
    EXPECT_EQ(
        errorOf([&] {
            db->SelectInBackgroundByIds("SELECT id FROM people", "SELECT nothing FROM people WHERE id = ?")->TakeRest();
        }),
        SQLiteDatabase::kGeneralError);
}

// Another connection that commits while a long read by ids sorts its ids waits for the file, and keeps readers from
// beginning: the readers beside the first, which begin once the ids are sorted, must not leave the first waiting for
// them, nor the writer for the first, until a busy timeout fails one of them.
TEST_P(PagesInBackground, ACommitOfAnotherConnectionDuringALongReadByIdsWaitsForItAndSucceeds)
{
    addPeople(*db, 60'000);
    db->BusyTimeoutMs = 10'000;
    db->Connect();
    const auto writer = databaseFor(file, key);
    writer->BusyTimeoutMs = 10'000;
    writer->Connect();
    // Slow to sort, so that the writer's commit waits while the ids are sorted.
    const auto reading =
        db->SelectInBackgroundByIds("SELECT id FROM people a ORDER BY (SELECT count(*) FROM people b WHERE b.id <= "
                                    "a.id % 400), id",
                                    "SELECT name FROM people WHERE id = ?");
    // On a thread of its own, as the filing of records into a folder writes, while the window takes the rows.
    std::thread writing([&] { EXPECT_NO_THROW(writer->ExecuteSQL("UPDATE people SET name = 'Berta' WHERE id = 1")); });
    EXPECT_EQ(namesOf(reading->TakeRest()).size(), 60'001);
    writing.join();
    EXPECT_EQ(db->SelectValue("SELECT name FROM people WHERE id = 1").StringValue(), "Berta");
}

// A long transaction, as a deletion of many records in parts with the window's events between them, may fill the
// engine's cache and need the file to itself for the rest before its commit. A reader that began between two of its
// statements, and waits for the window to take its pages, kept it from the file for the whole busy wait of every such
// statement, each of which the engine then ended by keeping more in memory. The statement now lets the reader read to
// its end first, as the commit does, and the reader's rows are the file as it was before the transaction.
TEST_P(PagesInBackground, AStatementOfATransactionThatOutgrowsTheCacheNeedsNoPagesTakenOfAReaderThatBeganBetween)
{
    withSmallCache(*db, 0);
    Transaction transaction(*db);
    db->ExecuteSQL("UPDATE people SET name = 'first' WHERE id = 1");
    const auto pages = db->SelectInBackground("SELECT name FROM people ORDER BY id");
    std::vector<Ref<RowSet>> taken = pages->TakeNext();
    ASSERT_FALSE(taken.empty());
    ASSERT_FALSE(pages->AtEnd());
    db->ExecuteSQL("UPDATE people SET name = name || ' changed'");
    for (auto& page : pages->TakeArrived())
        taken.push_back(std::move(page));
    const QStringList names = namesOf(taken);
    EXPECT_EQ(names.size(), 60'001);
    EXPECT_TRUE(names.filter(" changed").isEmpty());
    EXPECT_NO_THROW(transaction.commit());
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people WHERE name LIKE '% changed'").IntegerValue(), 60'001);
}

// The same statement on a thread of its own, as a part of a long deletion runs beside the window's events, while the
// window waits for a long read by ids that began after the transaction's first write and still sorts its ids: such a
// reader gives way to nothing and reads to its end, and the readers beside it begin their views only once the ids are
// sorted, while the statement waits for the file. They must leave their parts to the first reader at once; waiting for
// the file in turn, they would hold the first reader, and the statement with it, until a busy timeout failed one.
TEST_P(PagesInBackground, AStatementOfATransactionThatOutgrowsTheCacheLetsALongReadByIdsThatTheWindowAwaitsEnd)
{
    withSmallCache(*db, 5'000);
    Transaction transaction(*db);
    db->ExecuteSQL("UPDATE people SET name = 'first' WHERE id = 1");
    const auto reading =
        db->SelectInBackgroundByIds("SELECT id FROM people a ORDER BY (SELECT count(*) FROM people b WHERE b.id <= "
                                    "a.id % 800), id",
                                    "SELECT name FROM people WHERE id = ?");
    // The reader takes its view of the file in a few milliseconds, and sorts its ids for much longer: the statement
    // then meets its lock, where before that view it would take the file and keep the reader from it until the commit.
    // The window waits for the read by then; one that came to it only after the statement had asked the reader to give
    // way would wait for ever, since the reader cannot take its view again before the commit.
    std::thread writing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NO_THROW(db->ExecuteSQL("UPDATE people SET name = name || ' changed'"));
    });
    QStringList names;
    EXPECT_NO_THROW(names = namesOf(reading->TakeRest()));
    writing.join();
    EXPECT_EQ(names.size(), 60'001);
    EXPECT_TRUE(names.filter(" changed").isEmpty());
    EXPECT_FALSE(names.contains("first"));
    EXPECT_NO_THROW(transaction.commit());
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people WHERE name LIKE '% changed'").IntegerValue(), 60'001);
}

// A reader that begins after a statement of a transaction has outgrown the cache, and with it taken the file until the
// commit, waits for that commit: the lock is the program's own, which ends, and not another program's. A script's
// statement that only makes a table, which changes no row, holds the file so too. The reader waits on the connection it
// opened, where it made a new one at every try.
TEST_P(PagesInBackground, AReaderThatBeginsAfterAStatementOfATransactionTookTheFileWaitsForTheCommit)
{
    withSmallCache(*db, 300);
    const std::vector<std::pair<QString, std::function<void()>>> statements = {
        {"people", [&] { db->ExecuteSQL("UPDATE people SET name = name || ' changed'"); }},
        {"copied", [&] { db->ExecuteScript("CREATE TABLE copied AS SELECT id, name FROM people"); }},
    };
    for (const auto& [table, statement] : statements) {
        SCOPED_TRACE(table.toStdString());
        Transaction transaction(*db);
        statement();
        const int openedBefore = sql::Connection::openedSoFar();
        const auto reading = db->SelectInBackground("SELECT name FROM " + table + " ORDER BY id");
        std::this_thread::sleep_for(std::chrono::milliseconds(1'000));
        // The one it opened, or none where it took one that a reader before it kept.
        EXPECT_LE(sql::Connection::openedSoFar() - openedBefore, 1);
        EXPECT_NO_THROW(transaction.commit());
        QStringList names;
        EXPECT_NO_THROW(names = namesOf(reading->TakeRest()));
        EXPECT_EQ(names.size(), 60'001);
        EXPECT_EQ(names.filter(" changed").size(), 60'001);
    }
}

// A reader kept out so at its opening reads the file as it is once the transaction has rolled back, on the connection
// it opened; and one whose list goes away while the transaction still holds the file ends, without waiting for it.
TEST_P(PagesInBackground, AReaderKeptOutAtItsOpeningByATransactionEndsWithItsRollbackOrItsList)
{
    withSmallCache(*db, 300);
    for (const bool listGoes : {false, true}) {
        SCOPED_TRACE(listGoes ? "list goes" : "rolled back");
        Transaction transaction(*db);
        db->ExecuteSQL("UPDATE people SET name = name || ' undone'");
        const int openedBefore = sql::Connection::openedSoFar();
        auto reading = db->SelectInBackground("SELECT name FROM people ORDER BY id");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The one it opened, or none where it took one that a reader before it kept.
        const int opened = sql::Connection::openedSoFar() - openedBefore;
        EXPECT_LE(opened, 1);
        if (listGoes) {
            reading.reset();
            sql::awaitStoppedReads();
            EXPECT_EQ(sql::Connection::openedSoFar() - openedBefore, opened);
            continue;
        }
        EXPECT_TRUE(transaction.rollback());
        QStringList names;
        EXPECT_NO_THROW(names = namesOf(reading->TakeRest()));
        EXPECT_EQ(names.size(), 60'001);
        EXPECT_TRUE(names.filter(" undone").isEmpty());
        EXPECT_EQ(sql::Connection::openedSoFar() - openedBefore, opened);
    }
}

// A reader that has read to its end leaves its connection to a plain file for the next reader, which then opens none;
// an encrypted file's readers keep none, which would hold its key. Kept between reads, the connection holds no lock:
// another program keeps the file to itself and writes it, and the next read sees what it wrote. A file put in the
// place of the one it has open, or the file's deletion, is not read stale, and closing the database closes it. With
// the write-ahead log, none is kept.
TEST_P(PagesInBackground, AReadersConnectionIsKeptForTheNextReaderOfAPlainFileAndHoldsNoLock)
{
    addPeople(*db, 3'000);
    const QString path = QFileInfo(file.NativePath()).canonicalFilePath();
    const auto firstName = [&] {
        const auto pages = db->SelectInBackground("SELECT name FROM people ORDER BY id LIMIT 1");
        const QStringList names = namesOf(pages->TakeRest());
        // Until it has let go of the file.
        dynamic_cast<sql::BackgroundRead&>(*pages).waitUntilRead();
        return names.value(0);
    };
    // Whatever was kept before goes with the close.
    db->Connect();
    const int openedBefore = sql::Connection::openedSoFar();
    EXPECT_EQ(firstName(), "Anna");
    EXPECT_EQ(firstName(), "Anna");
    EXPECT_EQ(sql::Connection::openedSoFar() - openedBefore, key.isEmpty() ? 1 : 2);
    EXPECT_EQ(descriptorsOf(path), key.isEmpty() ? 2 : 1);
    db->Close();
    EXPECT_EQ(descriptorsOf(path), 0);
    db->Connect();
    if (!key.isEmpty())
        return;
    // With the write-ahead log a connection holds a lock on the file as long as it is open.
    db->ExecuteSQL("PRAGMA journal_mode = WAL");
    EXPECT_EQ(firstName(), "Anna");
    EXPECT_EQ(descriptorsOf(path), 1);
    db->ExecuteSQL("PRAGMA journal_mode = DELETE");

    EXPECT_EQ(firstName(), "Anna");
    const int openedOnce = sql::Connection::openedSoFar();
    byAnotherProgram(
        path, "PRAGMA busy_timeout = 0; BEGIN EXCLUSIVE; UPDATE people SET name = 'Berta' WHERE id = 1; COMMIT;");
    EXPECT_EQ(firstName(), "Berta");
    EXPECT_EQ(sql::Connection::openedSoFar(), openedOnce);

    const QString copy = path + ".copy";
    byAnotherProgram(path, "VACUUM INTO " + sql::quote(copy) + ";");
    byAnotherProgram(copy, "UPDATE people SET name = 'Carla' WHERE id = 1;");
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(firstName(), "Carla");
    EXPECT_EQ(sql::Connection::openedSoFar(), openedOnce + 1);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(errorOf(firstName), SQLITE_CANTOPEN);
    EXPECT_EQ(descriptorsOf(path + " (deleted)"), 1); // the database's own connection alone
}

// The window waits for a reader while a statement of its own transaction holds the file, which the reader cannot read
// before the commit that comes after the wait: a reader of records that gave way to that statement, or one begun after
// it. The wait ends after the busy timeout with a failure that names the program's own change, where it waited for
// ever.
TEST_P(PagesInBackground, AWaitForAReaderThatTheWindowsOwnTransactionKeepsOutEndsWithAFailureThatSaysSo)
{
    withSmallCache(*db, 300);
    for (const bool beganBefore : {true, false}) {
        SCOPED_TRACE(beganBefore ? "gave way" : "began after");
        Ref<RowPages> reading;
        if (beganBefore) {
            reading = db->SelectRecordsInBackground("SELECT name, id FROM people ORDER BY id", 1);
            ASSERT_FALSE(reading->TakeNext().empty());
        }
        Transaction transaction(*db);
        db->ExecuteSQL("UPDATE people SET name = name || ' changed'");
        if (!beganBefore)
            reading = db->SelectInBackground("SELECT name FROM people ORDER BY id");
        std::promise<QString> failure;
        auto failed = failure.get_future();
        std::thread taking([&] {
            try {
                reading->TakeRest();
                failure.set_value({});
            } catch (const DatabaseException& error) {
                failure.set_value(error.Message);
            }
        });
        // Far beyond the busy timeout: a wait that has not ended by then would wait for ever, and the commit ends it.
        const bool ended = failed.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_NO_THROW(transaction.commit());
        taking.join();
        ASSERT_TRUE(ended) << "the wait for the reader did not end before the commit";
        const QString message = failed.get();
        EXPECT_TRUE(message.contains("a change of this program's")) << message.toStdString();
        reading = {};
    }
}

// A reader stays a few pages ahead of the window, and another connection's commit waits for it to let go of the file:
// a window that took no pages meanwhile, held in a read that the waiting commit keeps from the file, as at the filing
// of records into a folder, left the commit to fail with "database is locked". The reader now reads to its end without
// the window, the commit succeeds, and the list is whole, as the file was when its read began.
TEST_P(PagesInBackground, ACommitOfAnotherConnectionNeedsNoPagesTakenWhileALongListIsRead)
{
    addPeople(*db, 60'000);
    const auto writer = databaseFor(file, key);
    writer->BusyTimeoutMs = 2'000;
    writer->Connect();
    const auto pages = db->SelectInBackground("SELECT name FROM people ORDER BY +name");
    std::vector<Ref<RowSet>> taken = pages->TakeNext();
    ASSERT_FALSE(taken.empty());
    QString failure;
    std::thread writing([&] {
        try {
            Transaction transaction(*writer);
            writer->ExecuteSQL("UPDATE people SET name = 'Berta' WHERE id = 1");
            transaction.commit();
        } catch (const DatabaseException& error) {
            failure = error.Message;
        }
    });
    // The window's thread takes no page until the commit has ended.
    writing.join();
    EXPECT_EQ(failure, "");
    const auto rest = pages->TakeRest();
    taken.insert(taken.end(), rest.begin(), rest.end());
    const QStringList names = namesOf(taken);
    EXPECT_EQ(names.size(), 60'001);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_FALSE(names.contains("Berta"));
    EXPECT_EQ(db->SelectValue("SELECT name FROM people WHERE id = 1").StringValue(), "Berta");
    EXPECT_EQ(namesOf(db->SelectInBackground("SELECT name FROM people ORDER BY +name")->TakeRest()).size(), 60'001);
}

// The engine's temporary files are not encrypted. An encrypted file's sorts stay in memory, however long, where those
// of a plain file that outgrow the reader's memory go through such files.
TEST_P(PagesInBackground, AnEncryptedFilesSortsWriteNoTemporaryFile)
{
    constexpr int kPeople = 150'000;
    addLongNamesWithoutIndex(*db, kPeople);
    const QString folder = support::inHome("sorts");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int watcher = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    const auto closeWatcher = qScopeGuard([&] { close(watcher); });
    ASSERT_GE(inotify_add_watch(watcher, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    // For every connection of the engine in this process.
    db->ExecuteSQL("PRAGMA temp_store_directory = " + sql::quote(folder));
    const auto forget = qScopeGuard([&] { db->ExecuteSQL("PRAGMA temp_store_directory = ''"); });
    const auto filesMade = [&] {
        int made = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t size; (size = read(watcher, events, sizeof events)) > 0;) {
            for (const char* at = events; at < events + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                made += (event->mask & IN_CREATE) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return made;
    };

    const auto sorted = db->SelectInBackground("SELECT name FROM people ORDER BY +name DESC");
    EXPECT_EQ(namesOf(sorted->TakeRest()).size(), kPeople + 1);
    EXPECT_EQ(filesMade() > 0, key.isEmpty());
    const auto byIds = db->SelectInBackgroundByIds("SELECT id FROM people ORDER BY +name, +id",
                                                   "SELECT name FROM people WHERE id = ?");
    EXPECT_EQ(namesOf(byIds->TakeRest()).size(), kPeople + 1);
    EXPECT_EQ(filesMade() > 0, key.isEmpty());
}

// With no busy timeout at all, a write of the caller's connection would fail at once while the reader holds the file:
// a reader that has handed on no row yet lets go of it and reads again after the write, and one that has waits.
TEST_P(PagesInBackground, AWriteOfTheCallerWaitsForTheReaderInsteadOfFailing)
{
    addPeople(*db, 3'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const QString pairs = "SELECT count(*) AS name FROM people a, people b WHERE a.name < b.name";
    const auto before = db->SelectInBackground(pairs);
    {
        Transaction transaction(*db);
        db->ExecuteSQL("DELETE FROM people WHERE id > 10");
        transaction.commit();
    }
    EXPECT_EQ(namesOf(before->TakeRest()), QStringList({"45"}));

    const auto after = db->SelectInBackground(pairs);
    std::vector<Ref<RowSet>> handedOn = after->TakeNext();
    db->ExecuteSQL("DELETE FROM people WHERE id > 5");
    for (auto& page : after->TakeRest())
        handedOn.push_back(std::move(page));
    EXPECT_EQ(namesOf(handedOn), QStringList({"45"}));
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 5);
}

// The reader waits for its pages to be taken, so a script or a change of the encryption cannot wait for it in the
// engine. A change of the encryption writes the file anew, to which a reader that gives way could not come back: every
// reader reads to its end first, one that has handed on no row yet, whether of records or not, too.
TEST_P(PagesInBackground, AScriptOrANewKeyLetsTheReaderEndFirst)
{
    addPeople(*db, 20'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const auto pages = db->SelectInBackground("SELECT name FROM people ORDER BY +id");
    std::vector<Ref<RowSet>> handedOn = pages->TakeNext();
    db->ExecuteScript("DELETE FROM people WHERE id > 1; INSERT INTO people (name) VALUES ('Zoe')");
    for (auto& page : pages->TakeRest())
        handedOn.push_back(std::move(page));
    EXPECT_EQ(namesOf(handedOn).size(), 20'001);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 2);

    addPeople(*db, 20'000);
    const auto again = db->SelectInBackground("SELECT name FROM people ORDER BY +id");
    const auto counted = db->SelectInBackground(
        "SELECT count(*) AS name FROM people a WHERE (SELECT count(*) FROM people b WHERE b.id <= a.id % 400) >= 0");
    const auto records = db->SelectRecordsInBackground(kSlowlySortedRecords, 1);
    db->Encrypt(QString(GetParam()).isEmpty() ? QString("a key") : QString());
    EXPECT_EQ(namesOf(again->TakeRest()).size(), 20'002);
    EXPECT_EQ(namesOf(counted->TakeRest()), QStringList({"20002"}));
    EXPECT_EQ(namesOf(records->TakeRest()).size(), 20'002);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 20'002);
}

// A read of records lets go of the file for a write, which then commits without waiting for the reader's end nor for
// the window to take a page, and reads on afterwards in the file as the write left it: its taker ends up with the rows
// of a fresh read, in their order. Rows the write leaves in their places are not handed on again; from the first that
// it changed, removed or put before them on, the rows read take the places of those handed on. So for a read of the
// rows, one of many rows that tie in its order, and one of rows by their ids, which from 50,000 ids on is read in parts
// by helpers beside the reader, whether the caller's connection writes or another one does on a thread of its own, as
// the filing of records into a folder does.
TEST_P(PagesInBackground, AReadOfRecordsGivesWayToAWriteAndEndsAsAFreshReadOfTheFile)
{
    addPeople(*db, 60'000);
    const auto other = anotherWithoutBusyWait(*db, file, key);
    struct Read {
        QString sql;
        QString rowOfId;
        QString fresh;
        bool byOtherConnection;
        bool inNameOrder = true; // in which the writes below land where they say
        bool inParts = false;    // merged from parts of the ids, each sorted alone
    };
    const QString byName = "SELECT name, id FROM people ORDER BY +name, +id";
    const std::vector<Read> reads = {
        {byName, {}, byName, false},
        {"SELECT name, id FROM people ORDER BY +(id % 7)",
         {},
         "SELECT name, id FROM people ORDER BY +(id % 7)",
         true,
         false},
        {"SELECT id FROM people ORDER BY +name, +id", "SELECT name, id FROM people WHERE id = ?", byName, false},
        {"SELECT id FROM people ORDER BY +name, +id", "SELECT name, id FROM people WHERE id = ?", byName, true},
        {byName, {}, byName, false, true, true},
        {byName, {}, byName, true, true, true},
    };
    struct Write {
        const char* what;
        std::function<void(Database& writer, const Listed& handedOn, int round)> write;
        bool replaces;
    };
    // The last records in each order are far beyond the pages that the reader reads ahead.
    const auto farAhead = [](Database& writer) {
        return writer.SelectValue("SELECT id FROM people WHERE id % 7 = 6 ORDER BY name DESC LIMIT 1").IntegerValue();
    };
    const std::vector<Write> writes = {
        {"beyond the rows handed on",
         [&](Database& writer, const Listed&, int round) {
             const qint64 last = farAhead(writer);
             writer.ExecuteSQL("UPDATE people SET name = name || ' changed' WHERE id = ?", {last});
             writer.ExecuteSQL(
                 "DELETE FROM people WHERE id = (SELECT max(id) FROM people WHERE id % 7 = 6 AND id <> ?)", {last});
             addPerson(writer, QString("zzz last %1").arg(round));
         },
         false},
        {"among them",
         [](Database& writer, const Listed& handedOn, int) {
             writer.ExecuteSQL("DELETE FROM people WHERE id = ?", {handedOn[30].second});
             writer.ExecuteSQL("UPDATE people SET name = name || ' changed' WHERE id = ?", {handedOn[40].second});
         },
         true},
        {"before them",
         [](Database& writer, const Listed&, int round) { addPerson(writer, QString("aaa %1").arg(round)); }, true},
        {"that leaves fewer rows than were handed on",
         [](Database& writer, const Listed& handedOn, int) {
             writer.ExecuteSQL("DELETE FROM people WHERE id NOT IN (?, ?)", {handedOn[0].second, handedOn[1].second});
         },
         true},
    };
    int round = 0;
    for (const Write& write : writes)
        for (const Read& read : reads) {
            SCOPED_TRACE((QString(write.what) + ": " + read.sql + " " + read.rowOfId +
                          (read.byOtherConnection ? " by another connection" : "") + (read.inParts ? " in parts" : ""))
                             .toStdString());
            ++round;
            if (db->SelectValue("SELECT count(*) FROM people").IntegerValue() < 60'000) {
                db->ExecuteSQL("DELETE FROM people");
                addPeople(*db, 60'000);
            }
            const QStringList parts = {"SELECT name, id, name, id FROM people WHERE id % 3 = 0 ORDER BY +name, +id",
                                       "SELECT name, id, name, id FROM people WHERE id % 3 = 1 ORDER BY +name, +id",
                                       "SELECT name, id, name, id FROM people WHERE id % 3 = 2 ORDER BY +name, +id"};
            const auto pages = read.inParts ? db->SelectMergedRecordsInBackground(read.sql, parts, 2, 1)
                                            : db->SelectRecordsInBackground(read.sql, 1, read.rowOfId);
            const std::vector<Ref<RowSet>> first = pages->TakeNext();
            ASSERT_FALSE(first.empty());
            Listed listed;
            addPages(listed, first);
            ASSERT_GE(listed.size(), 41u);
            const auto writing = [&](Database& writer) {
                Transaction transaction(writer);
                write.write(writer, listed, round);
                transaction.commit();
            };
            if (read.byOtherConnection) {
                std::thread([&] { EXPECT_NO_THROW(writing(*other)); }).join();
            } else {
                EXPECT_NO_THROW(writing(*db));
                // The reader reads on, and a write in the background, whose commit would wait for it, does not begin.
                EXPECT_FALSE(db->ExecuteInBackground({"CREATE INDEX people_later ON people (name, id)"}));
            }
            const auto rest = pages->TakeRest();
            addPages(listed, rest);
            if (read.inNameOrder) {
                EXPECT_EQ(anyReplaces(rest), write.replaces);
            }
            const Listed fresh = listedBy(*db, read.fresh);
            EXPECT_EQ(listed.size(), fresh.size());
            EXPECT_TRUE(listed == fresh);
        }
}

// Where no other connection has committed since the reader gave way, the file is as it was: the rows handed on are
// passed over by their number, whether rows or ids are read.
TEST_P(PagesInBackground, AReadOfRecordsThatGaveWayToNoChangePassesOverWhatItHandedOn)
{
    addPeople(*db, 60'000);
    for (const QString& rowOfId : {QString(), QString("SELECT name, id FROM people WHERE id = ?")}) {
        const auto pages =
            db->SelectRecordsInBackground(rowOfId.isEmpty() ? "SELECT name, id FROM people ORDER BY +name, +id"
                                                            : "SELECT id FROM people ORDER BY +name, +id",
                                          1, rowOfId);
        Listed listed;
        addPages(listed, pages->TakeNext());
        {
            const sql::ReadersKeptOut write(db->DatabaseFile.NativePath());
        }
        const auto rest = pages->TakeRest();
        addPages(listed, rest);
        EXPECT_FALSE(anyReplaces(rest));
        EXPECT_TRUE(listed == listedBy(*db, "SELECT name, id FROM people ORDER BY +name, +id"));
    }
}

// A write that changes a row handed on, then one that changes nothing while the reader, back in the file, still sorts
// again before it has compared that row: the rows handed on are not yet those of the file as it now stands, so the
// reader compares them after the second write too, and the row removed by the first goes.
TEST_P(PagesInBackground, AReadOfRecordsThatGaveWayAgainBeforeItComparedWhatItHandedOnComparesItStill)
{
    addPeople(*db, 40'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    QString idsSorted = kSlowlySortedRecords;
    idsSorted.replace("SELECT name, id", "SELECT id");
    for (const auto& [sql, rowOfId] : {std::pair{kSlowlySortedRecords, QString()},
                                       std::pair{idsSorted, QString("SELECT name, id FROM people WHERE id = ?")}}) {
        SCOPED_TRACE(sql.toStdString());
        // The write finds the reader part-way, where a slow taker would else find it at its end.
        const sql::ReaderHeldPartWay heldPartWay(2'000);
        const auto pages = db->SelectRecordsInBackground(sql, 1, rowOfId);
        Listed listed;
        addPages(listed, pages->TakeNext());
        ASSERT_FALSE(listed.empty());
        db->ExecuteSQL("DELETE FROM people WHERE id = ?", {listed.back().second});
        // Each lands in a sort of the reader's or while it waits to come back; none is a commit. They are far enough
        // apart for the reader to come back between them.
        for (int write = 0; write < 6; ++write) {
            std::this_thread::sleep_for(std::chrono::milliseconds(260));
            const sql::ReadersKeptOut nothing(db->DatabaseFile.NativePath());
        }
        addPages(listed, pages->TakeRest());
        EXPECT_TRUE(listed == listedBy(*db, kSlowlySortedRecords));
    }
}

// Writes one after another while a read of records goes on, each second one while the reader reads again up to where
// it was: the taker ends up with the rows as the file now holds them, one moved ahead of the rows handed on in its
// new place, and none removed after it was handed on.
TEST_P(PagesInBackground, AReadOfRecordsGoesOnPastManyWritesInARow)
{
    addPeople(*db, 60'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const QString byName = "SELECT name, id FROM people ORDER BY +name, +id";
    const auto pages = db->SelectRecordsInBackground(byName, 1);
    Listed listed;
    for (int round = 0; round < 10; ++round) {
        addPages(listed, pages->TakeNext());
        const qint64 shown = listed.back().second;
        for (int write = 0; write < 2; ++write) {
            Transaction transaction(*db);
            // Records named "person 9..." come last.
            const int ahead = 9000 + round * 2 + write;
            db->ExecuteSQL("DELETE FROM people WHERE id = ?", {ahead});
            db->ExecuteSQL("UPDATE people SET name = 'a moved ' || id WHERE id = ?", {ahead + 100});
            if (write == 1)
                db->ExecuteSQL("DELETE FROM people WHERE id = ?", {shown});
            addPerson(*db, QString("new %1 %2").arg(round).arg(write));
            EXPECT_NO_THROW(transaction.commit());
        }
    }
    addPages(listed, pages->TakeRest());
    EXPECT_TRUE(listed == listedBy(*db, byName));
    EXPECT_TRUE(std::ranges::any_of(listed, [](const auto& row) { return row.first == "a moved 9100"; }));
}

// Writes that come one right after another, each faster than the reader can sort its rows again, do not keep a taker
// that waits for every row of a read of records waiting: while it waits, the reader does not give way, the writes wait
// for it instead, and every record stored comes once.
TEST_P(PagesInBackground, AReadOfRecordsEndsWhileWritesComeOneAfterAnother)
{
    addPeople(*db, 20'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const auto pages = db->SelectRecordsInBackground(kSlowlySortedRecords, 1);
    std::atomic<bool> ended = false;
    Listed listed;
    std::thread taker([&] {
        EXPECT_NO_THROW(addPages(listed, pages->TakeRest()));
        ended = true;
    });
    // Far beyond the time for which a reader gives way, where the reader would still be sorting without an end.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int writes = 0;
    while (!ended && std::chrono::steady_clock::now() < giveUp)
        addPerson(*db, QString("new %1").arg(++writes));
    const bool endedWhileWriting = ended;
    taker.join();
    EXPECT_TRUE(endedWhileWriting);
    // The records written after the reader's last view of the file come in a later read.
    qint64 lastListed = 0;
    for (const auto& row : listed)
        lastListed = std::max(lastListed, row.second);
    Listed expected = listedBy(*db, kSlowlySortedRecords);
    std::erase_if(expected, [&](const auto& row) { return row.second > lastListed; });
    EXPECT_GE(lastListed, 20'001);
    EXPECT_TRUE(listed == expected);
}

// Where no one waits for its rows, a read of records that has given way for a while to writes that come one right
// after another stays out of the file until they pause, so that none of them waits for it to read every row; then it
// reads the file as they left it.
TEST_P(PagesInBackground, AReadOfRecordsStaysOutOfTheFileWhileWritesComeOneAfterAnother)
{
    addPeople(*db, 20'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const auto pages = db->SelectRecordsInBackground(kSlowlySortedRecords, 1);
    // Longer than the reader takes to read every row.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int writes = 0;
    Listed listed;
    while (std::chrono::steady_clock::now() < end) {
        addPerson(*db, QString("new %1").arg(++writes));
        addPages(listed, pages->TakeArrived());
    }
    // A write that waited for the whole read would find every row read once it is done.
    EXPECT_EQ(listed.size(), 0u);
    addPages(listed, pages->TakeRest());
    EXPECT_TRUE(listed == listedBy(*db, kSlowlySortedRecords));
}

// A reader that has given way to a write stays out of the file while more writes follow a few milliseconds apart, as a
// script's do, from the first write of its read on: the writes after the first find the file free, rather than each
// waiting for the engine to let go of a sort that the reader began again. Once they pause, it comes back on its own
// and ends as a fresh read of the file would.
TEST_P(PagesInBackground, AReadOfRecordsThatGaveWayStaysOutUntilWritesPause)
{
    addPeople(*db, 20'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const auto pages = db->SelectRecordsInBackground(kSlowlySortedRecords, 1);
    // Another program's look at the file: a reader that is back holds it, and a write of its own fails at once.
    sql::Connection otherProgram({.path = db->DatabaseFile.NativePath(), .key = key});
    const auto fileIsFree = [&] {
        try {
            otherProgram.run("BEGIN EXCLUSIVE");
        } catch (const DatabaseException&) {
            return false;
        }
        otherProgram.run("ROLLBACK");
        return true;
    };
    // Well within the pause that the reader waits for, however the machine is loaded.
    constexpr auto kApart = std::chrono::milliseconds(20);
    constexpr auto kStillWithinThePause = std::chrono::milliseconds(150);
    // The first write comes alone, well after the records were written.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    int looked = 0;
    for (int write = 0; write < 10; ++write) {
        addPerson(*db, QString("new %1").arg(write));
        const auto written = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kApart);
        const bool free = fileIsFree();
        if (std::chrono::steady_clock::now() - written < kStillWithinThePause) {
            EXPECT_TRUE(free) << "after write " << write;
            ++looked;
        }
    }
    ASSERT_GT(looked, 0);
    Listed listed;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (listed.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        addPages(listed, pages->TakeArrived());
    }
    EXPECT_FALSE(listed.empty());
    addPages(listed, pages->TakeRest());
    EXPECT_TRUE(listed == listedBy(*db, kSlowlySortedRecords));
}

// Another program may hold the file for a write longer than the busy timeout while a reader that gave way to this
// program's write waits to come back: the reader waits on, and its list ends with every record, the other program's
// among them, rather than with an error.
TEST_P(PagesInBackground, AReadOfRecordsThatGaveWayWaitsOnForAnotherProgramsWrite)
{
    addPeople(*db, 60'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const auto pages = db->SelectRecordsInBackground("SELECT name, id FROM people ORDER BY +name, +id", 1);
    Listed listed;
    addPages(listed, pages->TakeNext());
    ASSERT_FALSE(listed.empty());
    sql::Connection otherProgram({.path = db->DatabaseFile.NativePath(), .key = key});
    {
        // As a write of this program's does, which the reader gives way to.
        const sql::ReadersKeptOut write(db->DatabaseFile.NativePath());
        otherProgram.run("BEGIN EXCLUSIVE");
    }
    // The reader meets the other program's lock, more than once.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    otherProgram.run("INSERT INTO people (name) VALUES ('from another program')");
    otherProgram.run("COMMIT");
    EXPECT_NO_THROW(addPages(listed, pages->TakeRest()));
    EXPECT_TRUE(listed == listedBy(*db, "SELECT name, id FROM people ORDER BY +name, +id"));
    EXPECT_TRUE(std::ranges::any_of(listed, [](const auto& row) { return row.first == "from another program"; }));
}

// A read of records that gives way to a write before its first row, while the engine still sorts every row, reads
// again once the write is done, and so gives what the write added.
TEST_P(PagesInBackground, AReadOfRecordsThatStillSortsGivesWayToAWrite)
{
    addPeople(*db, 20'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    const auto pages = db->SelectRecordsInBackground(kSlowlySortedRecords, 1);
    addPerson(*db, "Berta");
    const QStringList names = namesOf(pages->TakeRest());
    EXPECT_EQ(names.size(), 20'002);
    EXPECT_TRUE(names.contains("Berta"));
}

// A reader that sorts more rows than its memory holds writes them to temporary files in sorted parts, and the engine
// closes those as the statement ends, before the reader lets go of the file: handing a million rows' pages back to the
// system took tens of milliseconds and more, which a write that the reader gave way to waited for. The files are
// closed on another thread, and the write has the file before they are. A sort in the language's order that gives way
// gives up its comparisons, and sorts in that order again when it comes back.
TEST_P(PagesInBackground, AWriteDuringASortWaitsNeitherForItsFilesToCloseNorForItsOrder)
{
    addLongNamesWithoutIndex(*db, 150'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    for (const QString order : {"+name DESC, +id", "name COLLATE LANGUAGE DESC, +id"}) {
        SCOPED_TRACE(order.toStdString());
        const QString sorted = "SELECT name, id FROM people ORDER BY " + order;
        {
            const sql::TempFileClosesHeld held;
            const auto pages = db->SelectRecordsInBackground(sorted, 1);
            // Until the sort has written the first part of its rows; an encrypted file's sorts stay in memory.
            std::set<std::string> sorting;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (key.isEmpty() && (sorting = openTempFiles()).empty() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(sorting.empty(), !key.isEmpty());
            addPerson(*db, "0000000 Berta");
            const std::set<std::string> open = openTempFiles();
            for (const std::string& file : sorting)
                EXPECT_TRUE(open.contains(file)) << file << " was closed before the write";
            Listed listed;
            addPages(listed, pages->TakeRest());
            EXPECT_EQ(listed.size(), 150'002u);
            EXPECT_TRUE(listed == listedBy(*db, sorted));
        }
        sql::awaitTempFilesClosed();
        EXPECT_TRUE(openTempFiles().empty());
        db->ExecuteSQL("DELETE FROM people WHERE name = '0000000 Berta'");
    }
}

// Statements run in the background, such as an index being made, are committed when they end. They give way to the
// connection that started them: its write or its closing stops them and rolls them back rather than waiting for their
// lock, which here it may not wait for at all, and the file stays whole. Its read in the background reads beside them,
// and their commit lets the read go first, as every commit of the program's does: both end whole.
TEST_P(PagesInBackground, AWriteInTheBackgroundCommitsOrGivesWay)
{
    addPeople(*db, 2'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    db->BusyTimeoutMs = 5'000; // the writer's
    ASSERT_TRUE(db->ExecuteInBackground(
        {"CREATE INDEX people_by_length ON people (length(name))", "INSERT INTO people (name) VALUES ('made')"}));
    EXPECT_TRUE(db->AwaitBackgroundWrites());
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'people_by_length'").IntegerValue(), 1);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people WHERE name = 'made'").IntegerValue(), 1);

    SQLiteDatabase other;
    other.DatabaseFile = db->DatabaseFile;
    other.EncryptionKey = db->EncryptionKey;
    other.BusyTimeoutMs = 0;
    other.Connect();
    // Once the writer holds the lock, no other connection can begin to write.
    const auto writerHoldsTheLock = [&] {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            try {
                other.ExecuteSQL("BEGIN IMMEDIATE");
                other.ExecuteSQL("ROLLBACK");
            } catch (const DatabaseException& error) {
                return error.ErrorNumber == SQLiteDatabase::kBusy;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    const std::pair<const char*, std::function<void()>> givingWay[] = {
        {"write", [&] { db->ExecuteSQL("INSERT INTO people (name) VALUES ('after')"); }},
        {"close",
         [&] {
             db->Close();
             db->Connect();
         }},
    };
    for (const auto& [what, giveWay] : givingWay) {
        SCOPED_TRACE(what);
        // Counts some billion rows and writes one.
        ASSERT_TRUE(
            db->ExecuteInBackground({"CREATE TABLE pairs AS SELECT count(*) AS n FROM people a, people b, people c"}));
        ASSERT_TRUE(writerHoldsTheLock());
        giveWay();
        db->AwaitBackgroundWrites();
        EXPECT_EQ(db->SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'pairs'").IntegerValue(), 0);
        EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    }
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people WHERE name = 'after'").IntegerValue(), 1);

    const qint64 people = db->SelectValue("SELECT count(*) FROM people").IntegerValue();
    ASSERT_TRUE(
        db->ExecuteInBackground({"CREATE TABLE pairs AS SELECT count(*) AS n FROM people a, people b, people c"}));
    ASSERT_TRUE(writerHoldsTheLock());
    EXPECT_EQ(namesOf(db->SelectInBackground("SELECT name FROM people")->TakeRest()).size(), people);
    EXPECT_TRUE(db->WritesInBackground()) << "the read stopped the work";
    db->Close();
    db->Connect();
    const QString byIds = "SELECT name, id FROM people ORDER BY +id";
    for (const bool givesWay : {false, true}) {
        SCOPED_TRACE(givesWay ? "a read of records" : "a read");
        ASSERT_TRUE(db->ExecuteInBackground({"CREATE INDEX people_by_name_length ON people (length(name), name)"}));
        const auto pages = givesWay ? db->SelectRecordsInBackground(byIds, 1) : db->SelectInBackground(byIds);
        Listed listed;
        addPages(listed, pages->TakeRest());
        EXPECT_TRUE(listed == listedBy(*db, byIds));
        EXPECT_TRUE(db->AwaitBackgroundWrites());
        EXPECT_EQ(indexesNamed(*db, "people_by_name_length"), 1);
        db->ExecuteSQL("DROP INDEX people_by_name_length");
    }

    // Nor does one begin while a reader of the connection still reads: its commit would wait for the reader, which
    // waits for its pages to be taken.
    db->ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                   "INSERT INTO people (name) SELECT 'reader ' || i FROM n");
    const auto pages = db->SelectInBackground("SELECT name FROM people ORDER BY +id");
    EXPECT_TRUE(db->RefusesWorkInBackground());
    EXPECT_FALSE(db->ExecuteInBackground({"CREATE INDEX people_later ON people (length(name))"}));
    pages->TakeRest();
    EXPECT_FALSE(db->RefusesWorkInBackground());
    EXPECT_TRUE(db->ExecuteInBackground({"CREATE INDEX people_later ON people (length(name))"}));
    EXPECT_TRUE(db->AwaitBackgroundWrites());
}

// While the connection expects writes of its own, as while a record is edited, a write in the background begins no
// commit, which one of those would have to wait for to its end: it is rolled back, and none begins until they are no
// longer expected.
TEST_P(PagesInBackground, AWriteInTheBackgroundBeginsNoCommitWhileOwnWritesAreExpected)
{
    SQLiteDatabase other;
    connectPeopleAndAnother(*db, 5'000, other);
    const auto indexes = [&] { return indexesNamed(*db, "people_by_length"); };
    const QStringList statements = {"CREATE INDEX people_by_length ON people (length(name))"};
    // The writer waits for the other's lock before its statement, and so comes to its commit only once writes are
    // expected.
    other.ExecuteSQL("BEGIN IMMEDIATE");
    ASSERT_TRUE(db->ExecuteInBackground(statements));
    db->ExpectOwnWrites(true);
    other.ExecuteSQL("ROLLBACK");
    EXPECT_FALSE(db->AwaitBackgroundWrites());
    EXPECT_EQ(indexes(), 0);
    EXPECT_TRUE(db->RefusesWorkInBackground());
    EXPECT_FALSE(db->ExecuteInBackground(statements));

    db->ExpectOwnWrites(false);
    EXPECT_FALSE(db->RefusesWorkInBackground());
    ASSERT_TRUE(db->ExecuteInBackground(statements));
    EXPECT_TRUE(db->AwaitBackgroundWrites());
    EXPECT_EQ(indexes(), 1);
    EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
}

// The commit of a write in the background keeps every reader from the file until it ends, the connection's own too: the
// connection tells while it is under way, so that the window need not wait for it in a statement, and what it gives
// waits until the commit has ended, which kept what it wrote.
TEST_P(PagesInBackground, ACommitInTheBackgroundIsToldWhileItIsUnderWay)
{
    SQLiteDatabase other;
    connectPeopleAndAnother(*db, 60'000, other);
    // The other's read stands in for a commit that takes long: the wait is told of that program only after as long.
    db->WindowBusyTimeoutMs = 60'000;
    EXPECT_FALSE(db->OwnCommitUnderway());
    // The other's read keeps the writer's commit from the file; its statement comes before and tells nothing.
    other.ExecuteSQL("BEGIN");
    ASSERT_GT(other.SelectValue("SELECT count(*) FROM people").IntegerValue(), 0);
    ASSERT_TRUE(db->ExecuteInBackground({"CREATE INDEX people_by_length ON people (length(name))"}));
    std::function<void()> commitEnds;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (!(commitEnds = db->OwnCommitUnderway()) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(commitEnds);
    std::atomic<bool> ended = false;
    std::thread waiting([&] {
        commitEnds();
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ended);
    other.ExecuteSQL("ROLLBACK");
    waiting.join();
    EXPECT_FALSE(db->OwnCommitUnderway());
    EXPECT_EQ(indexesNamed(*db, "people_by_length"), 1);
    EXPECT_TRUE(db->AwaitBackgroundWrites());
    EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
}

// An index in the language's order that a write stops while it sorts gives up its comparisons, so that the write does
// not wait for the sort: the order it gives then is rolled back with the rest, and one made later is whole.
TEST_P(PagesInBackground, AnIndexInTheLanguagesOrderStoppedWhileItSortsLeavesNothingOfThatSort)
{
    addLongNamesWithoutIndex(*db, 150'000);
    db->BusyTimeoutMs = 5'000;
    db->Connect();
    const QString index = "CREATE INDEX people_in_order ON people (name COLLATE LANGUAGE, id)";
    const auto indexes = [&] {
        return db->SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'people_in_order'").IntegerValue();
    };
    ASSERT_TRUE(db->ExecuteInBackground({index}));
    // Until the sort has written the first part of its rows; an encrypted file's sorts stay in memory.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (key.isEmpty() && openTempFiles().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    addPerson(*db, "0000000 Berta");
    EXPECT_EQ(indexes(), 0);

    ASSERT_TRUE(db->ExecuteInBackground({index}));
    EXPECT_TRUE(db->AwaitBackgroundWrites());
    EXPECT_EQ(indexes(), 1);
    EXPECT_EQ(db->SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    const QString inOrder = "SELECT name FROM people INDEXED BY people_in_order ORDER BY name COLLATE LANGUAGE, id";
    EXPECT_EQ(
        namesOf(db->SelectInBackground(inOrder)->TakeRest()),
        namesOf(db->SelectInBackground("SELECT name FROM people ORDER BY +name COLLATE LANGUAGE, id")->TakeRest()));
}

TEST_P(PagesInBackground, AFailureComesAfterTheRowsBeforeItAndDroppingStopsTheReading)
{
    const auto failing = db->SelectInBackground("SELECT nothing FROM people");
    EXPECT_EQ(errorOf([&] { failing->TakeRest(); }), SQLiteDatabase::kGeneralError);
    EXPECT_TRUE(failing->AtEnd());
    // One that fails after thousands of rows: a wait for the rest ends with the failure, not with the rows before it
    // as if they were all.
    const auto failingLater = db->SelectInBackground(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "SELECT abs(CASE WHEN i > 10000 THEN -9223372036854775807 - 1 ELSE i END) AS name FROM n");
    EXPECT_EQ(errorOf([&] { failingLater->TakeRest(); }), SQLiteDatabase::kGeneralError);
    EXPECT_TRUE(failingLater->AtEnd());

    addPeople(*db, 200'000);
    // The dropped reader lets go of the file on its own thread; a write without any busy timeout waits for that.
    db->BusyTimeoutMs = 0;
    db->Connect();
    auto endless = db->SelectInBackground("SELECT a.name FROM people a, people b ORDER BY +a.name, +b.name");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    endless.reset(); // interrupts the sort, which would take hours
    db->ExecuteSQL("DELETE FROM people WHERE id = 2");
    EXPECT_EQ(namesIn(*db).count(u','), 200'000 - 1);
}

// The parts of a read of `people`, each a third of the ids, selecting `columns` and then `keys`, in `order`.
QStringList peopleInParts(const QString& columns, const QString& keys, const QString& order)
{
    const QStringList ranges = {"id < 700", "id BETWEEN 700 AND 1399", "id >= 1400"};
    QStringList parts;
    for (const QString& range : ranges)
        parts << "SELECT " + columns + ", " + keys + " FROM people WHERE " + range + " ORDER BY " + order;
    return parts;
}

// Records read in parts, each sorted on a connection of its own, come merged in the order of the whole query, with
// their columns as stored and without the keys: NULL first, numbers by their values whether whole or not, then texts
// and blobs by their bytes, ties by the id.
TEST_P(PagesInBackground, RecordsReadInPartsComeInTheOrderOfTheWholeQuery)
{
    addPeople(*db, 2'100);
    db->ExecuteSQL("ALTER TABLE people ADD COLUMN k");
    db->ExecuteSQL("UPDATE people SET k = CASE id % 9 WHEN 0 THEN NULL WHEN 1 THEN id % 13 WHEN 2 THEN (id % 11) + 0.5 "
                   "WHEN 3 THEN -(id % 7) WHEN 4 THEN 'b' || (id % 17) WHEN 5 THEN 'B' || (id % 5) "
                   "WHEN 6 THEN CAST('b' || (id % 17) AS BLOB) WHEN 7 THEN x'00' ELSE '' END");
    const QString whole = "SELECT name, id FROM people ORDER BY +k, +id";
    const auto pages = db->SelectMergedRecordsInBackground(whole, peopleInParts("name, id", "k, id", "+k, +id"), 2, 1);
    const auto read = pages->TakeRest();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front()->ColumnNames(), QStringList({"name", "id"}));
    Listed listed;
    addPages(listed, read);
    EXPECT_EQ(listed.size(), 2'101u);
    EXPECT_TRUE(listed == listedBy(*db, whole));
    // The rows are the parts', not those of the whole query, which a file whose sorts stay in memory reads instead.
    const QString reversed = "SELECT name, id FROM people ORDER BY +k DESC, +id DESC";
    Listed merged;
    addPages(
        merged,
        db->SelectMergedRecordsInBackground(reversed, peopleInParts("name, id", "k, id", "+k, +id"), 2, 1)->TakeRest());
    EXPECT_TRUE(merged == listedBy(*db, db->MergesParts() ? whole : reversed));
    EXPECT_EQ(db->MergesParts(), key.isEmpty());
}

// The parts of a read in parts leave their connections to a plain file for the parts of the next one, which then open
// none; kept between reads, they hold no lock: another program keeps the file to itself and writes it, and the next
// read in parts gives what it wrote. Closing the database closes them.
TEST_P(PagesInBackground, TheConnectionsOfARecordsReadInPartsAreKeptForTheNextAndHoldNoLock)
{
    addPeople(*db, 2'100);
    if (!db->MergesParts())
        GTEST_SKIP() << "an encrypted file's sorts stay in memory, and its reads are not made in parts";
    const QString path = QFileInfo(file.NativePath()).canonicalFilePath();
    const QString whole = "SELECT name, id FROM people ORDER BY +id";
    const auto firstNames = [&](const QStringList& parts) {
        const auto pages = db->SelectMergedRecordsInBackground(whole, parts, 1, 1);
        const QStringList names = namesOf(pages->TakeRest());
        // Until it has let go of the file.
        dynamic_cast<sql::BackgroundRead&>(*pages).waitUntilRead();
        return names.mid(0, 1) + names.mid(700, 1);
    };
    const QStringList parts = peopleInParts("name, id", "id", "+id");
    // Whatever was kept before goes with the close.
    db->Connect();
    int opened = sql::Connection::openedSoFar();
    EXPECT_EQ(firstNames(parts), QStringList({"Anna", "person 700"}));
    EXPECT_EQ(sql::Connection::openedSoFar() - opened, 1 + 3);
    opened = sql::Connection::openedSoFar();
    EXPECT_EQ(firstNames(parts), QStringList({"Anna", "person 700"}));
    EXPECT_EQ(sql::Connection::openedSoFar() - opened, 0);
    EXPECT_EQ(descriptorsOf(path), 1 + 1 + 3);

    byAnotherProgram(
        path, "PRAGMA busy_timeout = 0; BEGIN EXCLUSIVE; UPDATE people SET name = 'Berta' WHERE id = 701; COMMIT;");
    EXPECT_EQ(firstNames(parts), QStringList({"Anna", "Berta"}));
    EXPECT_EQ(sql::Connection::openedSoFar() - opened, 0);
    db->Close();
    EXPECT_EQ(descriptorsOf(path), 0);
}

// A part that fails in the middle of its rows fails the read once the rows merged before are handed on, without
// any row of its own or of the other parts after the failure; a read in parts that is dropped while its parts sort
// lets go of the file at once.
TEST_P(PagesInBackground, ARecordsReadInPartsFailsAfterTheRowsBeforeAndEndsWhenDropped)
{
    addPeople(*db, 6'000);
    if (!db->MergesParts())
        GTEST_SKIP() << "an encrypted file's sorts stay in memory, and its reads are not made in parts";
    QStringList parts;
    for (int part = 0; part < 3; ++part)
        parts << QString("SELECT name, abs(CASE WHEN id = 4000 THEN -9223372036854775807 - 1 ELSE id END), id "
                         "FROM people WHERE id % 3 = %1 ORDER BY id")
                     .arg(part);
    const auto failing = db->SelectMergedRecordsInBackground("SELECT name, id FROM people ORDER BY id", parts, 1, 1);
    std::vector<qint64> ids;
    const qint64 failure = errorOf([&] {
        while (!failing->AtEnd())
            for (const auto& page : failing->TakeNext())
                for (const RowSet& row : *page)
                    ids.push_back(row.ColumnAt(1).IntegerValue());
    });
    EXPECT_EQ(failure, SQLiteDatabase::kGeneralError);
    EXPECT_TRUE(failing->AtEnd());
    ASSERT_FALSE(ids.empty());
    EXPECT_LT(ids.back(), 4000);
    for (size_t index = 0; index < ids.size(); ++index)
        ASSERT_EQ(ids[index], qint64(index) + 1);

    db->ExecuteSQL("DELETE FROM people WHERE id > 1");
    addPeople(*db, 200'000);
    db->BusyTimeoutMs = 0;
    db->Connect();
    auto endless = db->SelectMergedRecordsInBackground(
        "SELECT name, id FROM people ORDER BY name",
        {"SELECT a.name, a.id, a.name FROM people a, people b WHERE a.id % 2 = 0 ORDER BY +a.name, +b.name",
         "SELECT a.name, a.id, a.name FROM people a, people b WHERE a.id % 2 = 1 ORDER BY +a.name, +b.name"},
        1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    endless.reset(); // interrupts the parts' sorts, which would take hours
    db->ExecuteSQL("DELETE FROM people WHERE name = 'person 2'");
    EXPECT_EQ(namesIn(*db).count(u','), 200'000 - 1);
}

// The file and key that an exit handler looks at, once the program's exit has run past the readers.
struct FileAtExit {
    QString path;
    QString key;
};
FileAtExit& fileAtExit()
{
    static auto* const file = new FileAtExit;
    return *file;
}

// Once the exit has run past the readers, an outside connection takes the file to itself; the exit ends with 2 where
// the file is still read, else with 0.
void takeTheFileAtTheExit(const FileAtExit& file)
{
    fileAtExit() = file;
    std::atexit([] {
        sql::Connection outside({.path = fileAtExit().path, .key = fileAtExit().key});
        try {
            outside.run("BEGIN EXCLUSIVE");
        } catch (const DatabaseException& error) {
            std::fprintf(stderr, "still read: %s\n", qPrintable(error.Message));
            std::_Exit(2);
        }
        std::_Exit(0);
    });
}

// A reader still inside its read when the program exits, one that its caller neither waited for nor let go of, has
// ended by the time that what was made before it is destroyed: a write from outside the program gets the file then,
// where the reader's thread still held its view of it while the exit destroyed what it read with.
TEST_P(PagesInBackground, AReadUnderWayAtTheExitEndsBeforeWhatWasMadeBeforeIt)
{
    // A process of its own, in which no reader has begun before this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exitDuringARead = [this] {
        takeTheFileAtTheExit({QFileInfo(file.NativePath()).canonicalFilePath(), key});
        const sql::ReaderHeldBeforeItsStatement held;
        const auto pages = db->SelectInBackground("SELECT name FROM people");
        held.awaitReader();
        std::exit(1);
    };
    EXPECT_EXIT(exitDuringARead(), testing::ExitedWithCode(0), "");
}

// So too a read in parts whose parts still sort when the program exits: their threads and connections, which are the
// merge's own, end with the read, before the exit destroys what was made before it.
TEST_P(PagesInBackground, AReadInPartsUnderWayAtTheExitEndsBeforeWhatWasMadeBeforeIt)
{
    addPeople(*db, 20'000);
    if (!db->MergesParts())
        GTEST_SKIP() << "an encrypted file's sorts stay in memory, and its reads are not made in parts";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exitWhileThePartsSort = [this] {
        takeTheFileAtTheExit({QFileInfo(file.NativePath()).canonicalFilePath(), key});
        const int opened = sql::Connection::openedSoFar();
        // The parts' sorts would take hours.
        const auto pages = db->SelectMergedRecordsInBackground(
            "SELECT name, id FROM people ORDER BY name",
            {"SELECT a.name, a.id, a.name FROM people a, people b WHERE a.id % 2 = 0 ORDER BY +a.name, +b.name",
             "SELECT a.name, a.id, a.name FROM people a, people b WHERE a.id % 2 = 1 ORDER BY +a.name, +b.name"},
            1, 1);
        while (sql::Connection::openedSoFar() < opened + 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(1);
    };
    EXPECT_EXIT(exitWhileThePartsSort(), testing::ExitedWithCode(0), "");
}

// A slice hands on the rows that have come until its time is up, and the next goes on from the row after; the rows
// passed over at first may end within any page.
TEST_P(PagesInBackground, AFeedHandsOnTheRowsInSlicesOfTimeFromWhereTheLastStopped)
{
    addPeople(*db, 3'000);
    const auto slowly = [](QStringList& names) {
        return [&names](const RowSet& row) {
            // Well beyond what a slice takes, if it took every row at once.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
            names << row.StringAt(0);
        };
    };
    for (const qint64 skip : {0, 100}) {
        SCOPED_TRACE(skip);
        RowFeed feed(db->SelectInBackground("SELECT name FROM people ORDER BY +id"), skip);
        // Every row has come by then, as they do while the window is busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QStringList names;
        int slices = 0;
        while (feed.addSlice(slowly(names))) {
            ++slices;
            EXPECT_LT(names.size(), 3'001 - skip);
        }
        EXPECT_GT(slices, 4);
        ASSERT_EQ(names.size(), 3'001 - skip);
        EXPECT_EQ(names.first(), skip == 0 ? "Anna" : "person 100");
        EXPECT_EQ(names.last(), "person 3000");
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
        EXPECT_TRUE(feed.AtEnd());
        EXPECT_FALSE(feed.addSlice(slowly(names)));

        // All that is left, after a slice.
        RowFeed rest(db->SelectInBackground("SELECT name FROM people ORDER BY +id"), skip);
        names.clear();
        rest.addSlice(slowly(names));
        rest.addAll([&](const RowSet& row) { names << row.StringAt(0); });
        EXPECT_TRUE(rest.AtEnd());
        ASSERT_EQ(names.size(), 3'001 - skip);
        EXPECT_EQ(names.last(), "person 3000");
    }
    RowFeed failing(db->SelectInBackground("SELECT nothing FROM people"));
    EXPECT_EQ(errorOf([&] { failing.addAll([](const RowSet&) {}); }), SQLiteDatabase::kGeneralError);
}

TEST(RowPagesInMemory, AreReadAtOnce)
{
    SQLiteDatabase memory;
    memory.CreateDatabase();
    memory.ExecuteSQL("CREATE TEMP TABLE people (name TEXT)");
    memory.ExecuteSQL("INSERT INTO people VALUES ('Anna'), ('Ben')");
    EXPECT_FALSE(memory.ReadsInBackground());
    const auto pages = memory.SelectInBackground("SELECT name FROM people");
    EXPECT_EQ(namesOf(pages->TakeArrived()), QStringList({"Anna", "Ben"}));
    EXPECT_TRUE(pages->AtEnd());
}

// Any other read, as a count or a check, lets go of the file for a write while it has handed on no row, which such a
// read does all the while the engine works towards its answer, and then reads again from the start: its rows are
// those of the file as the write left it, whether the caller's connection writes or another one does on a thread of
// its own, and whether the rows are arranged or not. Once it has handed on a row, a write waits for its end instead.
TEST_P(PagesInBackground, AnyReadGivesWayToAWriteUntilItHandsOnARow)
{
    addPeople(*db, 20'000);
    const auto other = anotherWithoutBusyWait(*db, file, key);
    const QString slowCount = "SELECT count(*) FROM people a "
                              "WHERE (SELECT count(*) FROM people b WHERE b.id <= a.id % 400) >= 0";
    struct Case {
        bool arranged;
        bool byOtherConnection;
    };
    for (const Case read : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(read.arranged ? "arranged" : "as read") +
                     (read.byOtherConnection ? " by another connection" : ""));
        const qint64 before = db->SelectValue("SELECT count(*) FROM people").IntegerValue();
        const auto pages = read.arranged ? db->SelectArrangedInBackground(slowCount, std::make_shared<LargestFirst>())
                                         : db->SelectInBackground(slowCount);
        if (read.byOtherConnection)
            std::thread([&] { EXPECT_NO_THROW(addPerson(*other, QString("by another %1").arg(before))); }).join();
        else
            EXPECT_NO_THROW(addPerson(*db, QString("by the caller %1").arg(before)));
        std::vector<qint64> counts;
        for (const auto& page : pages->TakeRest())
            for (const RowSet& row : *page)
                counts.push_back(row.ColumnAt(0).IntegerValue());
        EXPECT_THAT(counts, testing::ElementsAre(before + 1));
    }
}

// A write that asks a reader to give way after it has looked for such a request but before its statement's first step,
// where the engine does not see an interruption: the statement runs with every text equal in the language's order, and
// one that compares texts so in its WHERE gives no row. The reader reads it again after the write, as it would one that
// gave rows, of every kind that gives way, and ends with the rows of a fresh read.
TEST_P(PagesInBackground, AReadThatGaveNoRowWhileAskedToGiveWayReadsAgainAfterTheWrite)
{
    addPeople(*db, 50);
    const QString named = "SELECT name, id FROM people WHERE name COLLATE LANGUAGE > 'a' ORDER BY id";
    const QString idsNamed = "SELECT id FROM people WHERE name COLLATE LANGUAGE > 'a' ORDER BY id";
    const QString rowOfId = "SELECT name, id FROM people WHERE id = ?";
    const std::vector<std::pair<const char*, std::function<Ref<RowPages>()>>> reads = {
        {"records", [&] { return db->SelectRecordsInBackground(named, 1); }},
        {"records by ids", [&] { return db->SelectRecordsInBackground(idsNamed, 1, rowOfId); }},
        {"any rows", [&] { return db->SelectInBackground(named); }},
        {"arranged", [&] { return db->SelectArrangedInBackground(named, std::make_shared<LargestFirst>()); }},
    };
    for (const auto& [what, start] : reads) {
        SCOPED_TRACE(what);
        const sql::ReaderHeldBeforeItsStatement held;
        const auto pages = start();
        held.awaitReader();
        addPerson(*db, QString("added during the %1").arg(what));
        EXPECT_EQ(qint64(namesOf(pages->TakeRest()).size()),
                  db->SelectValue("SELECT count(*) FROM people").IntegerValue());
    }
}

// Readers started one right after another, as the linked views of a long selection start theirs, each count among the
// file's readers at once: a write made before any of them has opened its connection waits for each to let go of the
// file, and each answers as the write left it.
TEST_P(PagesInBackground, ReadersStartedTogetherEachHoldTheirPlaceBeforeAWrite)
{
    addPeople(*db, 20'000);
    const qint64 before = db->SelectValue("SELECT count(*) FROM people").IntegerValue();
    // Long enough that no reader has answered before the write.
    const QString count = "SELECT count(*) FROM people a "
                          "WHERE (SELECT count(*) FROM people b WHERE b.id <= a.id % 400) >= 0";
    std::vector<Ref<RowPages>> reads;
    for (int i = 0; i < 8; ++i)
        reads.push_back(db->SelectInBackground(count));
    EXPECT_NO_THROW(addPerson(*db, "after the readers"));
    for (const auto& pages : reads) {
        std::vector<qint64> counts;
        for (const auto& page : pages->TakeRest())
            for (const RowSet& row : *page)
                counts.push_back(row.ColumnAt(0).IntegerValue());
        EXPECT_THAT(counts, testing::ElementsAre(before + 1));
    }
}

// A statement names a long list of ids as one value, on the caller's connection and on a reader, arranged or not: the
// engine takes each id once, in any order, whether it gathers them into a set, as given or put in ascending order
// first, or asks each row whether its id is among them; and a value that is no list of ids names none.
TEST_P(PagesInBackground, ALongListOfIdsIsOneValueOfTheStatement)
{
    addPeople(*db, 20'000);
    ASSERT_TRUE(db->TakesIdLists());
    std::vector<qint64> odd;
    for (qint64 id = 19'999; id > 0; id -= 2)
        odd.push_back(id);
    odd.push_back(3);
    // Ids that lie far apart, and ids of no record, which the row test finds another way than ids close together.
    const std::vector<qint64> apart{
        std::numeric_limits<qint64>::max(), 19'998, std::numeric_limits<qint64>::min(), 1, 0, 7'000};
    const auto namesRead = [](const Ref<RowPages>& pages) {
        std::vector<Ref<RowSet>> taken;
        while (!pages->AtEnd())
            for (auto& page : pages->TakeArrived())
                taken.push_back(std::move(page));
        return namesOf(taken);
    };
    for (const QString& condition : {sql::inIdList("id"), sql::inIdListInAnyOrder("id"), sql::rowInIdList("id")}) {
        SCOPED_TRACE(condition.toStdString());
        const QString statement = "SELECT id, name FROM people WHERE " + condition;
        const QVariantList value{sql::idListValue(odd)};
        for (const QStringList& names :
             {namesOf({db->SelectSQL(statement, value)}), namesRead(db->SelectInBackground(statement, value)),
              namesRead(db->SelectArrangedInBackground(statement, std::make_shared<LargestFirst>(), value))}) {
            // Anna has the id 1, and each person the id after their number.
            ASSERT_EQ(names.size(), 10'000);
            EXPECT_TRUE(names.contains("Anna"));
            EXPECT_TRUE(names.contains("person 19998"));
            EXPECT_FALSE(names.contains("person 1"));
        }
        const QStringList farApart = namesOf({db->SelectSQL(statement + " ORDER BY id", {sql::idListValue(apart)})});
        EXPECT_EQ(farApart, QStringList({"Anna", "person 6999", "person 19997"}));
        for (const QVariant& other : {QVariant(QByteArray()), QVariant(QByteArray("1,2,3")), QVariant(QString("1,2,3")),
                                      QVariant(qint64(7)), QVariant()})
            EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people WHERE " + condition, {other}).IntegerValue(), 0)
                << other.toString().toStdString();
    }
    const auto idsOf = [&](const QString& table) {
        std::vector<qint64> ids;
        const auto rows = db->SelectSQL("SELECT value FROM " + table, {sql::idListValue({5, 2, 9, 2})});
        for (const RowSet& row : *rows)
            ids.push_back(row.ColumnAt(0).IntegerValue());
        return ids;
    };
    EXPECT_THAT(idsOf("id_list(?1)"), testing::ElementsAre(5, 2, 9, 2));
    EXPECT_THAT(idsOf("id_list(?1, 1)"), testing::ElementsAre(2, 2, 5, 9));
    EXPECT_THAT(idsOf("id_list(?1, 0)"), testing::ElementsAre(5, 2, 9, 2));
}

// An arrangement's order, in which rows that it finds equal keep the order read, with every cell as it was stored:
// rows of many lengths, which lie in several blocks of their pages, and values of every kind.
TEST(RowPagesInMemory, AnArrangementHandsOnEveryRowInItsOrderWithItsCellsAsStored)
{
    SQLiteDatabase memory;
    memory.CreateDatabase();
    const auto pages = memory.SelectArrangedInBackground(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) SELECT i % 7, i, "
        "substr('xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx', 1, i % 40) || i, i / 4.0, CASE WHEN i % 3 = 0 THEN "
        "NULL ELSE x'00ff' END FROM n",
        std::make_shared<LargestFirst>());
    std::vector<std::tuple<qint64, qint64, QString, QVariant, QVariant>> read;
    for (const auto& page : pages->TakeRest())
        for (const RowSet& row : *page)
            read.emplace_back(row.ColumnAt(0).IntegerValue(), row.ColumnAt(1).IntegerValue(), row.StringAt(2),
                              row.ColumnAt(3).Value(), row.ColumnAt(4).Value());
    EXPECT_TRUE(pages->AtEnd());
    ASSERT_EQ(read.size(), 3000u);
    EXPECT_TRUE(std::ranges::is_sorted(read, [](const auto& a, const auto& b) {
        return std::tuple(-std::get<0>(a), std::get<1>(a)) < std::tuple(-std::get<0>(b), std::get<1>(b));
    }));
    for (const auto& [key, i, text, quarter, bytes] : read) {
        EXPECT_EQ(key, i % 7);
        EXPECT_EQ(text, QString("x").repeated(int(i % 40)) + QString::number(i));
        EXPECT_EQ(quarter, QVariant(double(i) / 4.0));
        EXPECT_EQ(bytes, i % 3 == 0 ? QVariant() : QVariant(QByteArray("\x00\xff", 2)));
    }
}

// The reader of a file arranges the rows itself, on its own connection: it reads what was committed, not what the
// caller's open transaction has changed, and hands every row on in the arrangement's order.
TEST_P(PagesInBackground, AnArrangedReadIsTheReadersOwn)
{
    addPeople(*db, 3000);
    db->BusyTimeoutMs = 10'000;
    db->Connect();
    const auto stored = db->SelectSQL("SELECT count(*), max(id) FROM people");
    std::vector<qint64> ids;
    {
        Transaction transaction(*db);
        db->ExecuteSQL("DELETE FROM people WHERE id > 10");
        const auto pages = db->SelectArrangedInBackground("SELECT id, name FROM people ORDER BY +id",
                                                          std::make_shared<LargestFirst>());
        for (const auto& page : pages->TakeRest())
            for (const RowSet& row : *page)
                ids.push_back(row.ColumnAt(0).IntegerValue());
        EXPECT_TRUE(pages->AtEnd());
    }
    ASSERT_EQ(qint64(ids.size()), stored->ColumnAt(0).IntegerValue());
    EXPECT_TRUE(std::ranges::is_sorted(ids, std::greater<>()));
    EXPECT_EQ(ids.front(), stored->ColumnAt(1).IntegerValue());
}

namespace {

// Largest first, with a sort that holds at its first comparison until it is let go, or gives up after some seconds.
class HeldSort : public LargestFirst {
public:
    int compare(qsizetype first, qsizetype second) const override
    {
        ++compares;
        {
            std::unique_lock lock(mutex);
            if (!letGo) {
                sorting = true;
                changed.notify_all();
                gaveUp = !changed.wait_for(lock, std::chrono::seconds(5), [this] { return letGo; });
                letGo = true;
            }
        }
        return LargestFirst::compare(first, second);
    }
    void awaitSorting() const
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return sorting; });
    }
    // Answers whether the sort still held.
    bool release() const
    {
        const std::lock_guard lock(mutex);
        const bool held = !gaveUp;
        letGo = true;
        changed.notify_all();
        return held;
    }

    mutable std::atomic<int> compares = 0;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable bool sorting = false;
    mutable bool letGo = false;
    mutable bool gaveUp = false;
};

} // namespace

// A reader that puts its rows in order has let go of the file by then: a write does not wait for its sort, whose rows
// are the file's as they were before it. One that is dropped while it sorts stops sorting, and a write after it does
// not wait for that sort either.
TEST_P(PagesInBackground, AReaderThatSortsKeepsNoWriteWaiting)
{
    addPeople(*db, 3000);
    const qint64 people = db->SelectValue("SELECT count(*) FROM people").IntegerValue();
    const auto held = std::make_shared<HeldSort>();
    {
        const auto pages = db->SelectArrangedInBackground("SELECT id, name FROM people", held);
        held->awaitSorting();
        db->ExecuteSQL("INSERT INTO people (name) VALUES ('while sorting')");
        EXPECT_TRUE(held->release());
        std::vector<qint64> ids;
        for (const auto& page : pages->TakeRest())
            for (const RowSet& row : *page)
                ids.push_back(row.ColumnAt(0).IntegerValue());
        EXPECT_EQ(qint64(ids.size()), people);
        EXPECT_TRUE(std::ranges::is_sorted(ids, std::greater<>()));
    }

    const auto dropped = std::make_shared<HeldSort>();
    {
        const auto pages = db->SelectArrangedInBackground("SELECT id, name FROM people", dropped);
        dropped->awaitSorting();
    }
    EXPECT_TRUE(dropped->release());
    db->ExecuteSQL("DELETE FROM people WHERE name = 'while sorting'");
    EXPECT_EQ(dropped->compares, 1);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), people);
}

// The pages read are let go of before the first arranged page is handed on, so that the taker does not hold the rows
// beside them; a taker that answers false gets no more pages.
TEST(RowPagesInMemory, AnArrangementLetsGoOfThePagesReadBeforeItHandsOnTheFirst)
{
    sql::ArrangedPages arranged(std::make_shared<LargestFirst>());
    std::vector<WeakRef<RowSet>> read;
    for (int page = 0; page < 3; ++page) {
        auto rows = makeRef<RowSet>(QStringList{"key"});
        for (int row = 0; row < 10; ++row)
            rows->appendInteger(page * 10 + row);
        read.emplace_back(rows);
        arranged.take(std::move(rows));
    }
    std::vector<qint64> firsts;
    EXPECT_FALSE(arranged.handOn([&](Ref<RowSet> page) {
        EXPECT_TRUE(std::ranges::none_of(read, [](const WeakRef<RowSet>& each) { return bool(each); }));
        page->MoveToFirstRow();
        firsts.push_back(page->ColumnAt(0).IntegerValue());
        return firsts.size() < 2;
    }));
    EXPECT_EQ(firsts, (std::vector<qint64>{29, 19}));
}
