#include "core/app/app.h"
#include "core/app/helper_link.h"
#include "core/app/ui_constants.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "core/mail/email_upload.h"
#include "core/settings/global_preferences.h"
#include "core/settings/recent_connection.h"
#include "core/settings/support.h"
#include "core/util/cipher.h"
#include "core/util/im.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/failing_statement.h"
#include "support/personal_commit.h"
#include "support/session_fixture.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

class PersonalSettings : public WindowTest {
protected:
    void SetUp() override { resetApp(); }
    void TearDown() override { im::setLogsEvents(false); }

    static Ref<imSupport> loaded()
    {
        const auto settings = makeRef<imSupport>();
        EXPECT_TRUE(settings->Load());
        return settings;
    }
};

class DatabaseSettings : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        resetApp();
        imDB::SUPRT = makeRef<imSupport>();
        SessionFixture::SetUp();
    }

    void TearDown() override
    {
        SessionFixture::TearDown();
        imDB::SUPRT = nullptr;
        im::setLogsEvents(false);
    }

    static QString stored(const QString& key)
    {
        return value("SELECT setting FROM im_globalsettings WHERE keyname = ?", {key}).StringValue();
    }
    static QStringList allStored() { return rows("SELECT keyname, setting FROM im_globalsettings ORDER BY id"); }

    // What this run has logged so far under `source`, in order.
    static QStringList logged(const QString& source)
    {
        imLog::Flush();
        std::map<qint64, QString> lines;
        for (const FolderItem& file : imLog::Files()) {
            for (const QString& line : file.readText().split('\n', Qt::SkipEmptyParts)) {
                const imLogEntry entry = imLogEntry::FromJSON(line);
                if (entry.SessionID == imLog::SessionID() && entry.Message.startsWith(source))
                    lines[entry.Sequence] = entry.Message;
            }
        }
        QStringList messages;
        for (const auto& [sequence, message] : lines)
            messages << message;
        return messages;
    }
};

} // namespace

TEST_F(PersonalSettings, AreEncryptedAndComeBackAsTheyWereSaved)
{
    const auto first = loaded();
    EXPECT_TRUE(std::exchange(App().IsFirstStart, false));
    first->DBHost = "db.example.org";
    first->DBPassword = " geheim ";
    first->LabelPrinterSetupString = "A4\nquer";
    first->WindowLinkWidth = 1234;
    first->ShowFlat = false;
    first->MailRelayHost2525Second = "relay.example.net";
    first->SetDoLog(false);
    ASSERT_TRUE(first->Save());
    EXPECT_FALSE(imSupport::file().readAll().contains("db.example.org"));
    EXPECT_FALSE(imSupport::file().Parent().Child("im.support.rsd-wal").readAll().contains("db.example.org"));
    EXPECT_EQ(first->SupportDB->SelectValue("SELECT count(*) FROM settings").IntegerValue(), 54);
    EXPECT_TRUE(first->SupportDB->SelectValue("SELECT 1 FROM settings WHERE setting LIKE '%geheim%'").IsNull());

    // As at a start, where the file is connected to while the toolkit starts.
    imSupport::beginOpening();
    const auto second = loaded();
    EXPECT_FALSE(App().IsFirstStart);
    EXPECT_EQ(second->DBHost, "db.example.org");
    EXPECT_EQ(second->DBPassword, " geheim ");
    EXPECT_EQ(second->LabelPrinterSetupString, "A4\nquer");
    EXPECT_EQ(second->WindowLinkWidth, 1234);
    EXPECT_FALSE(second->ShowFlat);
    imEmailUploadCURL::setRelayHosts2525({});
    const auto third = loaded();
    EXPECT_EQ(imEmailUploadCURL::relayHosts2525(), QStringList{"relay.example.net"}) << "the connection test sees them";
    EXPECT_FALSE(im::logsEvents());
    EXPECT_TRUE(second->DoAutoCheckForUpdates && second->DoConfirmKeywordLinking && second->DoConfirmRecordLinking);
}

// The toolkit ends the program by exit() where the display is lost, with the program's settings still made and a
// write of them under way: the settings end before the libraries that they are written through, the write and the one
// that waited behind it are stored, and the program ends with the toolkit's status.
TEST_F(PersonalSettings, AreStoredWhenTheProgramEndsByExitDuringAWrite)
{
    // A process of its own, where no thread of the toolkit's holds a lock of its own as at a fork, with this test's
    // home.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kHome = "KALVORA_TEST_HOME_OF_THE_EXIT";
    if (!qEnvironmentVariableIsSet(kHome))
        qputenv(kHome, qgetenv("HOME"));
    const auto exitDuringAWrite = [] {
        qputenv("HOME", qgetenv(kHome));
        imDB::SUPRT = makeRef<imSupport>();
        if (!imDB::SUPRT->Load())
            std::_Exit(3);
        imDB::SUPRT->WindowLinkWidth = 1234;
        imDB::SUPRT->SaveBesideEvents();
        imDB::SUPRT->WindowLinkWidth = 4321;
        imDB::SUPRT->SaveBesideEvents();
        if (!imDB::SUPRT->WritesWaiting())
            std::_Exit(4);
        std::exit(1);
    };
    EXPECT_EXIT(exitDuringAWrite(), testing::ExitedWithCode(1), "");
    qunsetenv(kHome);
    EXPECT_EQ(loaded()->WindowLinkWidth, 4321);
    EXPECT_FALSE(imSupport::file().Parent().Child("im.support.rsd-wal").Exists()) << "the file was left whole";
}

TEST_F(PersonalSettings, KeepWhoseScriptsRunSealedSoThatAWrittenOrChangedListTrustsNothing)
{
    const auto first = loaded();
    first->scriptTrust.setAnswer("im_Mine", true);
    first->scriptTrust.setAnswer("im_Theirs", false);
    first->scriptTrust.noteImported(support::inHome("courses.kvadb"));
    ASSERT_TRUE(first->SaveSetting("ScriptTrust"));
    first->MakeWaitingWrites();
    const auto stored = [&] {
        return first->SupportDB->SelectValue("SELECT setting FROM settings WHERE keyname = 'ScriptTrust'")
            .StringValue();
    };
    EXPECT_TRUE(stored().startsWith("kv2:"));
    EXPECT_FALSE(stored().contains("im_Mine"));

    auto second = loaded();
    EXPECT_EQ(second->scriptTrust.answerFor("im_Mine"), true);
    EXPECT_EQ(second->scriptTrust.answerFor("im_Theirs"), false);
    EXPECT_EQ(second->scriptTrust.answerFor("im_Other"), std::nullopt);
    const QString mark = first->scriptTrust.copyMark(support::inHome("courses.kvadb"));
    EXPECT_FALSE(mark.isEmpty());
    EXPECT_EQ(second->scriptTrust.copyMark(support::inHome("courses.kvadb")), mark);

    const QString sealed = stored();
    for (const QString& changed :
         {QString(sealed).replace(sealed.size() - 8, 1, sealed[sealed.size() - 8] == 'A' ? "B" : "A"),
          QString(R"({"answers":{"im_Mine":true}})")}) {
        first->SupportDB->ExecuteSQL("UPDATE settings SET setting = ? WHERE keyname = 'ScriptTrust'", {changed});
        EXPECT_EQ(loaded()->scriptTrust.answerFor("im_Mine"), std::nullopt) << changed.toStdString();
    }
}

