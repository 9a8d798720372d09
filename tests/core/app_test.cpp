/*
 * Starts the whole program inside a test process and checks how it starts up, opens documents,
 * quits, restarts and reports errors. launch() hands the program a NotingWindows built over the
 * fixture's Desk, so the program reads its window state from the Desk and leaves its requests in
 * the Desk's list of calls. A test steers the program through the Desk's flags and then compares
 * calls(), messages(), the log files and the database settings. launch() and logIn() both replace
 * the whole Desk, so flags have to be set after them. Answers to dialogs are registered before the
 * step that raises the dialog.
 */
#include "core/app/app.h"
#include "core/app/helper_link.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "core/util/im.h"
#include "platform/base/formats/json.h"
#include "platform/base/hook.h"
#include "platform/base/timer.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/app/application.h"
#include "platform/ui/graphics/printer_setup.h"
#include "platform/ui/window/window.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/running_app.h"
#include "windows/program_windows.h"

using support::RunningApp;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Windows that only note what is asked of them.
struct Desk {
    bool main = false;
    bool login = false;
    // Makes closeMain() fail while a main window is there, as if that window would not close.
    bool mainRefuses = false;
    // Makes editsMayBeDiscarded() answer no, which has to hold back a quit and a restart alike.
    bool linkRefuses = false;
    bool composing = false;
    AppWindows::Mode mode = AppWindows::Mode::Browse;
    // Requests in the order they came. Not every method adds to it: createLogin(), closeLogin()
    // and closeMain() only change the flags above, so a test sees those through main and login.
    QStringList calls;
};

class NotingWindows : public ProgramWindows {
public:
    explicit NotingWindows(Desk& desk) : m_desk(desk) {}

    bool hasMain() const override { return m_desk.main; }
    bool mainIsVisible() const override { return m_desk.main; }
    void showMain() override {}
    // The &= keeps main set only if it was set and mainRefuses is too, and the result is success
    // when no main window remains. With main = true and mainRefuses = false, main becomes false
    // and the call returns true; with both true, main stays and it returns false. Without a main
    // window it returns true whatever mainRefuses says.
    bool closeMain() override { return !(m_desk.main &= m_desk.mainRefuses); }
    void stopConnectionTimer() override {}
    Mode mode() const override { return m_desk.mode; }
    bool hasLogin() const override { return m_desk.login; }
    bool loginIsVisible() const override { return m_desk.login; }
    void createLogin() override { m_desk.login = true; }
    void openLogin() override { m_desk.calls << "open"; }
    void showLogin() override { m_desk.calls << "show"; }
    void closeLogin() override { m_desk.login = false; }
    void createFirstDatabase() override { m_desk.calls << "first"; }
    void offerDatabase(const QString& name) override { m_desk.calls << "offer " + name; }
    bool editsMayBeDiscarded() override { return !m_desk.linkRefuses; }
    bool composesMail() const override { return m_desk.composing; }
    bool attachFile(const FolderItem& file) override
    {
        m_desk.calls << "attach " + file.Name();
        // An empty file counts as one that could not be attached, which gives tests a way to
        // provoke the failure message. The call is noted before this, so a failed attempt shows up
        // in the list too.
        return file.Length() > 0;
    }

private:
    // Refers to the fixture's member, which outlives the RunningApp a test keeps as a local
    // variable. Through it a test can change an answer while the program is running.
    Desk& m_desk;
};

class Application : public WindowTest {
protected:
    RunningApp launch(support::Launch how = {})
    {
        // Clears what an earlier launch in the same test left behind, and has to come before the
        // program starts, since start-up already writes calls and flags here.
        desk = {};
        how.windows = std::make_unique<NotingWindows>(desk);
        return RunningApp(std::move(how));
    }

    // Takes the list and leaves it empty, so each check sees only what was asked since the one
    // before. Calling it without using the result throws the calls so far away.
    QStringList calls() { return std::exchange(desk.calls, {}); }

