/*
 * Runs guarded changes against the fixture's database and checks which names are stored
 * afterwards. The tests open Transaction guards on one connection, add people and read the names
 * back through that connection or a fresh one, which sees committed rows only. A guard that leaves
 * its scope without commit() undoes its work, and an inner guard's commit counts only once the
 * outermost one commits. Further cases make statements or rollbacks fail, go past the guard, or
 * store from a second thread.
 */
#include "fixture.h"
#include "platform/base/thread.h"
#include "platform/sql/transaction.h"
#include "support/base/event_loop.h"
#include "support/failing_statement.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

ON_BOTH_ENGINES(Transactions);

TEST_P(Transactions, AnInnerGuardUndoesOnlyItsOwnWork)
{
    Transaction outer(*db);
    addPerson(*db, "Bert");
    {
        Transaction abandoned(*db);
        addPerson(*db, "Cora");
    }
    Transaction kept(*db);
    addPerson(*db, "Dora");
    kept.commit();
    // A second connection reads here, so it shows what is committed: while outer is open, kept's
    // commit has stored nothing yet.
    EXPECT_EQ(namesIn(*connectTo(file, key)), "Anna");
    outer.commit();
    EXPECT_EQ(namesIn(*connectTo(file, key)), "Anna,Bert,Dora");
}

TEST_P(Transactions, AChangeIsAllOrNothingWhicheverStatementFails)
{
    const auto change = [this] {
        Transaction outer(*db);
        addPerson(*db, "Bert");
        Transaction inner(*db);
        addPerson(*db, "Cora");
        inner.commit();
        outer.commit();
    };
    // The change has six steps: two guards opened, two inserts and two commits. The loop lets the
    // first to the sixth statement fail in turn, and each time Bert must be gone too if he was
    // already added.
    for (int n = 1; n <= 6; ++n) {
        const FailingStatement failure(*db, n);
        EXPECT_THROW(change(), DatabaseException);
        EXPECT_FALSE(db->InTransaction());
        EXPECT_EQ(namesIn(*db), "Anna") << "statement " << n;
    }
    change();
    EXPECT_EQ(namesIn(*db), "Anna,Bert,Cora");
}

TEST_P(Transactions, AHelpersOwnCommitOrRollbackCannotSplitAGuardedChange)
{
    Transaction guard(*db);
    db->BeginTransaction();
    addPerson(*db, "Bert");
    db->CommitTransaction();
    // This rollback dooms the whole guarded change: Cora's insert still runs, yet the guard's
    // commit throws and neither name is stored.
    db->RollbackTransaction();
    addPerson(*db, "Cora");
    EXPECT_THROW(guard.commit(), DatabaseException);
    EXPECT_EQ(namesIn(*db), "Anna");
}

TEST_P(Transactions, NothingIsStoredAfterTheEngineRolledBackByItself)
{
    {
        Transaction guard(*db);
        // Anna is there already, so the conflict makes SQLite end the whole transaction. Bert's
        // insert must then throw, since outside a transaction it would be stored at once.
        EXPECT_THROW(db->ExecuteSQL("INSERT OR ROLLBACK INTO people (name) VALUES ('Anna')"), DatabaseException);
        EXPECT_THROW(addPerson(*db, "Bert"), DatabaseException);
    }
    EXPECT_EQ(namesIn(*db), "Anna");
}

TEST_P(Transactions, ACommitWithoutATransactionGivesTheEnginesOwnError)
{
    EXPECT_THAT([this] { db->CommitTransaction(); },
                testing::Throws<DatabaseException>(testing::AllOf(
                    testing::Field(&DatabaseException::ErrorNumber, 1),
                    testing::Field(&DatabaseException::Message, "cannot commit - no transaction is active"))));
}

// A failed rollback is told to the guard's owner, whether the owner or a failed commit rolled back, and an enclosing
// guard stores nothing of it.
TEST_P(Transactions, ARollbackThatFailsIsTold)
{
    {
        Transaction outer(*db);
        addPerson(*db, "Bert");
        Transaction inner(*db);
        addPerson(*db, "Cora");
        {
            const FailingRollback failure(*db);
            EXPECT_FALSE(inner.rollback());
        }
        EXPECT_EQ(inner.rollbackError(), "disk I/O error");
        // Rollbacks no longer fail here, so the guard must still know the outcome of its first
        // attempt.
        EXPECT_FALSE(inner.rollback()) << "asked again";
        EXPECT_THROW(outer.commit(), DatabaseException);
        EXPECT_TRUE(outer.rollback());
        EXPECT_TRUE(outer.rollbackError().isEmpty());
    }
    EXPECT_EQ(namesIn(*db), "Anna");

    Transaction guard(*db);
    addPerson(*db, "Dora");
    {
        const FailingRollback failure(*db);
        const FailingStatement commitFails(*db, 1, "COMMIT");
        EXPECT_THROW(guard.commit(), DatabaseException);
    }
    EXPECT_FALSE(guard.rollback());
    EXPECT_EQ(guard.rollbackError(), "disk I/O error");
    // The commit and its rollback both failed, so the transaction is still open and is ended by
    // hand before the names are read.
    ASSERT_TRUE(db->InTransaction());
    db->ExecuteSQL("ROLLBACK");
    EXPECT_EQ(namesIn(*db), "Anna");
}

// A change stored beside the main thread's events has the connection to itself: a statement of the main thread
// meanwhile waits for its end, and sees it whole.
TEST_P(Transactions, AChangeStoredBesideTheEventsKeepsTheMainThreadWaiting)
{
    support::startEventLoop();
    QString seen;
    std::atomic<bool> asked = false;
    Transaction change(*db);
    addPerson(*db, "Bert");
    runBesideEvents([&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                // Set before the read, which waits for the commit. Set after it, the worker would
                // wait out its 500 turns of 10 ms, five seconds, for nothing.
                asked = true;
                seen = namesIn(*db);
            },
            Qt::QueuedConnection);
        for (int turn = 0; turn < 500 && !asked; ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        addPerson(*db, "Cora");
        change.commit();
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(seen, "Anna,Bert,Cora");
}