// Two programs that run at once on one settings file, as a start whose running program did not answer: each keeps
// what the other answered meanwhile, whichever writes the list last, and what it changed itself.
TEST_F(PersonalSettings, KeepTheAnswersOfAnotherProgramOnTheSameFileWhenTheListIsWritten)
{
    const QString course = "im_g1 on mysql://db.example.org:3306/courses/im_";
    const QString file = ScriptTrust::contentsKey(support::inHome("courses.kvadb"), "im_");
    const auto before = loaded();
    before->scriptTrust.setAnswer("im_Kept", true);
    before->scriptTrust.setAnswer("im_Gone", true);
    before->scriptTrust.keepContents(file, {"a1"}, true);
    ASSERT_TRUE(before->SaveSetting("ScriptTrust"));
    before->MakeWaitingWrites();

    const auto running = loaded();
    const auto second = loaded();
    second->scriptTrust.setAnswer(course, true);
    second->scriptTrust.keepContents(file, {"a1", "b2"}, true);
    ASSERT_TRUE(second->SaveSetting("ScriptTrust"));
    second->MakeWaitingWrites();
    // The running one forgets an answer of its own and leaves the rest as it read them.
    running->scriptTrust.setAnswer("im_Gone", std::nullopt);
    running->scriptTrust.setAnswer("im_Mine", false);
    for (const auto& [how, write] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"in passing",
              [&] {
                  ASSERT_TRUE(running->SaveSetting("ScriptTrust"));
                  running->MakeWaitingWrites();
              }},
             {"at its end", [&] { ASSERT_TRUE(running->Save()); }}}) {
        write();
        const auto next = loaded();
        EXPECT_EQ(next->scriptTrust.answerFor(course), true) << how;
        EXPECT_EQ(next->scriptTrust.answerForContents(file, {"a1", "b2"}, nullptr), true) << how;
        EXPECT_EQ(next->scriptTrust.answerFor("im_Kept"), true) << how;
        EXPECT_EQ(next->scriptTrust.answerFor("im_Mine"), false) << how;
        EXPECT_EQ(next->scriptTrust.answerFor("im_Gone"), std::nullopt) << how;
        // The program that wrote last holds in memory what the file holds.
        EXPECT_EQ(running->scriptTrust.answerFor(course), true) << how;
    }
}

// The other program may write the list in the moment between this one's reading of the row and its write: the write
// takes in what the file holds once it has the file's lock, in passing on the settings' thread as at the end.
TEST_F(PersonalSettings, KeepAnAnswerThatAnotherProgramWritesJustBeforeTheListIsWritten)
{
    for (const bool inPassing : {true, false}) {
        const QString theirs = inPassing ? "im_TheirsInPassing" : "im_TheirsAtTheEnd";
        const QString mine = inPassing ? "im_MineInPassing" : "im_MineAtTheEnd";
        const auto running = loaded();
        const auto other = loaded();
        other->scriptTrust.setAnswer(theirs, true);
        const QString written = other->scriptTrust.sealedOver(std::nullopt);
        running->scriptTrust.setAnswer(mine, false);
        // At the write's first statement, with the row already read for it, the other program writes its list.
        std::atomic<int> begun = 0;
        running->SupportDB->BeforeStatement = [&](const QString& sql) {
            if (sql.startsWith("BEGIN") && begun++ == 0)
                other->SupportDB->ExecuteScript("DELETE FROM settings WHERE keyname = 'ScriptTrust';"
                                                "INSERT INTO settings (keyname, setting) VALUES ('ScriptTrust', '" +
                                                written + "')");
        };
        if (inPassing) {
            ASSERT_TRUE(running->SaveSetting("ScriptTrust"));
            running->MakeWaitingWrites();
        } else {
            ASSERT_TRUE(running->Save());
        }
        running->SupportDB->BeforeStatement = nullptr;
        ASSERT_EQ(begun, 1) << inPassing;
        const auto next = loaded();
        EXPECT_EQ(next->scriptTrust.answerFor(theirs), true) << inPassing;
        EXPECT_EQ(next->scriptTrust.answerFor(mine), false) << inPassing;
        // What the file holds is what the program holds, and the next write keeps it.
        EXPECT_EQ(running->scriptTrust.answerFor(theirs), true) << inPassing;
        running->scriptTrust.setAnswer(mine, true);
        ASSERT_TRUE(running->Save());
        EXPECT_EQ(loaded()->scriptTrust.answerFor(theirs), true) << inPassing;
    }
}

// A write of the list that fails leaves the file as it was, and memory takes that as stored: the next write finds
// nobody else's change there and keeps what the user answered since.
TEST_F(PersonalSettings, KeepAnAnswerWhoseWriteFailedForTheNextWrite)
{
    for (const bool inPassing : {true, false}) {
        const QString mine = inPassing ? "im_MineInPassing" : "im_MineAtTheEnd";
        const auto running = loaded();
        running->scriptTrust.setAnswer("im_Kept", true);
        ASSERT_TRUE(running->Save());
        running->scriptTrust.setAnswer(mine, true);
        {
            const FailingStatement failure(*running->SupportDB, FailingStatement::kEvery, "INSERT");
            if (inPassing) {
                ASSERT_TRUE(running->SaveSetting("ScriptTrust"));
                running->MakeWaitingWrites();
            } else {
                EXPECT_FALSE(running->Save());
            }
        }
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Settings not saved"))) << inPassing;
        EXPECT_EQ(loaded()->scriptTrust.answerFor(mine), std::nullopt) << inPassing;

        ASSERT_TRUE(running->Save());
        EXPECT_EQ(running->scriptTrust.answerFor(mine), true) << inPassing;
        const auto next = loaded();
        EXPECT_EQ(next->scriptTrust.answerFor(mine), true) << inPassing;
        EXPECT_EQ(next->scriptTrust.answerFor("im_Kept"), true) << inPassing;
    }
}