    // Puts the program into the state of a running session without going through a login. The new
    // Desk has a main window, no login window, Browse mode and no refusals, and the calls noted
    // during start-up are gone.
    void logIn()
    {
        desk = {.main = true, .calls = {}};
        App().imSessionReady = true;
        App().IsFirstStart = false;
    }

    // Writes the file at once under the test's home and replaces the content of one with the same
    // name. The default content is not empty, so attachFile() accepts it.
    static FolderItem file(const QString& name, const QString& content = "content")
    {
        const FolderItem item(support::inHome(name));
        item.writeText(content);
        return item;
    }

    // A real database file, told apart from others by the one table it holds.
    static FolderItem database(const QString& name, const QString& table = "t")
    {
        SQLiteDatabase db;
        db.DatabaseFile = FolderItem(support::inHome(name));
        db.CreateDatabase();
        db.ExecuteSQL("CREATE TABLE " + table + " (x)");
        // Closed before the file is handed out, because tests go on to copy it, compare its bytes
        // or cut it short.
        db.Close();
        return db.DatabaseFile;
    }

    // Builds a complete link file, or one that lacks the single setting named by missingKey. The
    // file is still sealed properly in that case, so the program can unwrap it and has to notice
    // the gap itself.
    static FolderItem linkFile(const QString& missingKey = {})
    {
        JSONItem link = JSONItem::parse(R"({"DBTypeName": "MySQL Server", "DatabaseName": "courses", "Prefix": "x_",
            "Host": "db.example.org", "Port": 3306, "DataSource": "", "UserName": "anna", "Encryption": "1"})");
        // The password is encrypted by itself and then once more with the whole text below, so a
        // reader has to undo both layers to get it back.
        link.SetValue("Password", im::pwEncrypt("geheim"));
        if (!missingKey.isEmpty())
            link.Remove(missingKey);
        return file("Team.KvaDbLink", im::pwEncrypt(link.ToString()));
    }

    Desk desk;
};

} // namespace

TEST_F(Application, RunsSeveralTimesEachWithItsOwnLogAndOnlyOneFirstStart)
{
    // The first pass expects "first", the request to create a database; the second runs on the
    // files the first left behind and must not ask again. The app is local to the loop body, so
    // one run is over before the next begins.
    for (const QStringList& expected : {QStringList{"open", "first", "show"}, QStringList{"open", "show"}}) {
        const RunningApp app = launch();
        EXPECT_EQ(calls(), expected);
        // The login window exists by now, so going to the login again may only show it: no second
        // "open" and no second "first".
        App().AppInitGoToLogin();
        EXPECT_THAT(calls(), ElementsAre("show"));
    }
    const auto logs = imLog::Files();
    ASSERT_EQ(logs.size(), 2);
    const std::string log = logs.back().readAll().toStdString();
    EXPECT_THAT(log, AllOf(HasSubstr("Sitzungsbeginn"), HasSubstr("Sitzungsende")));
    // The fonts are handed to the toolkit before the settings are read; each run still tells their activation once,
    // in its place between the start of the log and the launch, and their deactivation at the end.
    QStringList expected{"Sitzungsbeginn"};
    for (const char* font : {"SourceCodePro-ExtraLight.ttf", "SourceCodePro-Light.ttf", "SourceCodePro-Medium.ttf",
                             "SourceCodePro-Regular.ttf", "SourceSansPro-Regular.otf", "SourceSansPro-Light.otf",
                             "SourceSansPro-ExtraLight.otf", "SourceSansPro-Bold.otf", "SourceSansPro-Black.otf"})
        expected << "[im.imFontActivate] Font activated : " + QString(font);
    expected << "[App.DocumentCreated] NewDocument";
    // Entries 1 to 9 are the nine fonts, after the session start at 0 and before DocumentCreated
    // at 10. The end of the list thus repeats the fonts in the same order, reworded. The copy
    // matters: replace() changes the string it is called on and would otherwise turn the
    // activation entries into deactivations.
    for (qsizetype font = 1; font <= 9; ++font)
        expected
            << QString(expected[font]).replace("imFontActivate] Font activated", "imFontDeActivate] Font deactivated");
    for (const FolderItem& file : logs) {
        QStringList told;
        // Each line of the log is a JSON object of its own. Skipping empty parts drops the piece
        // after a final line break, which would not parse as one.
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QString message = JSONItem::parse(line).Value("message").StringValue();
            if (message == "Sitzungsbeginn" || message.contains("Font") || message.contains("DocumentCreated"))
                told << message;
        }
        EXPECT_EQ(told, expected);
    }
}

