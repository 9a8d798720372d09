// The victim is this test program, started once more: it runs the whole program on the killer's HOME, saves addresses
// by keyboard, moves a field in layout mode and saves the layout, and imports a changed layout, and tells of each save
// on its standard output as "saving KIND NAME|VALUE" and then "saved".
#include "abuse/dice.h"

#include "controls/fields/file_box.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "support/layout_editing.h"
#include "support/program_fixture.h"
#include "windows/main/main_window.h"
#include "windows/shell/commands/actions.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

constexpr int kPatienceMs = 120'000;
// The field that layout saves move and imports give a new caption.
constexpr auto kChangedField = "imTF_adr_City";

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
        tell("saving record " + lastName + '|' + firstName);
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(imUI::isBrowsing());
        ASSERT_THAT(messages(), testing::IsEmpty());
        tell("saved");
    }

    void saveRecords(const QString& lastName)
    {
        press(Qt::Key_I, Qt::ControlModifier);
        type("imTF_adr_LastName", lastName);
        ASSERT_NO_FATAL_FAILURE(save(lastName, "New"));
        press(Qt::Key_M, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(save(lastName, "Changed"));
    }

    // A layout save is confirmed when the program says that it will start again, and does.
    void awaitRestart(const char* saying)
    {
        ASSERT_THAT(messages(), testing::Contains(testing::HasSubstr(saying)));
        ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
        tell("saved");
        restart();
        ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    }

    // Moves the field a few points to the right by keyboard and saves the layout.
    void saveLayout()
    {
        press(Qt::Key_1, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(support::enterLayoutMode());
        const auto cover = Main::WindowMain->find(kChangedField)->FldProperties->ov.lock();
        click(cover, {cover->Width() / 2, cover->Height() / 2});
        for (int steps = 0; steps < 3; ++steps)
            press(Qt::Key_Right);
        ASSERT_NO_FATAL_FAILURE(support::settleLayoutEditor());
        const QString x =
            imDB::imTempTables->SelectValue("SELECT X FROM screen_fields WHERE ScreenFieldName = ?", {kChangedField})
                .StringValue();
        tell(QString("saving layout %1|%2").arg(kChangedField, x));
        choose("AdminModifyScreenLayoutSave");
        ASSERT_NO_FATAL_FAILURE(awaitRestart("will restart"));
    }

    // Exports the layout, gives the field a new caption in the file, and imports it.
    void importLayout(const QString& caption)
    {
        const FolderItem file(support::inHome("layout.rsd"));
        file.Remove();
        answerFile(file.NativePath());
        // A desktop that shows the file in its folder.
        desktop::interceptOpening([](const QString&) { return true; });
        const ScopeExit desktopBack([] { desktop::interceptOpening({}); });
        choose("AdminScreenFieldsExport");
        ASSERT_THAT(messages(), testing::Each(testing::Not(testing::HasSubstr("rror"))));
        {
            SQLiteDatabase layout;
            layout.DatabaseFile = file;
            layout.Connect();
            layout.ExecuteSQL("UPDATE screen_fields SET Caption = ? WHERE ScreenFieldName = ?",
                              {caption, kChangedField});
            layout.Close();
        }
        answerFile(file.NativePath());
        answer("Import");
        tell(QString("saving import %1|%2").arg(kChangedField, caption));
        choose("AdminScreenFieldsImport");
        ASSERT_NO_FATAL_FAILURE(awaitRestart("was successful"));
    }
};

TEST_F(Victim, DISABLED_SavesUntilKilled)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("ABUSE_HOME"));
    qputenv("HOME", qgetenv("ABUSE_HOME"));
    start();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    const int round = qEnvironmentVariableIntValue("ABUSE_ROUND");
    // The limit ends a victim whose killer has died. Each round begins with another kind of save.
    for (int number = 0; number < 50 && !HasFailure(); ++number) {
        const QString name = QString("%1-%2").arg(round).arg(number);
        switch ((round + number) % 3) {
        case 0: saveRecords(name); break;
        case 1: saveLayout(); break;
        default: importLayout("Town " + name);
        }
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

// Makes the database large enough that a copy of it lasts, and copies it behind the wheel as the layout editor's save
// and the imports do, again and again.
TEST_F(Victim, DISABLED_CopiesUntilKilled)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("ABUSE_HOME"));
    qputenv("HOME", qgetenv("ABUSE_HOME"));
    start();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    imDB::connection().ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                  "INSERT INTO im_addresses (LastName, Notes) "
                                  "SELECT 'Copied ' || i, hex(randomblob(300)) FROM n");
    tell(QString("copying %1").arg(count("im_addresses")));
    for (int copies = 0; copies < 1000; ++copies) {
        bool backedUp = false;
        App().windows().runBehindWheel("Copying", [&] { backedUp = imDB::imDatabase->imBackup(); });
        ASSERT_TRUE(backedUp);
        // Only the unfinished copy is of interest.
        for (const FolderItem& backup : App().vFolderBackup.Children())
            if (backup.Extension() == "rsd")
                backup.Remove();
    }
}

class Kills : public ProgramRunner {
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE(App().imSessionReady);
        m_file = static_cast<SQLiteDatabase&>(imDB::connection()).DatabaseFile.NativePath();
        m_layoutRows = count("im_screen_fields");
        m_backupFolder = App().vFolderBackup;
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