TEST_F(PersonalSettings, ReadRowsLenientlyAndRepairAnOldColumnTable)
{
    loaded()->SupportDB->ExecuteScript(
        "INSERT INTO settings VALUES ('doquicksort', 'true'), ('DoConfirmRecordLinking', ''), ('ShowFlat', 'maybe'),"
        " ('WindowLinkWidth', '1000.7'), ('FadeDuration', '5'), ('Unknown', 'x');"
        "DROP TABLE listcolumns; CREATE TABLE listcolumns (Caption text)");

    const auto settings = loaded();
    EXPECT_TRUE(settings->DoQuickSort);
    EXPECT_TRUE(settings->DoConfirmRecordLinking);
    EXPECT_FALSE(settings->ShowFlat);
    EXPECT_EQ(settings->WindowLinkWidth, 1000);
    EXPECT_EQ(settings->FadeDuration, "5");
    EXPECT_EQ(std::exchange(imUI::imFadeTransitionDuration, 0.5), 2.0)
        << "the fade takes the loaded duration, within bounds";
    EXPECT_NO_THROW(settings->SupportDB->SelectSQL("SELECT DB_GUID FROM listcolumns"));
}

TEST_F(PersonalSettings, AreSavedWhollyOrNotAtAll)
{
    const auto settings = loaded();
    settings->DBHost = settings->MailServer = "old";
    ASSERT_TRUE(settings->Save());
    settings->DBHost = settings->MailServer = "new";
    {
        const FailingStatement failure(*settings->SupportDB, 20, "INSERT");
        EXPECT_FALSE(settings->Save());
    }
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("disk I/O error"), HasSubstr("Settings not saved"))));
    EXPECT_EQ(loaded()->DBHost, "old");
    EXPECT_EQ(loaded()->MailServer, "old");
}

TEST_F(PersonalSettings, AreWrittenOnlyWhenTheFileWouldChange)
{
    im::keyFile().Parent().CreateFolder();
    im::keyFile().writeText("Abcdef123456\u00e9ghijklmno\n");
    const QString firstForm = "LZzSOF3Sz5LMjtxQZ03rKvHU+EEbuqy0GNYnL9dFV6rrazMNXw==\n"; // "geheim"
    const auto settings = loaded();
    settings->DBPassword = "geheim";
    settings->scriptTrust.setAnswer("im_Mine", true);
    ASSERT_TRUE(settings->Save());
    // With its write-ahead log, which holds the commits until they are copied into the file.
    const auto written = [] {
        return imSupport::file().readAll() + imSupport::file().Parent().Child("im.support.rsd-wal").readAll();
    };
    const auto savedUnchanged = [&](imSupport& saving) {
        const QByteArray before = written();
        EXPECT_TRUE(saving.Save());
        return written() == before;
    };
    // The password and the trust are sealed anew at every writing.
    EXPECT_TRUE(savedUnchanged(*settings));
    EXPECT_TRUE(savedUnchanged(*loaded()));

    const auto storedText = [&](const QString& key) {
        return settings->SupportDB->SelectValue("SELECT setting FROM settings WHERE keyname = ?", {key}).StringValue();
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool()> saved;
    } changes[] = {
        {"a value", [&] { settings->DBHost = "elsewhere"; }, [] { return loaded()->DBHost == "elsewhere"; }},
        {"whose scripts run", [&] { settings->scriptTrust.setAnswer("im_Mine", false); },
         [] { return loaded()->scriptTrust.answerFor("im_Mine") == false; }},
        {"a row of no setting",
         [&] { settings->SupportDB->ExecuteSQL("INSERT INTO settings VALUES ('Stranger', 'x')"); },
         [&] { return storedText("Stranger").isEmpty(); }},
        {"a password of the first form",
         [&] {
             settings->SupportDB->ExecuteSQL("UPDATE settings SET setting = ? WHERE keyname = 'DBPassword'",
                                             {firstForm});
         },
         [&] { return storedText("DBPassword").startsWith("kv2:") && loaded()->DBPassword == "geheim"; }},
        // It goes to the end, away from its place in the order of the keys.
        {"a row written on its own",
         [&] {
             settings->SaveSetting("DBHost");
             settings->MakeWaitingWrites();
         },
         [&] {
             return settings->SupportDB->SelectValue("SELECT keyname FROM settings ORDER BY rowid LIMIT 1 OFFSET 1")
                        .StringValue() == "DBHost";
         }},
        {"a password", [&] { settings->DBPassword = "anders"; }, [] { return loaded()->DBPassword == "anders"; }},
    };
    for (const auto& [what, change, saved] : changes) {
        change();
        EXPECT_FALSE(savedUnchanged(*settings)) << what;
        EXPECT_TRUE(saved()) << what;
        EXPECT_TRUE(savedUnchanged(*settings)) << what;
    }
}

TEST_F(PersonalSettings, NameAFileThatCannotBeReadAndLeaveItAlone)
{
    ASSERT_TRUE(loaded()->Save());
    const std::function<void()> mishaps[] = {[] { im::keyFile().writeText("another key"); },
                                             [] { imSupport::file().writeAll(QByteArray(5000, 'x')); }};
    for (const auto& mishap : mishaps) {
        mishap();
        const QByteArray before = imSupport::file().readAll();
        imSupport::beginOpening();
        imSupport settings;
        EXPECT_FALSE(settings.Load());
        EXPECT_FALSE(settings.Save());
        EXPECT_FALSE(settings.DeleteConnectionHistory());
        EXPECT_THAT(messages(),
                    ElementsAre(AllOf(StartsWith("Unable to connect to Preferences database"),
                                      HasSubstr(imSupport::file().NativePath().toStdString() + " is damaged"))));
        EXPECT_TRUE(imSupport::file().readAll() == before);
    }
}

