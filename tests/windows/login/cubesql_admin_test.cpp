/*
 * Works the login window as the administrator of a CubeSQL server would: lists, makes, renames,
 * encrypts, decrypts, deletes and uploads databases. A double plays the server on the local
 * machine and keeps its databases as files in a folder, so a test can compare the window with
 * those files and with the statements sent. showDatabases() fills in a login and opens the list;
 * the buttons then act on the selected row. Prompts, file choices and confirmations are answered
 * by replies that must be queued, in the order in which they are needed, before the click that
 * calls for them.
 */
#include "core/app/main_windows.h"
#include "core/log/log.h"
#include "platform/sql/cubesql/cubesql_server.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/base/paths.h"
#include "support/cubesql/cubesql_double.h"
#include "support/program_fixture.h"
#include "support/server_login.h"
#include "windows/login/admin/cubesql_admin.h"
#include "windows/login/database_list.h"
#include "windows/login/login_window.h"

#include <QFile>

#include <gmock/gmock.h>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Tab = WindowLoginClass::Tab;

namespace {

// The login window of a started program, showing the databases of the server double.
class CubeSQLAdministration : public ProgramRunner {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        server = std::make_unique<CubeSQLDouble>(support::inHome("server"));
        server->addUser("root", "r", true);
        server->addUser("clerk", "c");
        makeServerDatabase("courses");
        // Every connection that the program makes, to see how it was made.
        previousMaker = sql::setCubeSQLMaker([this] {
            made.push_back(makeRef<CubeSQLServer>());
            return made.back();
        });
        WindowLoginClass::openForAnotherDatabase();
        settle();
    }

    void TearDown() override
    {
        // The program ends first, while its server still answers and the maker is still in place.
        // The maker refers to this fixture, so it has to be replaced before the fixture goes.
        ProgramRunner::TearDown();
        sql::setCubeSQLMaker(previousMaker);
        server.reset();
    }

    void makeServerDatabase(const QString& name)
    {
        SQLiteDatabase made;
        made.DatabaseFile = FolderItem(server->folder() + "/" + name + ".sqlite");
        made.CreateDatabase();
        made.ExecuteSQL("CREATE TABLE notes (text TEXT)");
    }

    // A local database of one table with these rows, and an index on them where asked.
    static void makeLocalDatabase(const QString& path, const QStringList& rows, bool indexed = false)
    {
        SQLiteDatabase local;
        local.DatabaseFile = FolderItem(path);
        local.CreateDatabase();
        local.ExecuteSQL("CREATE TABLE notes (text TEXT)");
        // The index is made before the rows, so each insert fills both the table and the index.
        if (indexed)
            local.ExecuteSQL("CREATE INDEX byText ON notes (text)");
        for (const QString& row : rows)
            local.ExecuteSQL("INSERT INTO notes VALUES (?)", {row});
    }

    void showDatabases(const QString& user, const QString& password, int port = 0)
    {
        // A port of 0 stands for that of the running server. A test that has destroyed the server
        // must pass the port it noted before, since server is then null and must not be asked.
        support::fillInServerLogin(
            {"CubeSQLServer", "127.0.0.1", port ? port : server->port(), "courses", user, password, {}});
        Main::WindowLogin->showTab(Tab::Existing);
    }

    static QStringList listed()
    {
        QStringList rows;
        const auto& list = *Main::WindowLogin->imListboxExistingDB;
        for (int row = 0; row < list.RowCount(); ++row)
            rows << list.CellTextAt(row, 0);
        return rows;
    }

    static QString selected()
    {
        const auto database = Main::WindowLogin->imListboxExistingDB->selectedDatabase();
        return database ? database->DBDatabaseName : QString();
    }

    static void select(const QString& name)
    {
        Main::WindowLogin->imListboxExistingDB->imSearchList(
            [&](const DBA_RowTag& row) { return row.DBDatabaseName == name; });
        settle();
    }

    static bool enabled(const QString& button) { return find<DesktopButton>(button)->Enabled(); }
    static std::string description() { return find<DesktopTextArea>("imTADescription")->Text().toStdString(); }

    bool onServer(const QString& name) const { return QFile::exists(server->folder() + "/" + name + ".sqlite"); }