TEST_F(Application, EndsWithoutALoginWhenItsSettingsCannotBeRead)
{
    // The program has not run yet, so the folder for the settings is created here before the
    // damaged file can be put into it.
    imSupport::file().Parent().CreateFolder();
    imSupport::file().writeAll(QByteArray(5000, 'x'));
    const RunningApp app = launch();
    EXPECT_TRUE(app.hasEnded());
    EXPECT_NE(app.exitCode(), 0);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("im.support.rsd"), "GeneralPreferences could not be loaded"));
    EXPECT_THAT(calls(), ElementsAre());
    // The file is left as it was, for the user to look into or restore.
    EXPECT_EQ(imSupport::file().readAll(), QByteArray(5000, 'x'));
}

TEST_F(Application, ReplacesAnOldHelperAndStopsItsOwnAtTheEnd)
{
    // This helper is started outside the program, like one left over from an earlier run. Its
    // process number is kept to tell it from the one the program starts for itself.
    ASSERT_TRUE(hlp::LaunchHelper());
    const qint64 oldHelper = hlp::GetProcessID();
    const RunningApp app = launch({.helper = true});
    EXPECT_GT(hlp::GetProcessID(), 0);
    EXPECT_NE(hlp::GetProcessID(), oldHelper);

    // Neither the quit nor the restart may go through while edits must not be discarded. The same
    // quit succeeds below once the flag is cleared, so the flag alone made the difference.
    desk.linkRefuses = true;
    App().imQuit();
    im::restart(true);
    EXPECT_FALSE(app.hasEnded());

    desk.linkRefuses = false;
    App().imQuit();
    EXPECT_TRUE(app.hasEnded());
    EXPECT_EQ(app.exitCode(), 0);
    // -1 means that no helper is running.
    EXPECT_EQ(hlp::GetProcessID(), -1);
}

TEST_F(Application, KeepsRunningWhenTheRestartCommandCannotBeWritten)
{
    const RunningApp app = launch({.helper = true});
    // Emptied only after start-up, so the launch itself is not disturbed and just the restart
    // fails.
    im::keyFile().writeText("");
    im::restart(false);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("could not restart")));
    EXPECT_FALSE(app.hasEnded());
    EXPECT_FALSE(App().IsRestart);
}

// Ctrl+Q in the message that the program restarts quits it, as the menu's Quit would, and no restart follows.
TEST_F(Application, CtrlQInTheMessageOfARestartQuitsWithoutTheRestart)
{
    const RunningApp app = launch({.helper = true});
    // Registered first, because restart() shows its message and waits for the answer before it
    // returns.
    answerMessageWith([] { press(Qt::Key_Q, Qt::ControlModifier); });
    im::restart(true);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("will restart now")));
    EXPECT_FALSE(App().IsRestart);
    // The quit takes effect only after restart() has returned, so the end is checked after this.
    // IsRestart is looked at on both sides of it, to show that the quit does not bring the restart
    // back.
    settle();
    EXPECT_TRUE(app.hasEnded());
    EXPECT_FALSE(App().IsRestart);
    EXPECT_EQ(hlp::GetProcessID(), -1);
}

TEST_F(Application, IgnoresFilesOnlyWhileARestartIsStartingUp)
{
    // The argument marks this launch as the second half of a restart. That early.pdf is missing
    // from the calls below shows that it was dropped and not queued, while late.pdf, opened in the
    // session, is attached.
    const RunningApp app = launch({.documents = {file("early.pdf")}, .arguments = {"kalvora", "imrestart"}});
    EXPECT_TRUE(desk.login);
    logIn();
    app.open(file("late.pdf"));
    EXPECT_THAT(calls(), ElementsAre("attach late.pdf"));
}