TEST_F(PersonalSettings, RememberFiveDistinctConnectionsMostRecentFirst)
{
    const auto settings = loaded();
    const auto logIn = [&](const QString& path, const QString& password = {}) {
        settings->DBDatabaseName = FolderItem(path).Name();
        settings->DBType = "SQLiteDatabase";
        settings->DBFilePath = path;
        settings->DBPassword = password;
        settings->SetPreviousDBConnections();
    };
    const auto recents = [&] {
        QStringList found;
        for (const QString& text : settings->GetPreviousDBConnections()) {
            const auto connection = RecentConnection::parse(text);
            found << connection.filePath + '|' + im::pwDecrypt(connection.wrappedPassword);
        }
        return found;
    };

    logIn("/a,b/c,d");
    logIn("/x", "pw");
    logIn("/X");
    logIn("/a,b/c,d", "p,w");
    EXPECT_THAT(recents(), ElementsAre("/a,b/c,d|p,w", "/X|", "/x|pw", "|", "|"));
    for (const char* path : {"/1", "/2", "/3"})
        logIn(path);
    EXPECT_THAT(recents(), ElementsAre("/3|", "/2|", "/1|", "/a,b/c,d|p,w", "/X|"));

    ASSERT_TRUE(settings->Save());
    EXPECT_TRUE(settings->DeleteConnectionHistory());
    settings->MakeWaitingWrites();
    for (const auto& remaining : {settings, loaded()})
        EXPECT_EQ(remaining->GetPreviousDBConnections().join("") + remaining->DBFilePath, "");
}

// Passwords that an earlier version wrapped with RC4 are read, and written in the present form by the next save.
TEST_F(PersonalSettings, RewrapPasswordsOfTheFirstFormWhenTheyAreNextSaved)
{
    im::keyFile().Parent().CreateFolder();
    im::keyFile().writeText("Abcdef123456\u00e9ghijklmno\n");
    const QString firstForm = "LZzSOF3Sz5LMjtxQZ03rKvHU+EEbuqy0GNYnL9dFV6rrazMNXw==\n"; // "geheim"
    const QString recent = "kurse.kvadb,,,SQLiteDatabase,im_,,/home/anna/kurse.kvadb," + firstForm;
    loaded()->SupportDB->ExecuteSQL("INSERT INTO settings VALUES ('DBPassword', ?), ('MailUserPassword', ?),"
                                    " ('Connection1', ?)",
                                    {firstForm, firstForm, recent});
    const auto settings = loaded();
    EXPECT_EQ(settings->DBPassword, "geheim");
    EXPECT_EQ(settings->MailUserPassword, "geheim");
    ASSERT_TRUE(settings->Save());

    const auto storedText = [&](const QString& key) {
        return settings->SupportDB->SelectValue("SELECT setting FROM settings WHERE keyname = ?", {key}).StringValue();
    };
    for (const char* key : {"DBPassword", "MailUserPassword"}) {
        EXPECT_TRUE(storedText(key).startsWith("kv2:")) << key;
        EXPECT_EQ(im::pwDecrypt(storedText(key)), "geheim") << key;
    }
    const auto connection = RecentConnection::parse(storedText("Connection1"));
    EXPECT_EQ(connection.filePath, "/home/anna/kurse.kvadb");
    EXPECT_TRUE(connection.wrappedPassword.startsWith("kv2:"));
    EXPECT_EQ(im::pwDecrypt(connection.wrappedPassword), "geheim");
    EXPECT_EQ(loaded()->DBPassword, "geheim");
}

// What a click stores in passing is written beside the window's events, the helper program's command too, each write
// after those asked for before it; a save asked for while another waits for its turn is that one, which takes the
// settings as they are when its turn comes.
TEST_F(PersonalSettings, StoredInPassingAreWrittenBesideTheWindowsEventsInTheOrderAsked)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    std::atomic<int> commands = 0;
    std::atomic<int> commandsOnTheWindowsThread = 0;
    hlp::BeforeCommandIsWritten = [&] {
        ++commands;
        commandsOnTheWindowsThread += isMainThread() ? 1 : 0;
    };
    const ScopeExit unhook([] { hlp::BeforeCommandIsWritten = nullptr; });

    settings.FadeDuration = "1";
    const WhileThePersonalSettingsAreCommitted commit([&] {
        settings.WriteBesideEvents([&](SQLiteDatabase& file) {
            Transaction transaction(file);
            file.ExecuteSQL("INSERT INTO list_columnwidths (ListBoxName) VALUES ('Widths')");
            transaction.commit();
        });
        for (const char* duration : {"1.5", "2"}) {
            settings.FadeDuration = duration;
            EXPECT_TRUE(settings.SaveBesideEvents());
        }
    });
    EXPECT_TRUE(settings.SaveBesideEvents());
    ASSERT_TRUE(waitUntil([&] { return commit.commits == 3 && commands == 2; }));
    settings.MakeWaitingWrites();
    ASSERT_TRUE(commit.answeredInTime) << "the window's thread waited for the commit";
    EXPECT_EQ(commit.commits, 3);
    EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
    const QStringList writes = commit.writes();
    const qsizetype widths = writes.indexOf("INSERT INTO list_columnwidths (ListBoxName) VALUES ('Widths')");
    EXPECT_LT(writes.indexOf("COMMIT"), widths) << writes.join('\n').toStdString();
    EXPECT_LT(widths, writes.lastIndexOf("DELETE FROM settings")) << writes.join('\n').toStdString();
    EXPECT_EQ(writes.count("DELETE FROM settings"), 2);
    EXPECT_EQ(commit.stored("FadeDuration"), "2");
    EXPECT_EQ(commands, 2);
    EXPECT_EQ(commandsOnTheWindowsThread, 0) << "the helper's command was written on the window's thread";
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// On a busy disk a commit of the settings that a click asked for takes seconds. Meanwhile the window reads the file as
// it was before and uses its other connections, where it once waited for the commit; what is asked for after it is
// stored once that has ended, also where the program's end makes the writes still waiting.
TEST_F(PersonalSettings, StoredInPassingLeaveTheFileAndTheOtherConnectionsToTheWindowWhileTheyAreCommitted)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    SQLiteDatabase other;
    other.CreateDatabase();
    const auto stored = [&] {
        return settings.SupportDB->SelectValue("SELECT setting FROM settings WHERE keyname = 'FadeDuration'")
            .StringValue();
    };
    std::atomic<bool> readsDone = false;
    std::atomic<bool> readsInTime = false;
    QString readMeanwhile;
    settings.SupportDB->BeforeStatement = [&](const QString& sql) {
        if (sql != "COMMIT" || isMainThread() || readsInTime)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                readMeanwhile = stored();
                other.SelectValue("SELECT 1");
                readsDone = true;
            },
            Qt::QueuedConnection);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!readsDone && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        readsInTime = bool(readsDone);
    };
    const ScopeExit unhook([&] { settings.SupportDB->BeforeStatement = nullptr; });

    settings.FadeDuration = "1.5";
    ASSERT_TRUE(settings.Save());
    settings.FadeDuration = "2";
    EXPECT_TRUE(settings.SaveBesideEvents());
    EXPECT_TRUE(waitUntil([&] { return bool(readsDone); }));
    settings.FadeDuration = "3";
    EXPECT_TRUE(settings.SaveBesideEvents());
    settings.MakeWaitingWrites();
    EXPECT_TRUE(readsInTime) << "the window's thread waited for the commit";
    EXPECT_EQ(readMeanwhile.toStdString(), "1.5");
    EXPECT_EQ(stored().toStdString(), "3");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// A save asked for after the event under way leaves the settings untaken until the window is back at its events, and