    QStringList sentMatching(const QString& start) const
    {
        // The text is used as a regular expression tied to the start of the statement, in upper or
        // lower case: RENAME finds RENAME DATABASE 'a' TO 'b', but no statement that has the word
        // further on.
        return server->statements().filter(QRegularExpression("^" + start, QRegularExpression::CaseInsensitiveOption));
    }

    // Answers the next prompt with that text, as typed.
    void answerPrompt(const QString& text)
    {
        answerWindow([text] {
            type("TextField1", text);
            click("PushButtonOK");
        });
    }

    std::unique_ptr<CubeSQLDouble> server;
    std::vector<Ref<CubeSQLServer>> made;
    sql::CubeSQLMaker previousMaker;
};

} // namespace

TEST_F(CubeSQLAdministration, ListsTheServersDatabasesWithTheirStateAndWhatTheLoginMayDo)
{
    makeServerDatabase("archive");
    showDatabases("root", "r");
    EXPECT_THAT(listed(), ElementsAre("archive", "courses"));
    EXPECT_EQ(selected(), "courses");
    EXPECT_THAT(description(), AllOf(HasSubstr("Stopped        : 0"), HasSubstr("Encrypted      : 0"),
                                     HasSubstr("Lockowner ID   : 0")));
    for (const char* button :
         {"PushButtonNew", "PushButtonRename", "PushButtonDelete", "PushButtonImport", "PushButtonEncrypt"})
        EXPECT_TRUE(enabled(button)) << button;
    EXPECT_FALSE(enabled("PushButtonDecrypt"));
    // The listing logs in as a session does, encrypted.
    ASSERT_FALSE(made.empty());
    for (const auto& connection : made)
        EXPECT_EQ(connection->Encryption, 256);
    EXPECT_THAT(messages(), IsEmpty());

    // Another login in the same window keeps none of the administrator's rights, nor a progress bar from before.
    Main::WindowLogin->UDProgressBar->SetVisible(true);
    showDatabases("clerk", "c");
    EXPECT_FALSE(Main::WindowLogin->UDProgressBar->Visible());
    EXPECT_THAT(listed(), ElementsAre("archive", "courses"));
    for (const char* button : {"PushButtonNew", "PushButtonRename", "PushButtonDelete", "PushButtonImport",
                               "PushButtonEncrypt", "PushButtonDecrypt"})
        EXPECT_FALSE(enabled(button)) << button;
}

TEST_F(CubeSQLAdministration, AServerThatCannotBeReachedIsSaidSoInTheList)
{
    // The port is read while the server still exists; afterwards the login goes to a port that the
    // double has left.
    const int port = server->port();
    server.reset();
    showDatabases("root", "r", port);
    // The failure is told in the list itself, as a blank row and a line of text, and not in a
    // message box: messages() is empty at the end.
    EXPECT_THAT(listed(), ElementsAre(" ", "Cannot list databases: Verify connection details!"));
    EXPECT_THAT(description(), HasSubstr("You must be able to connect"));
    EXPECT_EQ(find<DesktopTextArea>("imTADescription")->TextColor(), QColor(0xFF0000));
    // A click on these rows must not be taken for the choice of a database, so the description
    // keeps its text.
    click(Main::WindowLogin->imListboxExistingDB, QPoint(20, 25));
    EXPECT_THAT(description(), HasSubstr("You must be able to connect"));
    for (const char* button : {"PushButtonNew", "PushButtonEncrypt", "PushButtonDecrypt", "PushButtonRename"})
        EXPECT_FALSE(enabled(button)) << button;
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(CubeSQLAdministration, MakesRenamesEncryptsDecryptsAndDeletesDatabasesOnTheServer)
{
    showDatabases("root", "r");
    answerPrompt(" term2 ");
    click("PushButtonNew");
    EXPECT_TRUE(onServer("term2"));
    EXPECT_EQ(selected(), "term2");

    // The dialog takes only what may stand in a name: nothing that could reach another folder.
    answerPrompt("../term3");
    click("PushButtonRename");
    EXPECT_THAT(sentMatching("RENAME"), ElementsAre("RENAME DATABASE 'term2' TO 'term3'"));
    EXPECT_TRUE(onServer("term3"));
    EXPECT_EQ(selected(), "term3");

    // A new key is typed twice alike, or nothing is encrypted.
    answerPrompt("Secret7");
    // Encrypting asks for the key and then for its repetition, so two answers are queued. An empty
    // keyOf() means that the database is not encrypted.
    answerPrompt("Secret8");
    click("PushButtonEncrypt");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The two encryption keys differ")));
    EXPECT_EQ(server->keyOf("term3"), "");
    answerPrompt("Secret7");
    answerPrompt("Secret7");
    click("PushButtonEncrypt");
    EXPECT_EQ(server->keyOf("term3"), "Secret7");
    EXPECT_EQ(selected(), "term3");
    EXPECT_THAT(description(), HasSubstr("Encrypted      : 1"));
    EXPECT_TRUE(enabled("PushButtonDecrypt"));
    EXPECT_FALSE(enabled("PushButtonEncrypt"));

    click("PushButtonDecrypt");
    EXPECT_EQ(server->keyOf("term3"), "");
    EXPECT_THAT(description(), HasSubstr("Encrypted      : 0"));

    answer("Cancel");
    click("PushButtonDelete");
    EXPECT_TRUE(onServer("term3"));
    answer("Delete");
    click("PushButtonDelete");
    EXPECT_FALSE(onServer("term3"));
    EXPECT_THAT(listed(), ElementsAre("courses"));
    EXPECT_EQ(selected(), "courses");
    // messages() was last read after the two differing keys, so this also shows that encrypting
    // and decrypting went through without a message.
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to delete this database?"),
                                        HasSubstr("Do you want to delete this database?")));
}