TEST_F(Application, QueuesOtherFilesUntilTheSessionIsReady)
{
    const RunningApp app =
        launch({.documents = {file("a.pdf"), file("empty", ""), FolderItem("/missing"), file("b.rsd")}});
    logIn();
    // A ready session is not enough: while first steps are awaited, the queue stays as it is and
    // IsOpenImportFile stays true.
    App().imAwaitingFirstSteps = true;
    App().imProcessPendingImports();
    EXPECT_TRUE(App().IsOpenImportFile);

    App().imAwaitingFirstSteps = false;
    App().imProcessPendingImports();
    // The missing path is passed over without a call or a message. The empty file is tried and
    // reported, and its failure does not keep b.rsd behind it from being attached.
    EXPECT_THAT(calls(), ElementsAre("attach a.pdf", "attach empty", "attach b.rsd"));
    EXPECT_THAT(messages(), ElementsAre("Failed to save file.\nempty"));
    EXPECT_FALSE(App().IsOpenImportFile);
}

// A file handed over while a dialog waits is read and logged once, when it is opened: at once while a mail is being
// written, which takes it, else when the dialog has gone.
TEST_F(Application, ReadsAndLogsAFileHandedOverDuringADialogOnceWhenItIsOpened)
{
    const RunningApp app = launch();
    logIn();
    // Counts how often a file was logged as opened and how often as read. Entries are flushed
    // first because the count is taken from the file on disk. The quote after the path makes the
    // match end where the path ends. Reads are told apart by size alone, so the two files must
    // differ in it: 13 bytes for notes.txt and 100000 for plan.pdf.
    const auto logged = [](const FolderItem& file) {
        imLog::Flush();
        const QString log = imLog::Files().back().readText();
        return std::pair{int(log.count("[ScannerImport] DocumentOpened path=" + file.NativePath() + '"')),
                         int(log.count("[ScannerImport] Read probe bytes=" + QString::number(file.Length())))};
    };
    const FolderItem notes = file("notes.txt", "what to bring");
    const FolderItem plan = file("plan.pdf", QString(100'000, 'p'));
    // A window stays open after the dialog, so that the program goes on.
    makeWindow<DesktopWindow>(DesktopWindow::Design{.title = "Main"})->Show();
    const auto dialog = makeWindow<DesktopWindow>(
        DesktopWindow::Design{.title = "Question", .type = DesktopWindow::Types::MovableModal});

    // The steps are registered before ShowModal(), which returns only when the dialog has closed;
    // they run while it is open.
    answerWindow([&] {
        DesktopApplication::current()->documentsHandedOver({notes.NativePath()});
        wait(500);
        EXPECT_EQ(logged(notes), std::pair(0, 0)) << "the file waits for the dialog unread";
        EXPECT_THAT(calls(), ElementsAre());
        // Nothing is handed over again here. The file that already waits has to be noticed once a
        // mail is being written, with the dialog still open.
        desk.composing = true;
        wait(300);
        EXPECT_EQ(logged(notes), std::pair(1, 1));
        EXPECT_THAT(calls(), ElementsAre("attach notes.txt"));

        desk.composing = false;
        DesktopApplication::current()->documentsHandedOver({plan.NativePath()});
        wait(500);
        EXPECT_EQ(logged(plan), std::pair(0, 0));
        // Lets ShowModal() return with plan.pdf still waiting, so the checks after it cover the
        // other way a file gets opened.
        dialog->Close();
    });
    dialog->ShowModal();
    wait(300);
    EXPECT_EQ(logged(plan), std::pair(1, 1));
    EXPECT_THAT(calls(), ElementsAre("attach plan.pdf"));
    // Closing the dialog must not open notes.txt a second time.
    EXPECT_EQ(logged(notes), std::pair(1, 1));
}

TEST_F(Application, RefusesDocumentsWhileTheUserIsBusy)
{
    const RunningApp app = launch();
    logIn();
    // Set after logIn(), which would put the mode back to Browse.
    desk.mode = AppWindows::Mode::Layout;
    for (const FolderItem& document : {file("a.pdf"), file("a.kvadbscript"), linkFile()})
        app.open(document);
    EXPECT_THAT(messages(), ElementsAre("Please stop layouting before importing a file!",
                                        "Please stop layouting before importing a script!",
                                        "Please stop layouting before opening a new connection!"));
    EXPECT_THAT(calls(), ElementsAre());
    // The link file would have closed the main window to change the connection, so the refusal has
    // to come before that.
    EXPECT_TRUE(desk.main);
}

TEST_F(Application, QuitsWhenStartedForAScriptOrADeclinedImport)
{
    EXPECT_TRUE(launch({.documents = {file("a.kvadbscript")}}).hasEnded());
    // The question comes up during the launch itself, so its answer has to be ready beforehand.
    answer("Cancel");
    EXPECT_TRUE(launch({.documents = {database("a.kvadb")}}).hasEnded());
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("must be logged in"), HasSubstr("import a.kvadb into Kalvora Pro ?")));
}

