// Each change that could cost a user's data is stopped at each of its statements in turn: once by an error, once by the
// death of the process.
#include "database_test.h"

#include "db/layout/layout_file.h"
#include "db/layout/layout_import.h"
#include "db/layout/layout_store.h"
#include "db/schema/schema_check.h"
#include "support/failing_statement.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing;

namespace {

// Every test pairs an interrupter with a change: the change returns whether it claims success, and
// the interrupter returns whether statement n was reached. The claim itself travels through
// s_reportedSuccess.
class Interruption : public OnBothEngines {
protected:
    using Change = std::function<bool()>;
    // Whether the change was stopped at its n-th statement; it may have fewer.
    using Interrupter = bool (*)(const Change& change, int n);

    void SetUp() override
    {
        OnBothEngines::SetUp();
        useSmallLayout();
    }

    static bool failAt(const Change& change, int n)
    {
        // Stays in scope while the change runs. A change with fewer than n statements completes,
        // and happened() is then false, which ends the caller's loop.
        const FailingStatement failure(imDB::connection(), n);
        s_reportedSuccess = change();
        return failure.happened();
    }

    static bool killAt(const Change& change, int n)
    {
        // The child works on a copy of this process's memory, so only what it writes to the file
        // reaches the parent. The edits held in memory are still there for the next n.
        const pid_t child = fork();
        if (child == 0) {
            // With so small a cache, unfinished work is in the file when the process dies.
            execute("PRAGMA cache_size=1");
            // Counts down the child's own n over writing statements only. With n = 2 and the
            // sequence SELECT, UPDATE, SELECT, INSERT, the UPDATE brings it to 1 and the process
            // dies before the INSERT runs.
            imDB::connection().BeforeStatement = [&n](const QString& sql) {
                // Dying before a read leaves the same file as dying before the next write.
                if (!sql.startsWith("SELECT") && !sql.startsWith("PRAGMA") && --n == 0)
                    raise(SIGKILL);
            };
            // Leaves without running the destructors and exit handlers inherited from the parent,
            // and keeps the child from returning into the test. The exit code carries the result.
            _exit(change() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        s_reportedSuccess = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return killed;
    }

    // Raises n until the change runs to its end. With 30 statements, rounds 1 to 30 must each
    // leave the old state, and round 31 completes and must report success.
    void expectAllOrNothing(Interrupter interrupt, const Change& change)
    {
        const QStringList before = stateOfDatabase();
        ASSERT_EQ(before[0], "ok");
        int n = 1;
        for (; interrupt(change, n); ++n) {
            ASSERT_FALSE(s_reportedSuccess) << "statement " << n;
            ASSERT_TRUE(stateOfDatabase() == before) << "statement " << n;
        }
        // Here n is the first number that was not reached, so this demands at least 25 real
        // interruptions. Without it, a change that did nothing could pass the loop.
        EXPECT_GT(n, 25);
        EXPECT_TRUE(s_reportedSuccess);
        ASSERT_TRUE(reopen());
        expectNewTables();
    }

    // Keeps the address rows as read through the old column name. expectNewTables compares them
    // with what the renamed column City holds, so this has to run first.
    void editLayout()
    {
        m_addresses = rows("SELECT id, Name, Town, DateCreated FROM im_addresses");
        editField("Town", "DBFieldName = 'City'");
        // Neither the name nor the GUID of this field changes: only its date tells that the table is behind.
        editField("Topic", "IsUnique = 1");
    }

    void expectNewTables() const
    {
        EXPECT_TRUE(rows("SELECT id, Name, City, DateCreated FROM im_addresses") == m_addresses);
        EXPECT_THAT(rows("SELECT Topic FROM im_events ORDER BY id"), ElementsAre("Yoga", "Chess"));
        // Yoga is already in the table, so the insert must break the new unique rule. As it fails,
        // it adds no row, and the check can be repeated in every round.
        EXPECT_THROW(execute("INSERT INTO im_events (Topic) VALUES ('Yoga')"), DatabaseException);
        EXPECT_EQ(count("im_scripts WHERE GUID = 'Town'"), 1);
        EXPECT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
    }

    void interruptSave(Interrupter interrupt)
    {
        editLayout();
        expectAllOrNothing(interrupt, imDB::imCopyScreenFieldFromMemoryToDB);
    }

    void interruptImport(Interrupter interrupt)
    {
        editLayout();
        execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('Letter.rtf', 'QUJD')");
        const FolderItem file(support::inHome("layout.rsd"));
        imDB::writeLayoutFile(file);
        execute("UPDATE im_templates SET DotName = 'Orphan.rtf'");
        const auto source = openFile(file);
        // Turns the exception into a result. In the child of killAt, an exception that escaped
        // would skip _exit, and the child would carry on with the test.
        expectAllOrNothing(interrupt, [&source] {
            try {
                imDB::importLayout(*source);
                return true;
            } catch (const DatabaseException&) {
                return false;
            }
        });
        EXPECT_THAT(rows("SELECT DotName FROM im_templates"), ElementsAre("Letter.rtf"));
    }

    // Each table is wholly old or wholly new, and the next login finishes the work.
    void interruptRebuild(Interrupter interrupt)
    {
        editLayout();
        ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
        // Taken after the layout is saved but before the tables follow it, so each round starts
        // from a new layout with old tables.
        const QByteArray saved = databaseFile().readAll();
        const Change rebuild = [] { return imDB::imDatabase->imAlterTables(); };
        const QStringList oldAddresses = stateOf("im_addresses"), oldEvents = stateOf("im_events");
        ASSERT_TRUE(rebuild());
        const QStringList newAddresses = stateOf("im_addresses"), newEvents = stateOf("im_events");

        int n = 0;
        for (bool interrupted = true; interrupted && !HasFailure();) {
            SCOPED_TRACE(++n);
            restore(saved);
            interrupted = interrupt(rebuild, n);
            const QStringList addresses = stateOf("im_addresses"), events = stateOf("im_events");
            // The two tables are judged separately: one may be new while the other is still old.
            // An old table is accepted only if the rebuild did not claim success.
            EXPECT_TRUE(addresses == newAddresses || (addresses == oldAddresses && !s_reportedSuccess));
            EXPECT_TRUE(events == newEvents || (events == oldEvents && !s_reportedSuccess));
            ASSERT_TRUE(imDB::CreateDBObjectsIfNotExisting());
            expectNewTables();
        }
        EXPECT_GT(n, 25);
    }

private:
    void restore(const QByteArray& content) const
    {
        databaseFile().writeAll(content);
        ASSERT_TRUE(imDB::imDatabase->Connect());
        execute("PRAGMA synchronous=OFF");
    }

    static inline bool s_reportedSuccess = false;
    QStringList m_addresses;
};
RUN_ON_BOTH_ENGINES(Interruption);

TEST_P(Interruption, FailedSave)
{
    interruptSave(failAt);
}

TEST_P(Interruption, KilledSave)
{
    interruptSave(killAt);
}

TEST_P(Interruption, FailedImport)
{
    interruptImport(failAt);
}

TEST_P(Interruption, KilledImport)
{
    interruptImport(killAt);
}

TEST_P(Interruption, FailedRebuild)
{
    interruptRebuild(failAt);
}

TEST_P(Interruption, KilledRebuild)
{
    interruptRebuild(killAt);
}

} // namespace