// stores them as they are then; the program's end, coming first, takes it in its turn.
TEST_F(PersonalSettings, ASaveAfterTheEventTakesTheSettingsOnceTheEventHasEnded)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    const auto stored = [&] {
        return settings.SupportDB->SelectValue("SELECT setting FROM settings WHERE keyname = 'FadeDuration'")
            .StringValue()
            .toStdString();
    };
    ASSERT_TRUE(settings.Save());
    std::atomic<int> readsOnTheWindowsThread = 0;
    settings.SupportDB->BeforeStatement = [&](const QString&) { readsOnTheWindowsThread += isMainThread() ? 1 : 0; };
    const ScopeExit unhook([&] { settings.SupportDB->BeforeStatement = nullptr; });

    settings.FadeDuration = "2";
    EXPECT_TRUE(settings.SaveBesideEventsAfterThisEvent());
    EXPECT_TRUE(settings.SaveBesideEventsAfterThisEvent());
    EXPECT_EQ(readsOnTheWindowsThread, 0);
    EXPECT_TRUE(settings.WritesWaiting());
    settings.FadeDuration = "3";
    EXPECT_TRUE(waitUntil([&] { return !settings.WritesWaiting(); }));
    EXPECT_EQ(stored(), "3");

    settings.FadeDuration = "4";
    EXPECT_TRUE(settings.SaveBesideEventsAfterThisEvent());
    settings.MakeWaitingWrites();
    EXPECT_FALSE(settings.WritesWaiting());
    EXPECT_EQ(stored(), "4");
    // The event asked for finds nothing left to do.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(), "4");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// The login copies the settings before it begins, to put them back should it fail: the copy has no writes of its own,
// and neither its end nor putting it back ends the store's writes, drops one that waits for its turn or gives the file
// back its rollback journal while the program runs.
TEST_F(PersonalSettings, ACopyPutBackLeavesTheWritesAndTheLogToTheStore)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    {
        const WhileThePersonalSettingsAreCommitted commit([&] {
            const imSupport before = settings;
            settings.WriteBesideEvents([](SQLiteDatabase& file) {
                file.ExecuteSQL("INSERT INTO list_columnwidths (ListBoxName) VALUES ('Kept')");
            });
            settings = before;
        });
        settings.FadeDuration = "2";
        EXPECT_TRUE(settings.SaveBesideEvents());
        commit.awaitWrites();
        EXPECT_TRUE(commit.answeredInTime);
    }
    EXPECT_EQ(settings.SupportDB->SelectValue("PRAGMA journal_mode").StringValue().toStdString(), "wal");
    EXPECT_EQ(settings.SupportDB->SelectValue("SELECT count(*) FROM list_columnwidths WHERE ListBoxName = 'Kept'")
                  .IntegerValue(),
              1);
    EXPECT_EQ(WhileThePersonalSettingsAreCommitted::stored("FadeDuration"), "2");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// A save beside the window's events that fails says so once it has ended, and then the caller, or each caller whose
// save waited for its turn and was that one, says what was not stored, as after Save().
TEST_F(PersonalSettings, StoredInPassingThatFailTellEachCallerOnceTheWriteHasEnded)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    settings.FadeDuration = "2";
    const FailingStatement failure(*settings.SupportDB, FailingStatement::kEvery, "INSERT INTO settings");
    EXPECT_TRUE(settings.SaveBesideEvents([] { im::imMessageBox("first caller"); }));
    EXPECT_TRUE(settings.SaveBesideEvents([] { im::imMessageBox("second caller"); }));
    EXPECT_TRUE(settings.SaveBesideEvents());
    EXPECT_THAT(messages(), testing::IsEmpty()) << "told before the write had ended";
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Settings not saved"), "first caller",
                                        HasSubstr("Settings not saved"), "second caller"));
}

// A write of the file that begins while a test fails or holds its statements may go on past that: what it runs
// afterwards is neither failed nor held, and nothing of what has ended is touched.
TEST_F(PersonalSettings, AWriteThatOutlivesTheFailureOfItsStatementsGoesOnAsUsual)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    const auto outlive = [&](auto& failure, const QString& name) {
        std::atomic<bool> failureEnded = false;
        std::exception_ptr thrown;
        settings.WriteBesideEvents(
            [&](SQLiteDatabase& file) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!failureEnded && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                file.ExecuteSQL("INSERT INTO list_columnwidths (ListBoxName) VALUES (?)", {name});
            },
            {}, [&](const std::exception_ptr& failed) { thrown = failed; });
        failure.reset();
        failureEnded = true;
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        EXPECT_FALSE(thrown) << name.toStdString();
        EXPECT_EQ(
            settings.SupportDB->SelectValue("SELECT count(*) FROM list_columnwidths WHERE ListBoxName = ?", {name})
                .IntegerValue(),
            1)
            << name.toStdString();
    };
    std::optional<FailingStatement> failing(std::in_place, *settings.SupportDB, FailingStatement::kEvery, "INSERT");
    outlive(failing, "failing");
    std::optional<HeldFailingStatement> held(std::in_place, *settings.SupportDB, "INSERT");
    outlive(held, "held");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// Whose scripts run, the forgotten connections and the reset sorts of the linked lists are written beside the