// A quote within an SQL literal is doubled, so o'neil has to be sent as 'o''neil'. Sent with a
// single quote, the literal would end after the o and the rest would break the command.
TEST_F(CubeSQLAdministration, ANameWithAQuoteReachesTheServerAsOneLiteral)
{
    makeServerDatabase("o'neil");
    showDatabases("root", "r");
    select("o'neil");
    answerPrompt("oneil");
    click("PushButtonRename");
    EXPECT_THAT(sentMatching("RENAME"), ElementsAre("RENAME DATABASE 'o''neil' TO 'oneil'"));
    EXPECT_TRUE(onServer("oneil"));
    EXPECT_FALSE(onServer("o'neil"));
}

TEST_F(CubeSQLAdministration, ACommandTheServerRefusesIsReportedWithItsMessageAndChangesNothing)
{
    showDatabases("root", "r");
    // The double refuses the statements that match this pattern. Listing the databases still
    // works, so the window can show after each refusal that nothing has changed.
    server->refusePattern = "^(CREATE|RENAME|DROP|ENCRYPT|DECRYPT) DATABASE";
    struct Case {
        const char* button;
        const char* answer; // the prompt's text, or the button of the confirmation
        const char* shown;
    };
    for (const Case& c : {Case{"PushButtonNew", "term2", "ERROR Cannot create database!"},
                          Case{"PushButtonRename", "term2", "ERROR Cannot rename database!"},
                          Case{"PushButtonDelete", "Delete", "ERROR Cannot delete database!"},
                          Case{"PushButtonEncrypt", "Secret7", "ERROR Cannot encrypt database!"}}) {
        if (QString(c.button) == "PushButtonDelete")
            answer(c.answer);
        else
            answerPrompt(c.answer);
        // The key is asked for twice; with one answer the command would not get as far as the
        // server.
        if (QString(c.button) == "PushButtonEncrypt")
            answerPrompt(c.answer);
        click(c.button);
        // Not ElementsAre, because deleting also leaves its question among the messages.
        EXPECT_THAT(messages(), Contains(AllOf(HasSubstr(c.shown), HasSubstr("The server refuses the command."))))
            << c.button;
        EXPECT_THAT(listed(), ElementsAre("courses")) << c.button;
        EXPECT_EQ(selected(), "courses") << c.button;
    }
    EXPECT_TRUE(onServer("courses"));
    EXPECT_FALSE(onServer("term2"));
    EXPECT_EQ(server->keyOf("courses"), "");
    // The log names each refused command, but says nothing of an encryption but that it failed.
    imLog::Flush();
    const QString log = imLog::Files().back().readText();
    EXPECT_TRUE(log.contains("[imDBA_CubeSQL.imDatabaseRename] ERROR : The server refuses the command., SQL : RENAME "
                             "DATABASE"));
    // The entry for the rename quotes the SQL that was refused. The one for the encryption leaves
    // it out, and the two checks below make sure that neither the command nor the key got into the
    // log.
    EXPECT_TRUE(log.contains("[imDBA_CubeSQL.imDatabaseEncrypt] Encryption command failed."));
    EXPECT_FALSE(log.contains("Secret7"));
    EXPECT_FALSE(log.contains("ENCRYPT DATABASE"));
}

