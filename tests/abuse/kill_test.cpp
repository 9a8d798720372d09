// The victim is this test program, started once more: it runs the whole program on the killer's HOME, saves addresses
// by keyboard, and tells of each save on its standard output.
#include "abuse/dice.h"

#include "controls/fields/file_box.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "support/program_fixture.h"
#include "windows/main/commands/actions.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

constexpr int kPatienceMs = 120'000;

class Victim : public ProgramRunner {
protected:
    static void tell(const QString& line)
    {
        std::printf("%s\n", qUtf8Printable(line));
        std::fflush(stdout);
    }

    // A save is confirmed when the screen leaves the editing mode without a message.
    void save(const QString& lastName, const QString& firstName)
    {
        type("imTF_adr_FirstName", firstName);
        tell("saving " + lastName + '|' + firstName);
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(imUI::isBrowsing());
        ASSERT_THAT(messages(), testing::IsEmpty());
        tell("saved " + lastName + '|' + firstName);
    }
};

TEST_F(Victim, DISABLED_SavesUntilKilled)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("ABUSE_HOME"));
    qputenv("HOME", qgetenv("ABUSE_HOME"));
    start();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    // The limit ends a victim whose killer has died.
    for (int number = 0; number < 50 && !HasFailure(); ++number) {
        const QString lastName = QString("%1-%2").arg(qEnvironmentVariable("ABUSE_ROUND")).arg(number);
        press(Qt::Key_I, Qt::ControlModifier);
        type("imTF_adr_LastName", lastName);
        save(lastName, "New");
        press(Qt::Key_M, Qt::ControlModifier);
        save(lastName, "Changed");
    }
}

// Saves an address with one file, attaches a second while editing it again, and waits to be killed.
TEST_F(Victim, DISABLED_AttachesUntilKilled)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("ABUSE_HOME"));
    qputenv("HOME", qgetenv("ABUSE_HOME"));
    start();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    const auto attach = [](const QString& name) {
        const FolderItem file(QDir::home().filePath(name));
        file.writeText(name);
        return find<imFilebox>("imFB_adr_Attachments")->imFileImportedSaveToDB(file).Exists();
    };
    press(Qt::Key_I, Qt::ControlModifier);
    type("imTF_adr_LastName", "Attached");
    ASSERT_TRUE(attach("saved.txt"));
    save("Attached", "Anna");
    imMenuToolbarActions::imEditModify();
    ASSERT_TRUE(attach("unsaved.txt"));
    tell("attached unsaved.txt");
    wait(kPatienceMs);
}