// window's events too, in the order asked, after what was asked before them; a failure is told once its write has
// ended, in its own words.
TEST_F(PersonalSettings, OneSettingAndTheResetsAreWrittenBesideTheWindowsEventsInTheirOrder)
{
    const auto settings = loaded();
    settings->DBFilePath = "/courses.kvadb";
    settings->SetPreviousDBConnections();
    settings->LinkedListSortSettings = R"([{"field":"LastName"}])";
    ASSERT_TRUE(settings->Save());
    QStringList written;
    std::atomic<int> onTheWindowsThread = 0;
    std::mutex noting;
    settings->SupportDB->BeforeStatement = [&](const QString& sql) {
        if (sql.startsWith("SELECT") || sql.startsWith("BEGIN") || sql == "COMMIT")
            return;
        onTheWindowsThread += isMainThread() ? 1 : 0;
        const std::lock_guard lock(noting);
        written << sql.section(' ', 0, 0);
    };
    settings->FadeDuration = "2";
    EXPECT_TRUE(settings->SaveBesideEvents());
    settings->scriptTrust.setAnswer("im_Mine", true);
    EXPECT_TRUE(settings->SaveSetting("ScriptTrust"));
    EXPECT_TRUE(settings->DeleteLinkedListSortSettings());
    EXPECT_TRUE(settings->DeleteConnectionHistory());
    EXPECT_TRUE(settings->LinkedListSortSettings.isEmpty());
    EXPECT_TRUE(settings->DBFilePath.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !settings->WritesWaiting(); }));
    settings->SupportDB->BeforeStatement = nullptr;
    EXPECT_EQ(onTheWindowsThread, 0);
    ASSERT_GT(written.size(), 6);
    EXPECT_EQ(written.mid(0, 2), (QStringList{"DELETE", "INSERT"})) << "the save asked for first";
    EXPECT_THAT(written.mid(written.size() - 4), ElementsAre("DELETE", "INSERT", "UPDATE", "DELETE"));
    const auto reloaded = loaded();
    EXPECT_EQ(reloaded->FadeDuration, "2");
    EXPECT_EQ(reloaded->scriptTrust.answerFor("im_Mine"), true);
    EXPECT_TRUE(reloaded->LinkedListSortSettings.isEmpty());
    EXPECT_EQ(reloaded->GetPreviousDBConnections().join("") + reloaded->DBFilePath, "");
    EXPECT_THAT(messages(), testing::IsEmpty());

    // What the file still holds after a failed write is what the settings hold again, as before the reset.
    settings->DBFilePath = "/other.kvadb";
    settings->SetPreviousDBConnections();
    const QStringList connections = settings->GetPreviousDBConnections();
    settings->LinkedListSortSettings = R"([{"field":"City"}])";
    const FailingStatement failure(*settings->SupportDB, FailingStatement::kEvery, "DELETE FROM settings WHERE",
                                   "UPDATE settings SET");
    EXPECT_TRUE(settings->DeleteLinkedListSortSettings());
    EXPECT_TRUE(settings->DeleteConnectionHistory());
    EXPECT_THAT(messages(), testing::IsEmpty()) << "told before the write had ended";
    ASSERT_TRUE(waitUntil([&] { return !settings->WritesWaiting(); }));
    EXPECT_THAT(messages(),
                ElementsAre(StartsWith("The sort settings cannot be reset"), StartsWith("Couldn't delete connection")));
    EXPECT_EQ(settings->LinkedListSortSettings, R"([{"field":"City"}])");
    EXPECT_EQ(settings->DBFilePath, "/other.kvadb");
    EXPECT_EQ(settings->GetPreviousDBConnections(), connections);
}

// A reset asked for again while a first one waits for the file: where the first is refused and the second then
// stored, memory stays as the file has become, empty, and does not bring back what the first failure put back; where
// both are refused, memory holds again what the file still holds.
TEST_F(PersonalSettings, AResetAskedForAgainEndsAsTheFileDoes)
{
    const auto settings = loaded();
    const auto stored = [&] {
        settings->DBFilePath = "/courses.kvadb";
        settings->SetPreviousDBConnections();
        settings->LinkedListSortSettings = R"([{"field":"LastName"}])";
        ASSERT_TRUE(settings->Save());
    };
    const auto held = [&] {
        return settings->LinkedListSortSettings + "|" + settings->DBFilePath + "|" +
               settings->GetPreviousDBConnections().join("");
    };
    const struct {
        const char* statement;
        std::function<bool()> reset;
    } resets[] = {
        {"UPDATE settings SET", [&] { return settings->DeleteLinkedListSortSettings(); }},
        {"DELETE FROM settings WHERE", [&] { return settings->DeleteConnectionHistory(); }},
    };
    for (const auto& [statement, reset] : resets) {
        for (const bool secondRefused : {false, true}) {
            SCOPED_TRACE(std::string(statement) + (secondRefused ? ", both refused" : ", the second stored"));
            stored();
            const QString before = held();
            {
                const FailingStatement failure(*settings->SupportDB, secondRefused ? FailingStatement::kEvery : 1,
                                               statement);
                EXPECT_TRUE(reset());
                EXPECT_TRUE(reset());
                ASSERT_TRUE(waitUntil([&] { return !settings->WritesWaiting(); }));
            }
            EXPECT_EQ(messages().size(), secondRefused ? 2u : 1u);
            const auto reloaded = loaded();
            const QString inFile = reloaded->LinkedListSortSettings + "|" + reloaded->DBFilePath + "|" +
                                   reloaded->GetPreviousDBConnections().join("");
            EXPECT_EQ(held(), inFile);
            EXPECT_EQ(inFile == before, secondRefused);
        }
    }
}