TEST_F(Application, CopiesAForeignDatabaseOnceAndOpensItsOwnInPlace)
{
    const RunningApp app = launch();
    logIn();
    const FolderItem copy = im::imGetDataFolderItem().Child("Courses.KVADB");
    answer("Import");
    // The table names "first" and "second" give the two databases different bytes, so the
    // comparison below can tell which one is in the data folder.
    const FolderItem first = database("Courses.KVADB", "first");
    app.open(first);
    EXPECT_THAT(calls(), ElementsAre("open", "offer Courses", "show"));
    EXPECT_EQ(imDB::StartupLoadDBFilePath, copy.NativePath());
    // Drops the question of the first import, so that the next check sees only the messages of the
    // second.
    messages();

    // Another file, although its path differs from the copy's only in case.
    FolderItem(support::inHome(".local/share/kalvora.pro")).CreateFolder();
    answer("Import");
    app.open(database(".local/share/kalvora.pro/Courses.KVADB", "second"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to import"), HasSubstr("File with same name exists")));
    // The second import was confirmed, yet the existing copy must still hold the first file byte
    // for byte.
    EXPECT_EQ(copy.readAll(), first.readAll());

    desk.mainRefuses = true;
    app.open(copy);
    EXPECT_THAT(calls(), ElementsAre());
    desk.mainRefuses = false;
    // This file already lies in the data folder, so it is opened where it is: the calls show
    // "open" but no "offer" as after an import.
    app.open(copy);
    EXPECT_THAT(calls(), ElementsAre("open"));
    EXPECT_FALSE(desk.main);
}

TEST_F(Application, QuitsWhenADatabaseCannotBeCopiedIntoItsFolder)
{
    const RunningApp app = launch();
    logIn();
    // A folder where the copy's journal would go cannot be cleared away, and so no copy can be made.
    FolderItem(im::imGetDataFolderItem().Child("Broken.kvadb-journal")).CreateFolder();
    // The file inside keeps the folder from being empty, and a folder that is not empty cannot be
    // removed by a plain delete.
    im::imGetDataFolderItem().Child("Broken.kvadb-journal").Child("x").writeText("x");
    answer("Import");
    app.open(database("Broken.kvadb"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to import"), HasSubstr("Could not import database")));
    EXPECT_TRUE(app.hasEnded());
    // The failed import must not leave a partial copy behind.
    EXPECT_FALSE(im::imGetDataFolderItem().Child("Broken.kvadb").Exists());
}

// Nothing is asked and nothing lands in the data folder, and the login window or session that was open stays open.
TEST_F(Application, RefusesAFileThatIsNoDatabaseBeforeCopyingIt)
{
    const RunningApp app = launch();
    calls();
    const FolderItem cut = database("Cut.kvadb");
    // A SQLite file consists of whole pages, so one byte less makes it incomplete although its
    // header is untouched. With pages of 4096 bytes, for example, two pages take 8192 bytes and
    // the cut leaves 8191. A check of the header alone would let this file through.
    cut.writeAll(cut.readAll().chopped(1));
    for (const FolderItem& foreign : {file("Letter.kvadb", "Dear Anna"), file("Empty.kvadb", ""), cut}) {
        app.open(foreign);
        EXPECT_THAT(messages(),
                    ElementsAre(AllOf(HasSubstr("Could not import database"),
                                      HasSubstr((foreign.Name() + ": the file is not a database").toStdString()))));
        EXPECT_FALSE(im::imGetDataFolderItem().Child(foreign.Name()).Exists()) << foreign.Name().toStdString();
        EXPECT_TRUE(desk.login);
        EXPECT_THAT(calls(), ElementsAre());
    }
    EXPECT_FALSE(app.hasEnded());

    // Started with such a file and nothing else, the program has nothing to show and ends.
    EXPECT_TRUE(launch({.documents = {file("Letter.kvadb", "Dear Anna")}}).hasEnded());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Letter.kvadb: the file is not a database")));
}

TEST_F(Application, ChecksALinkFileWhollyBeforeItLeavesTheSession)
{
    const RunningApp app = launch();
    logIn();
    // A marker: if a refused file had changed even part of the connection settings, the host would
    // no longer read "before".
    imDB::SUPRT->DBHost = "before";
    app.open(linkFile("UserName"));
    // Well-formed JSON, but not sealed, so it must be turned away as damaged and its host never
    // used.
    app.open(file("Plain.kvadblink", R"({"Host": "evil"})"));
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("lacks the setting \"UserName\""), HasSubstr("Plain.kvadblink is damaged")));
    EXPECT_TRUE(desk.main);
    EXPECT_EQ(imDB::SUPRT->DBHost, "before");

    app.open(linkFile());
    EXPECT_FALSE(desk.main);
    EXPECT_THAT(calls(), ElementsAre("open"));
    EXPECT_EQ(imDB::SUPRT->GetDBpropertiesWithoutPassword(), "courses,db.example.org,3306,MySQL Server,x_,,,");
    // User name and password joined: "anna" and "geheim". The password comes out readable only if
    // its own encryption was undone as well as that of the file.
    EXPECT_EQ(imDB::SUPRT->DBLogin() + imDB::SUPRT->DBPassword, "annageheim");
}

// Written by an earlier version, whose wrapping is still read: RC4 under this key, outside and for the password.
TEST_F(Application, OpensALinkFileOfTheFirstForm)
{
    // The key has to be in place before the launch, so that the program works with this one. Its
    // folder does not exist yet and is created first.
    im::keyFile().Parent().CreateFolder();
    im::keyFile().writeText("Abcdef123456\u00e9ghijklmno\n");
    const FolderItem link =
        file("Old.kvadblink", "Mdv+H2DG/pXhi9RTdEX6U72xaqRcgaCsBd84Y5REeL3vJzQCSPamIAlB6a0LtkX2skDTKIGeIa3D\n"
                              "+w6kjA2J8HyrnjMLnkYKNfmL5rt5qRvS9aR0LzAct65EoXcxmCN7l0f8EJq9HHk37PtO8c4uHfA9\n"
                              "ypHcDyXHNkheVKj8Pts3eSgxgHFVvQ85MPkuRWXgspnnD7O2tbZyXC52zV9zJ2AyUsD+b8FN6Oa5\n"
                              "xaKv9b2eG/DpGGpWaKQDCGq4GMskdZphWxZymYw/CY2i/gscVxG6IpODRk1/6z+4lUV701KEyaLW\n"
                              "8BECoaGoLWGWRpSmZTSpj52vI2oNxZt8\n");
    const RunningApp app = launch();
    logIn();
    app.open(link);
    EXPECT_THAT(calls(), ElementsAre("open"));
    // The same values as for a link file of the present form, so both forms must lead to the same
    // connection.
    EXPECT_EQ(imDB::SUPRT->GetDBpropertiesWithoutPassword(), "courses,db.example.org,3306,MySQL Server,x_,,,");
    EXPECT_EQ(imDB::SUPRT->DBLogin() + imDB::SUPRT->DBPassword, "annageheim");
}

// A link file is sealed: one changed character and it no longer opens, nor can a stranger make one that does.
TEST_F(Application, RefusesALinkFileThatWasChanged)
{
    const RunningApp app = launch();
    logIn();
    const FolderItem link = linkFile();
    QString text = link.readText();
    ASSERT_TRUE(text.startsWith("kv2:"));
    // Position 20 lies behind the four characters of the prefix, in the sealed part. Choosing
    // between two letters makes sure the character really changes, even if it was an 'A' already.
    text[20] = text[20] == 'A' ? 'B' : 'A';
    link.writeText(text);
    app.open(link);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Team.KvaDbLink is damaged")));
    EXPECT_TRUE(desk.main);
    EXPECT_THAT(calls(), ElementsAre());
}

TEST_F(Application, OffersAReportForAnUnhandledExceptionAndGoesOn)
{
    const RunningApp app = launch();
    // Two answers in the order they are needed: the button in the message, then the place for the
    // report.
    answer("Save");
    answerFile(support::inHome("report.txt"));
    // Thrown from the event loop, where the program's own handler can catch it; thrown directly,
    // it would end the test body. The wait gives the call time to run.
    callLater(0, [] { throw NilObjectException("Meier's record"); });
    wait(20);

    EXPECT_THAT(messages(), ElementsAre(HasSubstr("An unhandled exception occurred.")));
    const QString report = FolderItem(support::inHome("report.txt")).readText();
    EXPECT_TRUE(report.contains("Exception Type = NilObjectException\r\rStack Trace:\n"));
    // The exception's own text can contain data of the user, here a name, and must stay out of the
    // report, which gives the type and the stack trace.
    EXPECT_FALSE(report.contains("Meier"));
    EXPECT_TRUE(imLog::Files().back().readText().contains("Kritisch"));
    EXPECT_FALSE(app.hasEnded());
}

// A call into a part that start-up left unset says which part it is, in the message and the log, and offers no report.
TEST_F(Application, NamesTheMissingPartWhenAnUnsetHookIsCalledAndGoesOn)
{
    const RunningApp app = launch();
    // Nothing is assigned to the hook, so calling it takes the path for a missing part. The name
    // in its type is the one expected in the message and the log.
    const Hook<"Letters::sendReminder", void(int)> sendReminder;
    callLater(0, [&] { sendReminder(3); });
    wait(20);

    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("A part of the program is missing: Letters::sendReminder.\n"),
                                              HasSubstr("Nothing was done."))));
    EXPECT_TRUE(imLog::Files().back().readText().contains("No Letters::sendReminder is installed"));
    EXPECT_FALSE(app.hasEnded());
}

TEST_F(Application, AsksForThePageSetupUntilItIsConfirmedOnce)
{
    const RunningApp app = launch();
    int asked = 0;
    // Counts the dialogs and confirms only the second. The first doPageSetup() is declined, the
    // second confirmed, and the third returns true without asking. Passing true asks again, and
    // though that third dialog is declined, the printer confirmed earlier remains. Neither call of
    // getPrinter() may open a dialog, or the count would exceed 3.
    PrinterSetup::setDialogHandler([&](auto, auto&) { return ++asked == 2; });
    EXPECT_FALSE(App().doPageSetup());
    EXPECT_FALSE(App().getPrinter());
    EXPECT_TRUE(App().doPageSetup());
    EXPECT_TRUE(App().doPageSetup());
    EXPECT_FALSE(App().doPageSetup(true));
    EXPECT_TRUE(App().getPrinter());
    EXPECT_EQ(asked, 3);
    // The handler is shared by the whole process and refers to the local counter, so it has to be
    // removed before the test returns.
    PrinterSetup::setDialogHandler({});
}