TEST_F(CubeSQLAdministration, UploadsALocalDatabaseInChunksAndSelectsIt)
{
    const QString path = support::inHome("Term Plan.kvadb");
    // A little more than two chunks.
    makeLocalDatabase(path, {QString(220'000, u'x')});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Guards the premise of the test: a smaller file would go up in fewer chunks, and the joints
    // between them would hardly be tried.
    ASSERT_GT(bytes.size(), 2 * imDBA_CubeSQL::kChunkSize);

    showDatabases("root", "r");
    answerFile(path);
    QString prefilled;
    answerWindow([&] {
        prefilled = find<DesktopTextField>("TextField1")->Text();
        type("TextField1", " plan ");
        click("PushButtonOK");
    });
    click("PushButtonImport");
    EXPECT_EQ(prefilled, "Term Plan");
    EXPECT_THAT(messages(), ElementsAre("Upload completed."));
    // One command goes out however many chunks follow it. The stored file is compared byte for
    // byte, so a chunk lost, doubled or out of order would show.
    EXPECT_THAT(sentMatching("UPLOAD"), ElementsAre("UPLOAD DATABASE 'plan'"));
    QFile stored(server->folder() + "/plan.sqlite");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);
    EXPECT_EQ(selected(), "plan");
    const auto& bar = *Main::WindowLogin->UDProgressBar;
    EXPECT_EQ(bar.Value(), bytes.size());
    EXPECT_EQ(bar.MaximumValue(), bytes.size());
    EXPECT_FALSE(bar.Visible());
}

TEST_F(CubeSQLAdministration, AnUploadThatFailsLeavesNothingOnTheServer)
{
    // With 300'000 characters this is larger than the file of more than two chunks above, which
    // has 220'000. A failure after the first chunk therefore falls in the middle of the upload.
    const QString database = support::inHome("plan.kvadb");
    makeLocalDatabase(database, {QString(300'000, u'x')});
    const QString text = support::inHome("notes.kvadb");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'n'));
    }
    const QString cut = support::inHome("cut.kvadb");
    QFile::copy(database, cut);
    // This leaves 12388 bytes: three pages of 4096 and a piece of 100. The header at the start is
    // still that of a database, so the beginning of the file does not give the cut away.
    QFile::resize(cut, 3 * 4096 + 100);
    // Whole in length and opened without complaint, but with a page of its index scrambled.
    const QString damaged = support::inHome("damaged.kvadb");
    QStringList rows;
    // With over 200 characters to a row, 300 rows make more than 60'000 in the table and as many
    // again in the index, well above the ten pages that are required below.
    for (int row = 0; row < 300; ++row)
        rows << QString("row %1 ").arg(row) + QString(200, u'x');
    makeLocalDatabase(damaged, rows, true);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        ASSERT_GT(bytes.size(), 10 * 4096);
        // Changes the bytes from 16584 to 20383, which lie within the fifth page of 4096, and
        // leaves the first page and the length alone. No byte keeps its value: an x is 120, and
        // 120 * 7 + 13 = 853 becomes 85 in one byte. To stay the same, six times the byte plus 13
        // would have to be a multiple of 256, but that sum is odd.
        for (int at = 4 * 4096 + 200; at < 5 * 4096 - 96; ++at)
            bytes[at] = char(uchar(bytes[at]) * 7 + 13);
        file.seek(0);
        file.write(bytes);
    }

    // One way for an upload to fail: prepare sets the fault on the double, and shown is part of
    // the one message expected. Where sent is false no name is queued for the prompt either, since
    // the file is turned down before that.
    struct Case {
        const char* what;
        QString file;
        std::function<void(CubeSQLDouble&)> prepare;
        const char* shown;
        bool sent; // whether the upload command went out
    };
    const Case cases[] = {
        {"a file that is no database", text, [](CubeSQLDouble&) {}, "does not appear to be a SQLite Database file",
         false},
        {"a database that was cut short", cut, [](CubeSQLDouble&) {}, "does not appear to be a SQLite Database file",
         false},
        {"a database damaged inside", damaged, [](CubeSQLDouble&) {}, "does not appear to be a SQLite Database file",
         false},
        {"a refused upload", database, [](CubeSQLDouble& s) { s.refusePattern = "^UPLOAD"; },
         "ERROR Cannot upload database!", true},
        {"a refused chunk", database, [](CubeSQLDouble& s) { s.refuseUploadAfter = 1; }, "SendChunk error: ", true},
        {"a server that hangs up", database, [](CubeSQLDouble& s) { s.cutUploadAfter = 1; }, "SendChunk error: ", true},
        {"an upload that the server cannot complete", database, [](CubeSQLDouble& s) { s.refuseUploadEnd = true; },
         "Upload completion failed: The server cannot complete the upload. (19)", true},
    };
    showDatabases("root", "r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same server goes through the cases one after the other, so the faults of the case
        // before are cleared first; -1 switches the two counters off.
        server->refusePattern.clear();
        server->refuseUploadAfter = server->cutUploadAfter = -1;
        server->refuseUploadEnd = false;
        c.prepare(*server);
        const QByteArray before = [&] {
            QFile local(c.file);
            local.open(QIODevice::ReadOnly);
            return local.readAll();
        }();
        // The double's statements pile up from case to case, so the difference is what counts: 1
        // where the command went out, 0 where it did not.
        const qsizetype uploads = sentMatching("UPLOAD").size();
        answerFile(c.file);
        if (c.sent)
            answerPrompt("plan");
        click("PushButtonImport");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(c.shown)));
        EXPECT_EQ(sentMatching("UPLOAD").size(), uploads + (c.sent ? 1 : 0));
        // Waited for and not read just once, since the server may clear the unfinished file away a
        // little after the click has returned.
        EXPECT_TRUE(waitUntil([&] { return server->files() == QStringList{"courses.sqlite"}; }))
            << server->files().join(", ").toStdString();
        EXPECT_THAT(listed(), ElementsAre("courses"));
        EXPECT_FALSE(Main::WindowLogin->UDProgressBar->Visible());
        QFile local(c.file);
        local.open(QIODevice::ReadOnly);
        EXPECT_EQ(local.readAll(), before);
    }
    // This counts over the whole test, as the server is not replaced between the cases, and one
    // aborted transfer is expected from them together. A case added above may change the number.
    EXPECT_EQ(server->transfersAborted(), 1);
}