// A program that ended without its end, as by a kill, leaves the file with its write-ahead log, where its last
// settings are; where the log's index can no longer be made beside the file, as in a folder that has become
// read-only, the settings are read from a copy of both, and what is saved then fails as in a file that cannot be
// written, where the program did not start at all.
TEST_F(PersonalSettings, LeftWithTheirLogWhereTheyCannotBeWrittenAreReadFromACopyThatStoresNothing)
{
    const FolderItem place = imSupport::file();
    const FolderItem log = place.Parent().Child("im.support.rsd-wal");
    const FolderItem index = place.Parent().Child("im.support.rsd-shm");
    const FolderItem kept = FolderItem::TemporaryFile();
    const FolderItem keptLog = FolderItem::TemporaryFile();
    const ScopeExit removed([&] {
        index.Remove();
        kept.Remove();
        keptLog.Remove();
    });
    {
        const auto settings = loaded();
        settings->FadeDuration = "1.75";
        ASSERT_TRUE(settings->Save());
        ASSERT_TRUE(log.Exists());
        place.CopyTo(kept);
        log.CopyTo(keptLog);
    }
    kept.CopyTo(place);
    keptLog.CopyTo(log);
    index.Remove();
    index.CreateFolder();
    // The copy that an earlier program killed meanwhile left goes, the one that another program still reads stays.
    const FolderItem temporary = SpecialFolder::Temporary();
    const FolderItem left = temporary.Child("settings-left");
    const FolderItem read = temporary.Child("settings-read");
    left.Child("copied").CreateFolder();
    read.Child("copied").CreateFolder();
    const int reading = ::open(QFile::encodeName(read.NativePath()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(reading, 0);
    ASSERT_EQ(::flock(reading, LOCK_EX | LOCK_NB), 0);
    const ScopeExit readEnds([&] {
        ::close(reading);
        read.RemoveFolderAndContents();
    });
    const auto copies = [&] {
        QStringList names;
        for (const FolderItem& item : temporary.Children())
            if (item.Name().contains("settings-"))
                names << item.Name();
        return names;
    };
    {
        const auto settings = loaded();
        ASSERT_TRUE(settings->SupportDB);
        EXPECT_FALSE(left.Exists());
        EXPECT_TRUE(read.Child("copied").Exists());
        EXPECT_EQ(copies().size(), 2);
        EXPECT_EQ(settings->FadeDuration.toStdString(), "1.75");
        settings->FadeDuration = "2";
        EXPECT_FALSE(settings->Save());
        EXPECT_TRUE(settings->SaveBesideEvents());
        EXPECT_TRUE(waitUntil([&] { return !settings->WritesWaiting(); }));
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Settings not saved"), HasSubstr("Settings not saved")));
        EXPECT_EQ(settings->SupportDB->SelectValue("SELECT setting FROM settings WHERE keyname = 'FadeDuration'")
                      .StringValue()
                      .toStdString(),
                  "1.75");
    }
    EXPECT_EQ(copies(), QStringList{"settings-read"});
}

// The write-ahead log lives only while the program runs: at its end the file holds every setting by itself, as a copy
// of it then does, and it opens again where its folder has become read-only, which a file with a log would not.
TEST_F(PersonalSettings, AtTheProgramsEndAreAllInTheFileWithoutItsLog)
{
    const auto settings = loaded();
    ASSERT_EQ(settings->SupportDB->SelectValue("PRAGMA journal_mode").StringValue().toStdString(), "wal");
    settings->FadeDuration = "2.5";
    EXPECT_TRUE(settings->SaveBesideEvents());
    settings->EndWrites();
    EXPECT_EQ(settings->SupportDB->SelectValue("PRAGMA journal_mode").StringValue().toStdString(), "delete");
    EXPECT_FALSE(imSupport::file().Parent().Child("im.support.rsd-wal").Exists());
    EXPECT_EQ(loaded()->FadeDuration.toStdString(), "2.5");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// Each end gives the file back its rollback journal, so each start switches it to its log again, three syncs of the
// disk: where the file is opened beside the toolkit's start, so is the switch, before the window's thread takes the
// connection, and the settings read then are those that the last run stored.
TEST_F(PersonalSettings, OpenedBesideTheStartHaveTheirLogBeforeTheWindowTakesThem)
{
    {
        const auto settings = loaded();
        settings->FadeDuration = "2.5";
        ASSERT_TRUE(settings->Save());
        settings->EndWrites();
    }
    SQLiteDatabase other;
    other.DatabaseFile = imSupport::file();
    other.EncryptionKey = im::CryptoKey();
    other.Connect();
    // A connection learns the file's mode as it reads the file.
    const auto journalMode = [&] {
        other.SelectValue("SELECT count(*) FROM sqlite_master");
        return other.SelectValue("PRAGMA journal_mode").StringValue().toStdString();
    };
    ASSERT_EQ(journalMode(), "delete");

    imSupport::beginOpening();
    EXPECT_TRUE(waitUntil([&] { return journalMode() == "wal"; })) << "the window's thread was left to switch it";
    other.Close();
    const auto settings = loaded();
    EXPECT_EQ(settings->FadeDuration.toStdString(), "2.5");
    EXPECT_EQ(settings->SupportDB->SelectValue("PRAGMA journal_mode").StringValue().toStdString(), "wal");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// A click during another work beside the window's events, as the column window's commit, would have its save wait for
// that work on the window's thread: it follows the work, beside the events as well.
TEST_F(PersonalSettings, StoredInPassingDuringAnotherWorkBesideTheEventsFollowIt)
{
    imDB::SUPRT = loaded();
    const ScopeExit forget([] { imDB::SUPRT = nullptr; });
    imSupport& settings = *imDB::SUPRT;
    std::atomic<int> commitsOnTheWindowsThread = 0;
    settings.SupportDB->BeforeStatement = [&](const QString& sql) {
        commitsOnTheWindowsThread += sql == "COMMIT" && isMainThread() ? 1 : 0;
    };
    const ScopeExit unhook([&] { settings.SupportDB->BeforeStatement = nullptr; });

    std::atomic<bool> clicked = false;
    runBesideEvents([&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                settings.FadeDuration = "2";
                EXPECT_TRUE(settings.SaveBesideEvents());
                clicked = true;
            },
            Qt::QueuedConnection);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!clicked && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    EXPECT_TRUE(clicked) << "the window's thread waited for the work";
    EXPECT_TRUE(waitUntil([] { return WhileThePersonalSettingsAreCommitted::stored("FadeDuration") == "2"; }));
    EXPECT_EQ(commitsOnTheWindowsThread, 0);
    EXPECT_THAT(messages(), testing::IsEmpty());
}

TEST_F(DatabaseSettings, ComeBackWithTheModuleSwitchesAndSpareOtherKeys)
{
    execute("INSERT INTO im_globalsettings (keyname, setting) VALUES ('NamedListsDefaultsV1', 'kept')");
    imDB::imGlobalPrefs->MailSenderName = "O'Neil";
    imDB::imGlobalPrefs->MailUserPassword = "geheim";
    App().vMODUL_ITEM = true;
    App().vMODUL_INFO = false;
    ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
    EXPECT_NE(stored("MailUserPassword"), "geheim");
    EXPECT_EQ(stored("NamedListsDefaultsV1"), "kept");

    std::swap(App().vMODUL_ITEM, App().vMODUL_INFO);
    imGlobalPreferences loaded;
    ASSERT_TRUE(loaded.LoadFromDB());
    EXPECT_EQ(loaded.DB_GUID, imDB::imGlobalPrefs->DB_GUID);
    EXPECT_EQ(loaded.MailSenderName, "O'Neil");
    EXPECT_EQ(loaded.MailUserPassword, "geheim");
    EXPECT_TRUE(App().vMODUL_ITEM);
    EXPECT_FALSE(App().vMODUL_INFO);
}

TEST_F(DatabaseSettings, AreNotReplacedAfterAFailedLoadOrByHalfASave)
{
    const QStringList before = allStored();
    imGlobalPreferences unread;
    {
        const FailingStatement failure(imDB::connection(), 1);
        EXPECT_FALSE(unread.LoadFromDB());
    }
    EXPECT_FALSE(unread.SaveToDB());

    App().vMODUL_EVENT = !App().vMODUL_EVENT;
    const FailingStatement failure(imDB::connection(), 12, "UPDATE");
    EXPECT_FALSE(imDB::imGlobalPrefs->SaveToDB());
    EXPECT_EQ(allStored(), before);
}

TEST_F(DatabaseSettings, LogTheStatementThatFailedAndTheKeyOfTheDatabaseItself)
{
    const QString update = "UPDATE im_globalsettings SET setting = ? WHERE lower(keyname) = lower(?)";
    const QString rowsSource = "[imGlobalPreferences.SaveOrCreateSettingRows] ";
    const QString saveSource = "[imGlobalPreferences.SaveToDB] ";
    const qsizetype rowsBefore = logged(rowsSource).size();
    const qsizetype savesBefore = logged(saveSource).size();
    // The first key written is the data box's height; the twelfth, a guide of the main window's.
    for (const int failing : {1, 12}) {
        const FailingStatement failure(imDB::connection(), failing, "UPDATE");
        EXPECT_FALSE(imDB::imGlobalPrefs->SaveToDB());
    }
    const QString failedUpdate = rowsSource + "imDatabase.ErrorMessage: disk I/O error, SQL : " + update;
    EXPECT_THAT(logged(rowsSource).mid(rowsBefore), ElementsAre(failedUpdate, failedUpdate));
    EXPECT_THAT(logged(saveSource).mid(savesBefore),
                ElementsAre(saveSource + "global setting not saved: DataBoxMinHeight"));

    const FailingStatement failure(imDB::connection(), 1, "COMMIT");
    EXPECT_FALSE(imDB::imGlobalPrefs->SaveToDB());
    EXPECT_EQ(logged(rowsSource).last(), rowsSource + "disk I/O error");
}

TEST_F(DatabaseSettings, KeepAColleaguesMailPasswordThatThisKeyCannotUnwrap)
{
    imDB::imGlobalPrefs->MailUserPassword = "theirs";
    ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
    const QString theirs = stored("MailUserPassword");
    im::keyFile().writeText("another key");

    imGlobalPreferences mine;
    ASSERT_TRUE(mine.LoadFromDB() && mine.SaveToDB());
    EXPECT_EQ(mine.MailUserPassword, "");
    EXPECT_TRUE(mine.mailPasswordProblem().contains("another key"));
    EXPECT_EQ(stored("MailUserPassword"), theirs);

    mine.MailUserPassword = "mine";
    ASSERT_TRUE(mine.SaveToDB());
    EXPECT_EQ(im::pwDecrypt(stored("MailUserPassword")), "mine");
}

TEST_F(DatabaseSettings, CopyListLayoutsBothWaysWhollyOrNotAtAll)
{
    imGlobalPreferences& preferences = *imDB::imGlobalPrefs;
    SQLiteDatabase& personal = *imDB::SUPRT->SupportDB;
    preferences.DB_GUID = "it's";
    personal.ExecuteScript("INSERT INTO listcolumns (DB_GUID, Caption, ColIndex) VALUES ('it''s', 'Name', 0),"
                           " ('it''s', 'City', 1), ('other', 'Foreign', 0);"
                           "INSERT INTO list_columnwidths (DB_GUID, ColumnWidths) VALUES ('it''s', '80,*')");
    const auto defaults = [] { return rows("SELECT Caption FROM im_listcolumns WHERE DB_GUID = 'it''s' ORDER BY id"); };
    const auto personalCaptions = [&] {
        return personal.SelectValue("SELECT group_concat(Caption) FROM listcolumns").StringValue();
    };
    {
        const FailingStatement failure(imDB::connection(), 3, "INSERT");
        preferences.DefaultColumnList_Save();
        EXPECT_THAT(
            messages(),
            ElementsAre(HasSubstr(
                "[imGlobalPreferences.DefaultColumnWidths_SaveRows] ERROR Inserting to table list_columnwidths : ")));
        EXPECT_THAT(defaults(), ElementsAre());
    }
    {
        const FailingStatement failure(imDB::connection(), 1, "COMMIT");
        preferences.DefaultColumnList_Save();
        EXPECT_THAT(messages(), ElementsAre("[imGlobalPreferences.DefaultColumnList_SaveRows] disk I/O error"));
        EXPECT_THAT(defaults(), ElementsAre());
    }
    preferences.DefaultColumnList_Save();
    EXPECT_THAT(defaults(), ElementsAre("Name", "City"));

    personal.ExecuteScript(
        "UPDATE listcolumns SET Caption = 'Own' WHERE DB_GUID <> 'other'; DELETE FROM list_columnwidths");
    EXPECT_TRUE(imDB::SUPRT->HasColumnList());
    EXPECT_FALSE(imDB::SUPRT->HasColumnWidths());
    {
        const FailingStatement failure(personal, 2, "INSERT");
        int written = 0;
        preferences.DefaultColumnList_Load([&] { ++written; });
        imDB::SUPRT->MakeWaitingWrites();
        EXPECT_EQ(written, 1) << "the lists read the file again after a failure too";
        EXPECT_EQ(messages().size(), 1);
        EXPECT_EQ(personalCaptions(), "Own,Own,Foreign");
    }
    // The file is written on the settings' own thread while the window goes on with its events, and the window reads
    // back what was written once it has been. The main lists show the columns meanwhile, as the file will hold them.
    imDB::imTempTables = makeRef<SQLiteDatabase>();
    const ScopeExit noMemory([] { imDB::imTempTables = nullptr; });
    imDB::imTempTables->Connect();
    ASSERT_TRUE(imDB::imCreateTemporaryListcolumnsTables());
    const auto shownCaptions = [] {
        return imDB::imTempTables->SelectValue("SELECT group_concat(Caption) FROM listcolumns").StringValue();
    };
    QString readBack;
    {
        const WhileThePersonalSettingsAreCommitted commit([] {});
        preferences.DefaultColumnList_Load([&] { readBack = personalCaptions(); });
        preferences.DefaultColumnWidths_Load();
        EXPECT_TRUE(readBack.isEmpty());
        EXPECT_EQ(shownCaptions(), "Name,City") << "the main lists showed other columns until the file held them";
        ASSERT_TRUE(waitUntil([&] { return commit.commits == 2; }));
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        EXPECT_TRUE(commit.answeredInTime) << "the window's thread waited for the commit";
        EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
    }
    EXPECT_EQ(readBack, "Foreign,Name,City");
    EXPECT_EQ(personalCaptions(), "Foreign,Name,City");
    EXPECT_TRUE(imDB::SUPRT->HasColumnWidths());
    EXPECT_THAT(messages(), testing::IsEmpty());
}