class Kills : public ProgramRunner {
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE(App().imSessionReady);
        m_file = static_cast<SQLiteDatabase&>(imDB::connection()).DatabaseFile.NativePath();
        stop();
    }

    void startVictim(int round, const QString& test = "Victim.DISABLED_SavesUntilKilled")
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ABUSE_HOME", QDir::homePath());
        environment.insert("ABUSE_ROUND", QString::number(round));
        m_victim.setProcessEnvironment(environment);
        m_victim.setProcessChannelMode(QProcess::MergedChannels);
        m_victim.start(support::program("test_abuse"), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + test});
        m_output.clear();
    }

    // Reads up to the next line that begins with the word; false if the victim ends before that.
    bool awaitLine(const QString& word)
    {
        while (m_victim.canReadLine() || m_victim.waitForReadyRead(kPatienceMs)) {
            if (!m_victim.canReadLine())
                continue;
            const QString line = QString::fromUtf8(m_victim.readLine()).trimmed();
            m_output += line + '\n';
            if (line.startsWith("saving "))
                m_pending = line.section(' ', 1);
            if (line.startsWith("saved "))
                m_confirmed[m_pending.section('|', 0, 0)] = m_pending;
            if (line.startsWith(word + ' '))
                return true;
        }
        return false;
    }

    // The write is a small part of a save, so two kills of three are aimed at it.
    void killDuringASave()
    {
        QElapsedTimer clock;
        qint64 saveMicroseconds = 0;
        for (int saves = m_dice.between(1, 4); saves > 0; --saves) {
            ASSERT_TRUE(awaitLine("saving")) << m_output.toStdString();
            clock.start();
            ASSERT_TRUE(awaitLine("saved")) << m_output.toStdString();
            saveMicroseconds = clock.nsecsElapsed() / 1000;
        }
        ASSERT_TRUE(awaitLine("saving")) << m_output.toStdString();
        if (m_dice.percent(67))
            awaitJournal();
        else
            QThread::usleep(m_dice.below(saveMicroseconds));
        kill();
    }

    void awaitJournal()
    {
        const QDeadlineTimer deadline(2000);
        const QDateTime start = QDateTime::currentDateTime();
        // An empty journal of an earlier kill may still lie there.
        while (QFileInfo(journal()).lastModified() < start && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QThread::usleep(m_dice.below(1 << m_dice.below(12)));
    }

    QString journal() const { return m_file + "-journal"; }

    // On a copy, which leaves the recovery of the file itself to the program's next start.
    void checkFile()
    {
        const QTemporaryDir folder;
        SQLiteDatabase copy;
        copy.DatabaseFile = FolderItem(folder.filePath("copy"));
        ASSERT_TRUE(QFile::copy(m_file, folder.filePath("copy")));
        killsInsideWrite += QFile::copy(journal(), folder.filePath("copy-journal"));
        copy.Connect();
        EXPECT_EQ(copy.SelectValue("PRAGMA integrity_check").StringValue(), "ok");

        // The save that was under way may have been stored or not, but nothing in between.
        const QString lastName = m_pending.section('|', 0, 0);
        if (storedAs(copy, lastName) == m_pending)
            m_confirmed[lastName] = m_pending;
        for (const auto& [name, record] : m_confirmed)
            EXPECT_EQ(storedAs(copy, name), record);
        EXPECT_EQ(copy.SelectValue("SELECT COUNT(*) FROM im_addresses").IntegerValue(), recordCount());
    }

    // Empty also if the link text, which a script writes with each save, does not go with the names.
    static QString storedAs(Database& database, const QString& lastName)
    {
        return database
            .SelectValue("SELECT group_concat(LastName || '|' || FirstName) FROM im_addresses "
                         "WHERE LastName = ? AND Linkbox = LastName || ', ' || FirstName",
                         {lastName})
            .StringValue();
    }

    int recordCount() const { return int(m_confirmed.size()); }

    void kill()
    {
        m_victim.kill();
        awaitLine("nothing");
        m_victim.waitForFinished();
        ASSERT_EQ(m_victim.exitCode(), SIGKILL) << m_output.toStdString();
    }

    int killsInsideWrite = 0;

private:
    Dice m_dice;
    QProcess m_victim;
    QString m_output;
    QString m_file;
    // Records are told as "last name|first name", and kept by their last name.
    QString m_pending;
    std::map<QString, QString> m_confirmed;
};

TEST_F(Kills, LeaveASoundFileWithEveryConfirmedSave)
{
    const int kills = setting("ABUSE_KILLS", 5);
    for (int round = 0; round < kills && !HasFailure(); ++round) {
        startVictim(round);
        ASSERT_NO_FATAL_FAILURE(killDuringASave());
        checkFile();
    }
    std::printf("kills: %d, of which %d left a journal; records: %d\n", kills, killsInsideWrite, recordCount());
}

} // namespace

TEST_F(Kills, LeaveNoFileThatNoSaveConfirmed)
{
    startVictim(0, "Victim.DISABLED_AttachesUntilKilled");
    ASSERT_TRUE(awaitLine("attached"));
    ASSERT_NO_FATAL_FAILURE(kill());
    start();
    ASSERT_TRUE(App().imSessionReady);
    EXPECT_THAT(support::SessionQueries::rows("SELECT FileName FROM im_files"), testing::ElementsAre("saved.txt"));
    EXPECT_EQ(support::SessionQueries::count("im_addresses WHERE instr(Attachments, "
                                             "(SELECT GUID FROM im_files WHERE FileName = 'saved.txt'))"),
              1);
}