TEST_F(CubeSQLAdministration, ADatabasesAdministratorMayEncryptItButMakesAndDropsNoDatabases)
{
    {
        // root sets up the group and its member over a connection of the test's own, closed before
        // dean logs in. Membership of courses_admin lets dean encrypt courses, but not make,
        // rename, delete or upload databases.
        auto root = sql::makeCubeSQLServer();
        root->Host = "127.0.0.1";
        root->Port = server->port();
        root->UserName = "root";
        root->Password = "r";
        root->Encryption = 256;
        root->Connect();
        for (const char* command : {"CREATE GROUP 'courses_admin'", "CREATE USER 'dean' WITH PASSWORD 'd'",
                                    "ADD USER 'dean' TO GROUP 'courses_admin'"})
            root->ExecuteSQL(command);
        root->Close();
    }
    showDatabases("dean", "d");
    EXPECT_EQ(selected(), "courses");
    EXPECT_TRUE(enabled("PushButtonEncrypt"));
    EXPECT_FALSE(enabled("PushButtonDecrypt"));
    for (const char* button : {"PushButtonNew", "PushButtonRename", "PushButtonDelete", "PushButtonImport"})
        EXPECT_FALSE(enabled(button)) << button;
}

TEST_F(CubeSQLAdministration, AServerWithoutDatabasesLeavesNothingToConnectTo)
{
    showDatabases("root", "r");
    answer("Delete");
    click("PushButtonDelete");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to delete this database?")));
    EXPECT_FALSE(onServer("courses"));
    EXPECT_THAT(listed(), IsEmpty());
    EXPECT_EQ(description(), "");
    // With no row left there is nothing to connect to or to encrypt. Making a database needs no
    // selected row, so that button stays on.
    EXPECT_FALSE(enabled("PushButtonConnect"));
    EXPECT_FALSE(enabled("PushButtonEncrypt"));
    EXPECT_TRUE(enabled("PushButtonNew"));
}
