// Each change that could cost a user's data is stopped at each of its statements in turn: once by an error, once by the
// death of the process.
#include "database_test.h"

#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_import.h"
#include "core/db/layout/layout_store.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_check.h"
#include "platform/base/language_order.h"
#include "support/failing_statement.h"

#include <QCryptographicHash>
#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing;

namespace {

using Change = std::function<bool()>;

// A database file and its journal, as they are on the disk at one moment.
struct DiskState {
    QByteArray database;
    QByteArray journal;
};

void beforeEachWrite(const std::function<void()>& action)
{
    // With so small a cache, unfinished work is in the file when the process dies.
    imDB::connection().ExecuteSQL("PRAGMA cache_size=1");
    imDB::connection().BeforeStatement = [action](const QString& sql) {
        // Dying before a read leaves the same file as dying before the next write.
        if (!sql.startsWith("SELECT") && !sql.startsWith("PRAGMA"))
            action();
    };
}

void killBeforeWrite(const Change& change, int n)
{
    const pid_t child = fork();
    if (child == 0) {
        beforeEachWrite([&n] {
            if (--n == 0)
                raise(SIGKILL);
        });
        change();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

class Interruption : public OnSmallLayout {
protected:
    enum Cause { Error, Death };

    // Whether the change was stopped at its n-th statement; it may have fewer.
    bool interrupt(Cause cause, const Change& change, int n)
    {
        if (cause == Death)
            return dieAt(change, n);
        const FailingStatement failure(imDB::connection(), n);
        m_reportedSuccess = change();
        return failure.happened();
    }

    // A real process dies before each write in turn. The change is counted once, so that the last kill is known.
    bool dieAt(const Change& change, int n)
    {
        if (m_writes == 0)
            m_writes = countWrites(change);
        const bool isReached = n <= m_writes;
        m_reportedSuccess = false;
        if (isReached)
            killBeforeWrite(change, n);
        else
            m_reportedSuccess = change();
        return isReached;
    }

    int countWrites(const Change& change)
    {
        const DiskState start = diskState();
        int writes = 0;
        beforeEachWrite([&writes] { ++writes; });
        EXPECT_TRUE(change());
        imDB::connection().BeforeStatement = nullptr;
        putOnDisk(start);
        return writes;
    }

    void expectAllOrNothing(Cause cause, const Change& change)
    {
        const QStringList before = stateOfDatabase();
        ASSERT_EQ(before[0], "ok");
        QByteArray examined = settledFile();
        int n = 1;
        for (; interrupt(cause, change, n); ++n) {
            SCOPED_TRACE(n);
            ASSERT_FALSE(m_reportedSuccess);
            // The same bytes hold the same tables. Other bytes may too: a roll-back does not restore unused pages.
            if (const QByteArray file = settledFile(); file != std::exchange(examined, file)) {
                ASSERT_TRUE(stateOfDatabase() == before);
            }
        }
        EXPECT_GT(n, 25);
        EXPECT_TRUE(m_reportedSuccess);
        ASSERT_TRUE(reopen());
        expectNewTables();
    }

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
        EXPECT_THROW(execute("INSERT INTO im_events (Topic) VALUES ('Yoga')"), DatabaseException);
        EXPECT_EQ(count("im_scripts WHERE GUID = 'Town'"), 1);
        EXPECT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
    }

    void interruptSave(Cause cause)
    {
        editLayout();
        expectAllOrNothing(cause, imDB::imCopyScreenFieldFromMemoryToDB);
    }

    void interruptImport(Cause cause)
    {
        editLayout();
        execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('Letter.rtf', 'QUJD')");
        const FolderItem file(support::inHome("layout.rsd"));
        imDB::writeLayoutFile(file);
        execute("UPDATE im_templates SET DotName = 'Orphan.rtf'");
        const auto source = openFile(file);
        expectAllOrNothing(cause, [&source] {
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
    void interruptRebuild(Cause cause)
    {
        editLayout();
        ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
        const QByteArray saved = databaseFile().readAll();
        const Change rebuild = [] { return imDB::imDatabase->imAlterTables(); };
        const QStringList oldAddresses = stateOf("im_addresses"), oldEvents = stateOf("im_events");
        ASSERT_TRUE(rebuild());
        const QStringList newAddresses = stateOf("im_addresses"), newEvents = stateOf("im_events");

        std::set<QStringList> outcomes;
        int n = 0;
        for (bool interrupted = true; interrupted && !HasFailure();) {
            SCOPED_TRACE(++n);
            putOnDisk({saved, {}});
            interrupted = interrupt(cause, rebuild, n);
            if (settledFile() == saved && !m_reportedSuccess && !outcomes.empty())
                continue;
            const QStringList addresses = stateOf("im_addresses"), events = stateOf("im_events");
            EXPECT_TRUE(addresses == newAddresses || (addresses == oldAddresses && !m_reportedSuccess));
            EXPECT_TRUE(events == newEvents || (events == oldEvents && !m_reportedSuccess));
            EXPECT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");

            const QStringList outcome = addresses + events + stateOf("im_db_fields") + stateOf("im_scripts") +
                                        rows("SELECT type FROM sqlite_master");
            if (outcomes.insert(outcome).second) {
                ASSERT_TRUE(reopen());
                expectNewTables();
            }
        }
        EXPECT_GE(outcomes.size(), 3) << "no table, one table and both tables rebuilt";
        EXPECT_GT(n, 25);
    }

private:
    // Reading makes the engine undo what a killed process has left half done, as opening the file does.
    QByteArray settledFile() const
    {
        EXPECT_FALSE(imDB::connection().InTransaction());
        count("sqlite_master");
        return databaseFile().readAll();
    }

    FolderItem journalFile() const { return FolderItem(databaseFile().NativePath() + "-journal"); }

    DiskState diskState() const
    {
        return {databaseFile().readAll(), journalFile().Exists() ? journalFile().readAll() : QByteArray()};
    }

    // In place, under the open connection: connecting to an encrypted file is slow by design.
    void putOnDisk(const DiskState& state) const
    {
        for (const auto& [item, content] :
             {std::pair(databaseFile(), state.database), std::pair(journalFile(), state.journal)}) {
            QFile file(item.NativePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), content.size());
        }
        settledFile();
    }

    int m_writes = 0;
    bool m_reportedSuccess = false;
    QStringList m_addresses;
};
RUN_ON_BOTH_ENGINES(Interruption);

TEST_P(Interruption, FailedSave)
{
    interruptSave(Error);
}

TEST_P(Interruption, KilledSave)
{
    interruptSave(Death);
}

TEST_P(Interruption, FailedImport)
{
    interruptImport(Error);
}

TEST_P(Interruption, KilledImport)
{
    interruptImport(Death);
}

TEST_P(Interruption, FailedRebuild)
{
    interruptRebuild(Error);
}

TEST_P(Interruption, KilledRebuild)
{
    interruptRebuild(Death);
}

// A file whose indexes in the language's order name the program's collation, as the program made them before, is backed
// up and converted at the login. A death at any of the conversion's writes leaves the file as it was, which the next
// login converts, or converted.
class Conversion : public OnBothEngines {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OnBothEngines::SetUp());
        execute("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Zander', 'Jo'), ('Ärger', 'Al'), ('abel', "
                "'Li')");
        execute("INSERT INTO im_events (Title) VALUES ('Zeichnen'), ('Ölmalerei'), ('Aquarell')");
        // As the former program left them: no keys and no triggers that mark rows as waiting for theirs.
        for (const QString& index : rows("SELECT name FROM sqlite_master WHERE name LIKE 'im_idx_%_in_order_%'"))
            execute("DROP INDEX " + index);
        for (const QString& trigger : rows("SELECT name FROM sqlite_master WHERE name LIKE 'im_trg_%_order_%'"))
            execute("DROP TRIGGER " + trigger);
        imDB::connection().FireTriggers(false);
        execute("UPDATE im_addresses SET order_LastName = NULL, order_FirstName = NULL");
        execute("UPDATE im_events SET order_Title = NULL");
        imDB::connection().FireTriggers(true);
        const QString collation = imDB::connection().LanguageCollation();
        const QString mark =
            QString::fromLatin1(QCryptographicHash::hash((text::LanguageOrder::user().identity() + "\n2").toUtf8(),
                                                         QCryptographicHash::Sha1)
                                    .toHex()
                                    .left(8));
        execute("CREATE INDEX im_idx_addresses_in_order_" + mark + " ON im_addresses (LastName COLLATE " + collation +
                ", FirstName COLLATE " + collation + ") WHERE id IS NOT NULL");
        execute("CREATE INDEX im_idx_events_in_order_" + mark + " ON im_events (Title COLLATE " + collation +
                ") WHERE id IS NOT NULL");
        m_former = rows("SELECT name FROM sqlite_master WHERE name LIKE 'im_idx_%_in_order_%' ORDER BY name");
        m_formerFile = databaseFile().readAll();
    }

    enum class Form { former, converted };
    Form form() const
    {
        EXPECT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
        const QStringList ordered =
            rows("SELECT name FROM sqlite_master WHERE name LIKE 'im_idx_%_in_order_%' ORDER BY name");
        if (ordered == m_former)
            return Form::former;
        EXPECT_EQ(ordered.size(), 2);
        EXPECT_THAT(rows("SELECT sql FROM sqlite_master WHERE name LIKE 'im_idx_%_in_order_%'").join(' ').toStdString(),
                    Not(HasSubstr("COLLATE")));
        EXPECT_EQ(count("im_addresses WHERE order_LastName IS NULL") + count("im_events WHERE order_Title IS NULL"), 0);
        EXPECT_THAT(rows("SELECT LastName FROM im_addresses WHERE id IS NOT NULL" + imDB::imDatabase->AddressOrder()),
                    ElementsAre("abel", "Ärger", "Zander"));
        return Form::converted;
    }

    QStringList m_former;
    QByteArray m_formerFile;
};
RUN_ON_BOTH_ENGINES(Conversion);

TEST_P(Conversion, KilledAtAnyWriteLeavesAFileThatTheNextLoginConverts)
{
    const auto convert = [] { return imDB::CreateDBObjectsIfNotExisting(); };
    const size_t backupsBefore = backups().size();
    int n = 1;
    for (bool killed = true; killed && !HasFailure(); ++n) {
        SCOPED_TRACE(n);
        QFile file(databaseFile().NativePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(m_formerFile), m_formerFile.size());
        file.close();
        QFile::remove(databaseFile().NativePath() + "-journal");
        ASSERT_EQ(form(), Form::former);

        int writes = n;
        const pid_t child = fork();
        if (child == 0) {
            imDB::connection().ExecuteSQL("PRAGMA cache_size=1");
            imDB::connection().BeforeStatement = [&writes](const QString& sql) {
                if (!sql.startsWith("SELECT") && !sql.startsWith("PRAGMA") && --writes == 0)
                    raise(SIGKILL);
            };
            _exit(convert() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        const Form left = form();
        EXPECT_TRUE(left == Form::former || left == Form::converted);
        ASSERT_TRUE(convert());
        EXPECT_EQ(form(), Form::converted);
    }
    EXPECT_GT(n, 3);
    EXPECT_GT(backups().size(), backupsBefore);
}

} // namespace