    // The names of the unfinished copies in the backup folder.
    QStringList unfinishedBackups() const
    {
        return QDir(m_backupFolder.NativePath()).entryList({"*.part*"}, QDir::Files | QDir::Hidden);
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
            if (line == "saved") {
                m_confirmed[m_pending.section('|', 0, 0)] = m_pending;
                ++m_savedKinds[kindOf(m_pending)];
            }
            if (line == word || line.startsWith(word + ' '))
                return true;
        }
        return false;
    }

    // The write is a small part of a save, so two kills of three are aimed at it; the others fall within the time
    // that the last save of the kind took.
    void killDuringASave()
    {
        QElapsedTimer clock;
        for (int saves = m_dice.between(1, 4); saves > 0; --saves) {
            ASSERT_TRUE(awaitLine("saving")) << m_output.toStdString();
            clock.start();
            ASSERT_TRUE(awaitLine("saved")) << m_output.toStdString();
            m_saveMicroseconds[kindOf(m_pending)] = clock.nsecsElapsed() / 1000;
        }
        ASSERT_TRUE(awaitLine("saving")) << m_output.toStdString();
        const QString kind = kindOf(m_pending);
        if (m_dice.percent(67))
            awaitJournal();
        else
            QThread::usleep(m_dice.below(m_saveMicroseconds.contains(kind) ? m_saveMicroseconds[kind] : 100'000));
        kill();
        ++m_killedKinds[kind];
    }

    static QString kindOf(const QString& told) { return told.section(' ', 0, 0); }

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
        const QString pending = m_pending.section('|', 0, 0);
        if (storedAs(copy, pending) == m_pending)
            m_confirmed[pending] = m_pending;
        for (const auto& [what, value] : m_confirmed)
            EXPECT_EQ(storedAs(copy, what), value);
        EXPECT_EQ(copy.SelectValue("SELECT COUNT(*) FROM im_addresses").IntegerValue(), recordCount());
        EXPECT_EQ(copy.SelectValue("SELECT COUNT(*) FROM im_screen_fields").IntegerValue(), m_layoutRows);
    }

    // As the victim tells it: "KIND NAME|VALUE". A record is empty also if the link text, which a script writes with
    // each save, does not go with the names.
    static QString storedAs(Database& database, const QString& what)
    {
        static const std::map<QString, QString> kQueries = {
            {"record", "SELECT group_concat(LastName || '|' || FirstName) FROM im_addresses "
                       "WHERE LastName = ? AND Linkbox = LastName || ', ' || FirstName"},
            {"layout", "SELECT group_concat(ScreenFieldName || '|' || X) FROM im_screen_fields "
                       "WHERE ScreenFieldName = ?"},
            {"import", "SELECT group_concat(ScreenFieldName || '|' || Caption) FROM im_screen_fields "
                       "WHERE ScreenFieldName = ?"},
        };
        const QString kind = kindOf(what);
        const QString found = database.SelectValue(kQueries.at(kind), {what.section(' ', 1)}).StringValue();
        return kind + ' ' + found;
    }

    int recordCount() const
    {
        return int(std::ranges::count_if(m_confirmed, [](auto& each) { return each.first.startsWith("record "); }));
    }

    void kill()
    {
        m_victim.kill();
        awaitLine("nothing");
        m_victim.waitForFinished();
        ASSERT_EQ(m_victim.exitCode(), SIGKILL) << m_output.toStdString();
    }

    // The kinds of save that were under way at the kills, and those confirmed.
    QString summary() const
    {
        const auto perKind = [](const std::map<QString, int>& counts) {
            QStringList kinds;
            for (const auto& [kind, count] : counts)
                kinds << QString("%1 %2").arg(kind).arg(count);
            return kinds.join(", ");
        };
        return "killed during: " + perKind(m_killedKinds) + "; confirmed: " + perKind(m_savedKinds);
    }

    int killsInsideWrite = 0;
    FolderItem m_backupFolder;
    QString m_output;

private:
    Dice m_dice;
    QProcess m_victim;
    QString m_file;
    // What is told after "saving", kept by what comes before the "|".
    QString m_pending;
    std::map<QString, QString> m_confirmed;
    std::map<QString, int> m_killedKinds;
    std::map<QString, int> m_savedKinds;
    std::map<QString, qint64> m_saveMicroseconds;
    qint64 m_layoutRows = 0;
};

TEST_F(Kills, LeaveASoundFileWithEveryConfirmedSave)
{
    const int kills = setting("ABUSE_KILLS", 5);
    for (int round = 0; round < kills && !HasFailure(); ++round) {
        startVictim(round);
        ASSERT_NO_FATAL_FAILURE(killDuringASave());
        checkFile();
    }
    std::printf("kills: %d, of which %d left a journal; records: %d; %s\n", kills, killsInsideWrite, recordCount(),
                qUtf8Printable(summary()));
}

} // namespace

TEST_F(Kills, DuringACopyOfTheWholeFileLeaveNothingBesideItsBackupsAfterTheNextStart)
{
    startVictim(0, "Victim.DISABLED_CopiesUntilKilled");
    ASSERT_TRUE(awaitLine("copying")) << m_output.toStdString();
    const qint64 addresses = m_output.section("copying ", 1).section(QChar(0x0a), 0, 0).toLongLong();
    const QDeadlineTimer deadline(kPatienceMs);
    while (unfinishedBackups().isEmpty() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_NO_FATAL_FAILURE(kill());
    ASSERT_THAT(unfinishedBackups(), testing::Not(testing::IsEmpty()));

    start();
    ASSERT_TRUE(App().imSessionReady);
    EXPECT_THAT(unfinishedBackups(), testing::IsEmpty());
    EXPECT_EQ(imDB::connection().SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    EXPECT_EQ(count("im_addresses"), addresses);
}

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
