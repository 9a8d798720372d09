/*
 * Exercises how a screen layout travels between the main database, the session's tables in memory
 * and a layout file that is itself an SQLite database. The tests share one file path: they export
 * to it, often change it with SQL or raw bytes, import it again, and compare the messages, log
 * lines, backups and stored rows. The dialogs open inside the calls under test, so their answers
 * are queued before the call. Failures are injected into a chosen statement of a chosen
 * connection, and after a failed import the tests compare the whole database with a snapshot taken
 * before. An import that succeeds ends the session, which is why tests reopen the database before
 * they look at its rows.
 */
#include "database_test.h"

#include "controls/dialogs/notices/splash_screen.h"
#include "controls/dialogs/progress_windows.h"
#include "core/app/app.h"
#include "core/db/layout/layout_commands.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_import.h"
#include "core/db/layout/layout_store.h"
#include "core/db/layout/screen_field_record.h"
#include "core/db/session/memory_tables.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/progress_bar.h"
#include "platform/system/desktop.h"
#include "support/behind_wheel.h"
#include "support/failing_statement.h"

#include <optional>

#include <sys/stat.h>

using namespace testing;

namespace {

// Adds the layout file and the import through its dialogs to the database fixture. While it lives,
// nothing is opened on the desktop: requests to show a file end in an interceptor, which single
// tests replace with their own.
class LayoutFile : public DatabaseTest {
protected:
    LayoutFile()
    {
        // Returning true stands for a file manager that showed the file. With false, an export
        // adds a message that tells where the file lies, and the tests that expect an empty or
        // exact list of messages would fail.
        desktop::interceptOpening([](const QString&) { return true; });
    }
    // The interceptor belongs to no fixture object, so it would outlive the test. One test
    // installs a lambda that holds references to its local variables, and the empty function put
    // back here ends that before another test runs.
    ~LayoutFile() override { desktop::interceptOpening({}); }

    // Writes the file without any dialog and then runs the SQL in the file itself, so the
    // session's database stays as it was. Loops over cases call this once per case and count on a
    // fresh export each time, so that one case's damage does not reach the next.
    void exportAndTamper(const QString& statements) const
    {
        imDB::writeLayoutFile(file);
        openFile(file)->ExecuteScript(statements);
    }

    // Either step may refuse the file. A file that brings new or changed scripts is asked about next.
    std::vector<std::string> importThroughTheMenu(bool isAsked, const QString& aboutScripts = {})
    {
        // The answers go in before the import starts, in the order in which it asks: the file, the
        // question whether to import, and the question about scripts. With isAsked false the file
        // must be refused before the second of them, so no button is queued for it.
        answerFile(file.NativePath());
        if (isAsked)
            answer("Import");
        if (!aboutScripts.isEmpty())
            answer(aboutScripts);
        imDB::imImportScreenFieldDefaultsToDB();
        // Fetching the messages also empties the list, which lets a loop compare exactly what its
        // own round brought up. A few tests call messages() just for that and drop the result.
        return messages();
    }

    // What logged() gives, for the string matchers.
    static std::vector<std::string> loggedLines(const QString& part)
    {
        std::vector<std::string> lines;
        for (const QString& line : logged(part))
            lines.push_back(line.toStdString());
        return lines;
    }

    const FolderItem file{support::inHome("layout.rsd")};
};

TEST_F(LayoutFile, ColumnsWithOtherNamesReachTheirMembersAndComeBack)
{
    // The six numbers differ from one another, so a column read into the wrong member shows up
    // below: were TabOrder and LeftAlign swapped, the list would read 40, 1, 2, 4, 3, 5. Visible
    // is the one flag set to 0, against Editable and NumberField with 1.
    addField("event", "Room", "text",
             "Length = 40, X = 1, Y = 2, Editable = 1, Visible = 0, LeftAlign = 3, TabOrder = 4, NumberField = 1, "
             "PagePanelIdx = 5");
    const auto row = imDB::imTempTables->SelectSQL("SELECT * FROM screen_fields WHERE GUID = 'Room'");
    ScreenFieldRecord field;
    field.readRow(*row);

    EXPECT_THAT((std::array{field.LimitText, field.x, field.y, field.Alignment, field.TabIndex, field.PanelIndex}),
                ElementsAre(40, 1, 2, 3, 4, 5));
    EXPECT_TRUE(field.Enabled && field.IsNumberField && !field.Visible);
    EXPECT_EQ(field.imModul, "event");
    // The way back is compared by column names in any order, not by values: a column that the
    // record forgets, or one that it adds, makes the lists differ.
    EXPECT_THAT(field.toRow().ColumnNames(), UnorderedElementsAreArray(row->ColumnNames()));
}

TEST_F(LayoutFile, SavingShowsItsProgressUntilItEndsEitherWay)
{
    makeWindow<WindowProgressWheel>()->Show();
    QString counter;
    // The hook runs before the statement does, so throwing here makes the first INSERT fail while
    // the progress window is still open. That is the moment at which the label can be read; after
    // the call it must be gone.
    imDB::connection().BeforeStatement = [&counter](const QString& sql) {
        if (!sql.startsWith("INSERT"))
            return;
        counter = find<DesktopLabel>("LabelCounter")->Text();
        throw DatabaseException("database or disk is full");
    };

    EXPECT_FALSE(imDB::imCopyScreenFieldFromMemoryToDB());

    // The save broke off at its first row, so with 300 fields the label would have read "1 of
    // 300". The total has to be known before the first row is written.
    EXPECT_EQ(counter, "1 of " + QString::number(count("im_screen_fields")));
    EXPECT_FALSE(exists("LabelCounter"));
    // The hook refers to the local counter and sits on a connection that is reached from outside
    // this test, so it is taken off before the variable goes away.
    imDB::connection().BeforeStatement = nullptr;
}

// A new database's login writes the default layout while its splash stands above every window, in the middle of the
// screen as the progress is: the progress stands above the splash, where the splash covered its text.
TEST_F(LayoutFile, ItsProgressStandsAboveTheSplashOfTheLogin)
{
    const auto splash = makeWindow<WindowSplashScreen>();
    splash->Show();
    // Empty until an INSERT meets an open progress window. The comparison with true at the end
    // therefore fails in two cases: when the progress stood below the splash, and when no such
    // moment came at all. The first INSERT decides, later ones leave the value alone.
    std::optional<bool> above;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (const auto progress = existingWindow<WindowProgressBar>(); progress && sql.startsWith("INSERT") && !above)
            above = progress->Visible() && progress->isKeptAbove(*splash);
    };
    EXPECT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    imDB::connection().BeforeStatement = nullptr;
    splash->Close();
    EXPECT_EQ(above, true);
}

// Takes a layout from a database with the prefix im_ to one with the prefix o_. The tables in the
// file have no prefix, so the same file fits both. The doubled quotes in the script and the
// caption check that text survives the trip unchanged.
TEST_F(LayoutFile, CarriesALayoutToAnotherDatabase)
{
    addField("address", "Shoe", "integer", "Caption = 'It''s a size'");
    execute("INSERT INTO im_scripts (GUID, ScriptCode) VALUES ('Shoe', 'MsgBox \"O''Neil\"')");
    execute("INSERT INTO im_templates (DotName, DotFile, FileModified) VALUES ('A.rtf', 'QUJD', '2024-05-17 08:30')");
    const QString menuQuery = "SELECT id, parentId, MenuName FROM %1scriptmenu ORDER BY id";
    const QStringList menus = rows(menuQuery.arg("im_"));
    answerFile(file.NativePath());
    imDB::imExportScreenSettingsDatabase();
    // Stored files change their form on the way: the database keeps them as text, the layout file
    // as a blob, and the import turns them into the same text again, as the check of o_templates
    // shows.
    EXPECT_EQ(openFile(file)->SelectValue("SELECT typeof(DotFile) FROM templates").StringValue(), "blob");
    EXPECT_EQ(openFile(file)->SelectValue("SELECT MAX(DB_GUID) FROM listcolumns").StringValue(), "");

    options = {.fileName = "Other.kvadb", .key = "secret", .prefix = "o_"};
    ASSERT_TRUE(reopen());
    // The second database starts with things the import must treat differently: an address that
    // has to stay, a script that the file does not know and that has to go, and menu names that
    // have to be replaced by those of the file.
    execute("INSERT INTO o_addresses (LastName) VALUES ('Meier')");
    execute("INSERT INTO o_scripts (GUID) VALUES ('orphan')");
    execute("UPDATE o_scriptmenu SET MenuName = 'old'");
    EXPECT_THAT(importThroughTheMenu(true, "Run scripts"),
                AllOf(Contains(HasSubstr("brings one stored script")), Contains(HasSubstr("was successful"))));
    EXPECT_THAT(backups(), SizeIs(1));
    // The import asks for a restart of the program when it is done. Reopening plays that part, and
    // the checks after it read what a new session finds.
    ASSERT_TRUE(reopen());

    // The record has survived and has gained the column of the new field, still without a value:
    // the text after the separator is empty.
    EXPECT_THAT(rows("SELECT LastName, Shoe FROM o_addresses"), ElementsAre("Meier|"));
    EXPECT_THAT(rows("SELECT Caption FROM o_screen_fields WHERE GUID = 'Shoe'"), ElementsAre("It's a size"));
    EXPECT_THAT(rows("SELECT ScriptCode FROM o_scripts WHERE GUID IN ('Shoe', 'orphan')"),
                ElementsAre("MsgBox \"O'Neil\""));
    // The time was stored as 08:30 and comes back as 08:30:00: the trip through the file writes it
    // with seconds.
    EXPECT_THAT(rows("SELECT typeof(DotFile), DotFile, FileModified FROM o_templates WHERE DotName = 'A.rtf'"),
                ElementsAre("text|QUJD|2024-05-17 08:30:00"));
    EXPECT_EQ(rows(menuQuery.arg("o_")), menus);
    // The list columns take on the GUID of the database that receives them. DISTINCT with a single
    // result shows that no row kept another one.
    EXPECT_THAT(rows("SELECT DISTINCT DB_GUID FROM o_listcolumns"), ElementsAre(imDB::imGlobalPrefs->DB_GUID));
}

// A stored file whose name the import would refuse stays out of the export, which says so; the file can be imported.
TEST_F(LayoutFile, AnExportLeavesOutTheFilesThatItsImportWouldRefuse)
{
    // Two of the three templates have names that cannot be file names, one for its path to the
    // parent folder and one for its colon. The AppleScript further down does the same with a
    // backslash. Letter.rtf and Mail.scpt are there to show that the rest is still exported.
    execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('../x', 'QUJD'), ('Letter.rtf', 'QUJD'), ('a:b', "
            "'QUJD')");
    execute("INSERT INTO im_applescripts (ScriptName, ScriptFile) VALUES ('..\\up.scpt', 'QUJD'), ('Mail.scpt', "
            "'QUJD')");
    answerFile(file.NativePath());
    imDB::imExportScreenSettingsDatabase();
    EXPECT_THAT(messages(), ElementsAre("The layout was exported without these templates and AppleScripts, whose names "
                                        "cannot be file names. Rename or replace them to take them along: "
                                        "..\\up.scpt, ../x, a:b"));
    const auto exported = openFile(file);
    const auto names = [&](const QString& query) {
        QStringList found;
        exported->ForEachRow(query, {}, [&](const RowSet& row) { found << row.StringAt(0); });
        return found;
    };
    EXPECT_THAT(names("SELECT DotName FROM templates"), ElementsAre("Letter.rtf"));
    EXPECT_THAT(names("SELECT ScriptName FROM applescripts"), ElementsAre("Mail.scpt"));
    QString errorText;
    // The exported file has to pass the check that refuses such names, otherwise the export would
    // produce a file that cannot be brought back. The import at the end of the test confirms it
    // through the dialogs.
    EXPECT_TRUE(imDB::imValidateLayoutImportSource(*exported, errorText, false)) << errorText.toStdString();
    // The database keeps them.
    EXPECT_EQ(count("im_templates"), 3);

    EXPECT_THAT(importThroughTheMenu(true), Contains(HasSubstr("was successful")));
}

// The folder of the file is shown only once the user has read what the export left out: a file manager or the
// notice that none answered would otherwise come up over that message and hide it.
TEST_F(LayoutFile, WhatAnExportLeftOutIsToldBeforeItsFileIsShown)
{
    execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('../x', 'QUJD')");
    bool shown = false;
    desktop::interceptOpening([&](const QString&) {
        shown = true;
        return true;
    });
    // Stays empty if the message never came up, so the later comparison with false also proves
    // that the handler below has run.
    std::optional<bool> shownWhileTold;
    answerFile(file.NativePath());
    answerMessageWith([&] {
        // Pending events are worked off while the message is still open. An export that had
        // already asked for the folder to be shown would do so here, and shown would be true too
        // early. Return then closes the message and lets the export go on.
        settle();
        shownWhileTold = shown;
        press(Qt::Key_Return);
    });
    imDB::imExportScreenSettingsDatabase();
    settle();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr(": ../x")));
    EXPECT_EQ(shownWhileTold, false);
    EXPECT_TRUE(shown);
}

TEST_F(LayoutFile, TheExportOfAModuleHoldsItsScreenAndItsLinks)
{
    answerFile(file.NativePath());
    imDB::imExportScreenSettingsDatabaseForModul(imModul::event);

    const auto exported = openFile(file);
    EXPECT_EQ(exported->SelectValue("SELECT Modul FROM modul_info").StringValue(), "event");
    // The module's file holds the fields of the module itself and those of its links, whose module
    // names contain the short form evt: link_adr_evt matches 'link%evt%', a link between two other
    // modules does not. The count is compared with the same choice made in the main database.
    EXPECT_EQ(exported->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue(),
              count("im_screen_fields WHERE Modul = 'event' OR Modul LIKE 'link%evt%'"));
    // A table without columns is one that does not exist: the export of a single module creates no
    // table for templates, unlike the full export.
    EXPECT_EQ(exported->TableColumns("templates")->RowCount(), 0);

    // The file is shown in its folder; where no file manager could show it, the user is told where it is.
    EXPECT_THAT(messages(), IsEmpty());
    desktop::interceptOpening([](const QString&) { return false; });
    file.Remove();
    answerFile(file.NativePath());
    imDB::imExportScreenSettingsDatabaseForModul(imModul::event);
    settle();
    EXPECT_THAT(messages(), ElementsAre("The file is saved as " + file.NativePath().toStdString() +
                                        ". No file manager could be opened to show it."));
}

TEST_F(LayoutFile, AFailedExportLeavesTheChosenFileAlone)
{
    file.writeText("precious");
    {
        // The first statement on the main connection that mentions templates fails, which is after
        // the export has begun. The inner block ends the failure before the checks, so they run on
        // a connection that works again.
        const FailingStatement failure(imDB::connection(), 1, "templates");
        answerFile(file.NativePath());
        imDB::imExportScreenSettingsDatabase();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error")));
    // The earlier content is still there, so the target may be replaced only once the export has
    // succeeded.
    EXPECT_EQ(file.readText(), "precious");
    EXPECT_THROW(imDB::writeLayoutFile(databaseFile()), IOException);
}

// Each failure names its step; the session's memory is free for the next export after every one of them.
TEST_F(LayoutFile, AFailedExportSaysWhichStepFailed)
{
    // One failing export: inMemory picks the connection on which the statement fails, the
    // session's tables or the main database, and an empty module stands for the export of the
    // whole layout.
    struct Case {
        bool inMemory;
        const char* statement;
        std::optional<imModul> module;
        const char* text;
    };
    const Case cases[] = {
        {false,
         "im_scripts",
         {},
         "imDB.imExportScreenSettingsDatabaseRows : ERROR : disk I/O error [SQL: SELECT * FROM im_scripts ORDER BY "
         "id]"},
        {true,
         "INTO db2.scriptmenu",
         {},
         "imDB.imExportScreenSettingsDatabaseRows : ERROR : disk I/O error [SQL: INSERT into db2.scriptmenu SELECT * "
         "from scriptmenu ORDER BY BoxName, IsMenuFolder,MenuIndex]"},
        {true,
         "`db2`.`templates`",
         {},
         "imDB.imExportScreenSettingsDatabaseRows : ERROR : disk I/O error [insert into db2.templates failed]"},
        {true, "INTO db2.screen_fields", imModul::event,
         "imDB.imExportScreenSettingsDatabaseForModulRows : ERROR : disk I/O error [SQL: INSERT into db2.screen_fields "
         "SELECT * from screen_fields WHERE Modul Like 'event' Or Modul Like '%evt%' ORDER BY priority]"},
        {false, "im_list_columnwidths", imModul::event,
         "imDB.imExportScreenSettingsDatabaseForModulRows : ERROR : disk I/O error [SQL: SELECT * FROM "
         "im_list_columnwidths WHERE LinkTable Like 'events' Or LinkTable Like '%evt%' Or ModulLinkFrom Like '%evt%' "
         "Or ModulLinkTo Like '%evt%' ORDER BY DB_GUID, LinkTable, ListBoxName]"},
    };
    execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('A.rtf', 'QUJD')");
    restartLog();
    qsizetype failures = 0;
    // The cases run one after another in the same session. The export attaches its file to the
    // tables in memory as db2, and SQLite refuses to attach a second database under a name in use,
    // so a failed export that left db2 attached would make the next case fail with another text.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        {
            const FailingStatement failure(test.inMemory ? *imDB::imTempTables : imDB::connection(), 1, test.statement);
            answerFile(file.NativePath());
            if (test.module)
                imDB::imExportScreenSettingsDatabaseForModul(*test.module);
            else
                imDB::imExportScreenSettingsDatabase();
        }
        EXPECT_THAT(messages(), ElementsAre(test.text));
        // The log masks the literals of the statement.
        const QStringList lines = logged(" : ERROR : disk I/O error");
        // The log is not restarted between the cases, so the number of matching lines grows by one
        // each time: the third case must find three. A failure that was logged twice, or not at
        // all, is noticed in its own round.
        ASSERT_THAT(lines, SizeIs(++failures));
        // Compares just the part before the bracket, for example
        // "imDB.imExportScreenSettingsDatabaseRows : ERROR : disk I/O error", since the statement
        // inside the bracket reads differently in the log.
        EXPECT_TRUE(lines.back().startsWith(QString(test.text).section(" [", 0, 0)));
        EXPECT_FALSE(file.Exists());
    }

    {
        // When detaching fails, the file is already complete. The export therefore counts as done:
        // the user sees no message, the file stays, and the log alone tells of the error.
        const FailingStatement failure(*imDB::imTempTables, 1, "DETACH");
        answerFile(file.NativePath());
        imDB::imExportScreenSettingsDatabase();
    }
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(logged("[imDB.imExportScreenSettingsDatabaseRows] SQLite detach db2: 10 : disk I/O error"), SizeIs(1));
    EXPECT_TRUE(file.Exists());
}

// The log tells each move of the layout from its start to its end, with what it counted on the way.
TEST_F(LayoutFile, EachMoveOfTheLayoutLogsItsSteps)
{
    const auto expectLogged = [](const QStringList& lines) {
        for (const QString& line : lines)
            EXPECT_THAT(logged(line), SizeIs(1)) << line.toStdString();
    };
    restartLog();
    // A field with an empty column name has no column in the database. The row for it in
    // im_db_fields, inserted next, is stale, and saving the layout has to delete it.
    addField("address", "Remark", "text", "Bool3 = 1, DBFieldName = ''");
    execute("INSERT INTO im_db_fields (GUID, Modul, DBFieldName) VALUES ('Remark', 'address', 'Remark')");
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    EXPECT_EQ(count("im_db_fields WHERE GUID = 'Remark'"), 0);
    const QString saving = "[imDB.imCopyScreenFieldFromMemoryToDBRows] ";
    expectLogged({saving + "Try : DELETE FROM im_db_fields WHERE DBFieldName <> ",
                  saving + "START inserting records into im_screen_fields at : ",
                  saving + "END inserting records into im_screen_fields at : "});

    const qint64 fields = count("im_screen_fields");
    ASSERT_TRUE(reopen());
    // A new session starts with an empty table in memory and fills it from the main database, so
    // the count goes from 0 to the number of stored fields.
    expectLogged({"[imDB.imCopyScreenFieldDefaultsToDBMemoryRows] imTempTables.screen_fields.reccount, Before : 0, "
                  "After : " +
                  QString::number(fields)});

    execute("DELETE FROM im_screen_fields");
    ASSERT_TRUE(imDB::imCopyScreenFieldDefaultsToDB(imDB::imGetScreenFields_RSD()));
    const QString loading = "[imDB.imCopyScreenFieldDefaultsToDBRows] ";
    expectLogged({loading + "SQL : SELECT count(1) ",
                  loading + "Number of records in im_db_fields : ", loading + "SQL : PRAGMA journal_mode = OFF;",
                  loading + "SQL : Select * from screen_fields ORDER BY priority,modul,taborder",
                  loading + "START inserting records into im_screen_fields at : ",
                  loading + "END inserting records into im_screen_fields at : "});
    EXPECT_THAT(logged("sqlitedb.ErrorMessage"), IsEmpty());

    // Makes the counting of im_db_fields fail, the first step of loading the default layout. The
    // call returns false, leaves the reason in imLastErrorMessage and logs the statement; it does
    // not go on with an unknown count.
    const FailingStatement failure(imDB::connection(), 1, "NumRecs");
    EXPECT_FALSE(imDB::imCopyScreenFieldDefaultsToDB(imDB::imGetScreenFields_RSD()));
    EXPECT_EQ(imDB::imLastErrorMessage, "Couldn't retrieve number of records in table db_fields: disk I/O error");
    expectLogged({loading + "imDB.imCopyScreenFieldDefaultsToDB : failed to retrieve recordcount from table db_fields. "
                            "SELECT count(1) "});
}

// Columns that cannot be read leave the session with those it has.
// Each login reads the default layout through its copy, which is written anew from the program's file every time, also
// where the copy that the last login left holds the same bytes, and where it holds others.
TEST_F(LayoutFile, TheDefaultLayoutsCopyIsWrittenAnewEachTime)
{
    const FolderItem original = SpecialFolder::Resources().Child("screenfields.rsd");
    const FolderItem copy = imDB::imGetScreenFields_RSD();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.readAll(), original.readAll());
    // A copy is written beside the file it replaces, and so is a file of its own.
    const auto fileNumber = [&] {
        struct stat status {};
        return ::stat(QFile::encodeName(copy.NativePath()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    const ino_t made = fileNumber();
    EXPECT_EQ(imDB::imGetScreenFields_RSD().NativePath(), copy.NativePath());
    EXPECT_NE(fileNumber(), made);
    EXPECT_EQ(copy.readAll(), original.readAll());
    // One flipped bit leaves the size as it was, so a comparison of sizes alone would take this
    // copy for a good one. The loop adds a copy cut off after 4096 bytes and an empty one.
    QByteArray altered = original.readAll();
    altered[100] = char(altered[100] ^ 1);
    for (const QByteArray& stale : {altered, original.readAll().left(4096), QByteArray()}) {
        copy.writeAll(stale);
        EXPECT_EQ(imDB::imGetScreenFields_RSD().readAll(), original.readAll()) << stale.size();
    }
}

TEST_F(LayoutFile, TheListColumnsInMemorySayWhatFailed)
{
    const auto inMemory = [] {
        return imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM listcolumns").IntegerValue();
    };
    const qint64 before = inMemory();
    // The two places where the reload can fail: reading from the support database, and clearing
    // the table in memory. Neither may cost the session its columns, so the number of rows in
    // memory must be the same after both.
    const std::tuple<Database*, const char*, const char*> cases[] = {
        {imDB::SUPRT->SupportDB.get(), "FROM listcolumns",
         "Couldn't retrieve listcolumn settings from support database!\n\ndisk I/O error\nSQL: SELECT * FROM "
         "listcolumns "
         "WHERE DB_GUID = ?"},
        {imDB::imTempTables.get(), "DELETE FROM listcolumns",
         "Couldn't clear temporary listcolumns table in memory! \n\ndisk I/O error\nSQL: DELETE FROM listcolumns"},
    };
    for (const auto& [database, statement, message] : cases) {
        const FailingStatement failure(*database, 1, statement);
        EXPECT_FALSE(imDB::imCopyListcolumnsToDBMemory());
        EXPECT_THAT(messages(), ElementsAre(StartsWith(message)));
        // The message carries the step and the statement, while imLastErrorMessage holds the bare
        // reason.
        EXPECT_EQ(imDB::imLastErrorMessage, "disk I/O error");
        EXPECT_EQ(inMemory(), before);
    }
}

// The script menus are those of the session, which the menu editor may have changed without saving them yet.
TEST_F(LayoutFile, TheExportedScriptMenusAreThoseInMemory)
{
    execute("UPDATE im_scriptmenu SET MenuName = 'stored only'");
    answerFile(file.NativePath());
    imDB::imExportScreenSettingsDatabase();

    const auto exported = openFile(file);
    EXPECT_EQ(exported->SelectValue("SELECT COUNT(*) FROM scriptmenu WHERE MenuName = 'stored only'").IntegerValue(),
              0);
    // Without this comparison an export with no menus at all would pass the check above, as it
    // holds no changed name either.
    EXPECT_EQ(exported->SelectValue("SELECT COUNT(*) FROM scriptmenu").IntegerValue(),
              imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM scriptmenu").IntegerValue());
}

TEST_F(LayoutFile, AnIncompleteOrHostileFileChangesNothing)
{
    struct Case {
        const char* tampering;
        bool isAsked;
        const char* problem;
    };
    // Cases with false fail on the structure of the file, before the user is asked: missing tables
    // or columns, no fields, a view in place of a table, group boxes nested too deep. Those with
    // true fail after the answer, on names and values. The view named scripts would yield rows
    // without end, so it has to be refused without being read through. In the last case two boxes
    // name each other as parent, a ring without an outermost box, which must end in the same
    // refusal as the long chains.
    const Case cases[] = {
        {"DROP TABLE customproperties", false, "no such table: customproperties"},
        {"DROP TABLE scriptmenu; CREATE TABLE scriptmenu (id)", false, "Missing import column: scriptmenu.BoxName"},
        {"DELETE FROM screen_fields", false, "no layout fields"},
        {"DROP TABLE scripts; CREATE VIEW scripts AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i FROM n) "
         "SELECT i FROM n",
         false, "import section: scripts"},
        {"DELETE FROM screen_fields WHERE Modul = 'link_adr_evt' AND DBFieldName = 'id_evt'", true,
         "link_adr_evt lacks the column id_evt"},
        {"INSERT INTO templates (DotName) VALUES ('../../.profile')", true, "Invalid filename"},
        {"INSERT INTO screen_fields (Modul, DBFieldName, DBFieldType) VALUES ('script', 'a', 'text')", true,
         "unknown module"},
        {"UPDATE screen_fields SET DBFieldName = 'x FROM im_files --' WHERE DBFieldName = 'LastName'", true,
         "Use only letters"},
        // The address list keeps its order in columns of this name, which the field's column would replace.
        {"UPDATE screen_fields SET DBFieldName = 'order_LastName' WHERE DBFieldName = 'Street'", true,
         "order_LastName"},
        {"UPDATE screen_fields SET DBFieldName = 'ORDER_Kept' WHERE DBFieldName = 'Street'", true, "ORDER_Kept"},
        {"UPDATE screen_fields SET IsNotNull = 1 WHERE DBFieldName = 'FirstName'", true,
         "Default value for existing records is missing: FirstName"},
        // Each group box in the one before, 5,000 deep: the fourth lies in three containers, one more than a screen
        // has.
        {"INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ParentName, ControlType) "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "SELECT 'deep-' || i, 'WindowMain', 'address', 'imGB_Deep' || i, "
         "CASE i WHEN 1 THEN 'imDataBox1' ELSE 'imGB_Deep' || (i - 1) END, 'groupbox' FROM n",
         false, "deeper than a screen can hold them: WindowMain/address/imGB_Deep4"},
        // The same chain with each parent named in capitals, which the screens find all the same.
        {"INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ParentName, ControlType) "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "SELECT 'deep-' || i, 'WindowMain', 'address', 'imGB_Deep' || i, "
         "CASE i WHEN 1 THEN 'IMDATABOX1' ELSE 'IMGB_DEEP' || (i - 1) END, 'groupbox' FROM n",
         false, "deeper than a screen can hold them: WindowMain/address/imGB_Deep4"},
        {"INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ParentName, ControlType) VALUES "
         "('a', 'WindowLink', 'link_adr_evt', 'imGB_A', 'imGB_B', 'groupbox'), "
         "('b', 'WindowLink', 'link_adr_evt', 'imGB_B', 'imGB_A', 'groupbox')",
         false, "deeper than a screen can hold them: WindowLink/link_adr_evt/imGB_A"},
    };
    execute("INSERT INTO im_addresses (LastName) VALUES ('Meier')");
    const QStringList before = stateOfDatabase();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tampering);
        exportAndTamper(test.tampering);
        // The refusal is the last message; where the user was asked, the question stands before it
        // in the list.
        EXPECT_THAT(importThroughTheMenu(test.isAsked).back(),
                    AllOf(StartsWith("Import Failed"), HasSubstr(test.problem)));
        // Comparing inside EXPECT_TRUE keeps a failure short: EXPECT_EQ would print both states of
        // the whole database.
        EXPECT_TRUE(stateOfDatabase() == before);
    }
}

// The name is shown as it is: the masking of literals that the log does must not reach the user's message.
TEST_F(LayoutFile, ARefusedNameIsShownWhole)
{
    exportAndTamper("UPDATE screen_fields SET DBTableName = 'Occupations\"; SELECT * FROM im_files WHERE \"1' "
                    "WHERE DBFieldName = 'LastName'");
    EXPECT_THAT(importThroughTheMenu(true).back(),
                EndsWith("names the column or table \"Occupations\"; SELECT * FROM im_files WHERE \"1\". Use only "
                         "letters, digits and \"_\", and no digit first."));
}

TEST_F(LayoutFile, ADamagedFileIsRefusedBeforeAnyQuestion)
{
    constexpr int kPage = 4096;
    imDB::writeLayoutFile(file);
    // Kept in memory, since the loop overwrites the file with each damaged form.
    const QByteArray sound = file.readAll();
    // The forms range from no content to nearly sound. The last keeps its length and its header
    // and has just the 4096 bytes from offset 40960 set to zero, so a look at the header or the
    // size does not reveal it.
    for (const QByteArray& damaged :
         {QByteArray(), QByteArray("Dear Sir"), QByteArray(kPage, 'x'), sound.left(sound.size() / 2),
          QByteArray(sound).replace(10 * kPage, kPage, QByteArray(kPage, '\0'))}) {
        file.writeAll(damaged);
        EXPECT_THAT(importThroughTheMenu(false), ElementsAre(HasSubstr("Could not read the layout")));
        EXPECT_TRUE(file.readAll() == damaged);
    }
    // The refusal comes before the backup: a file that cannot be read must not cost a copy of the
    // database.
    EXPECT_THAT(backups(), IsEmpty());
}

TEST_F(LayoutFile, TheCheckOfKeysLooksAtRows)
{
    // Blanks alone do not count as a GUID. The third case is one that passes: a name of three dots
    // is a valid file name, unlike one that leads to a parent folder, and so its problem is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO scripts (GUID) VALUES ('  ')", "A script has no GUID."},
        {"INSERT INTO applescripts (ScriptName) VALUES ('a:b')", "Invalid filename in the layout."},
        {"INSERT INTO templates (DotName) VALUES ('...')", ""},
    };
    for (const auto& [tampering, problem] : cases) {
        exportAndTamper(tampering);
        // Starts with a text from before, because the check has to clear it when it finds nothing
        // wrong. Otherwise a valid file would be reported with an old error.
        QString errorText = "earlier";
        const bool valid = imDB::imValidateLayoutImportSource(*openFile(file), errorText, false);
        EXPECT_EQ(errorText, problem);
        EXPECT_EQ(valid, errorText.isEmpty());
    }
}

TEST(LayoutSourceColumns, AreTheKeysOrAllThatTheImportReads)
{
    // The table name is given in mixed case and must be found all the same. With true the function
    // lists what the import reads, with false just the key columns; for scripts the two differ in
    // id, which is a key but is not read. A table that it does not know gives an empty list.
    const QStringList fields = imDB::imLayoutSourceColumns("Screen_Fields", true);
    EXPECT_EQ(fields.size(), 53);
    EXPECT_THAT(fields.mid(0, 4), ElementsAre("GUID", "LastUpdated", "id", "Priority"));
    EXPECT_EQ(fields.back(), "JSON");
    EXPECT_THAT(imDB::imLayoutSourceColumns("scripts", true), AllOf(SizeIs(11), Not(Contains("id"))));
    const std::pair<const char*, QStringList> keys[] = {
        {"screen_fields", {"id"}},
        {"scripts", {"id", "GUID"}},
        {"scriptmenu", {"id"}},
        {"listcolumns", {"id"}},
        {"list_columnwidths", {"id"}},
        {"customproperties", {"id"}},
        {"applescripts", {"id", "ScriptName"}},
        {"templates", {"id", "DotName"}},
        {"files", {}},
    };
    for (const auto& [table, columns] : keys)
        EXPECT_EQ(imDB::imLayoutSourceColumns(table, false), columns) << table;
    EXPECT_THAT(imDB::imLayoutSourceColumns("modul_info", true), IsEmpty());
}

TEST_F(LayoutFile, AnImportLogsEachOfItsStepsInOrder)
{
    restartLog();
    imDB::writeLayoutFile(file);
    const QString fields = QString::number(count("im_screen_fields"));
    EXPECT_THAT(importThroughTheMenu(true), Contains(HasSubstr("was successful")));
    const std::string path = file.NativePath().toStdString();
    const std::string fieldCount = fields.toStdString();
    // The order matters as much as the texts: the backup is logged before the first step that
    // changes the database, and the trigger on deleted fields is dropped before the fields are
    // cleared.
    EXPECT_THAT(loggedLines("[imDB.imImportScreenFieldDefaultsToDBRows]"),
                ElementsAre(StartsWith("[imDB.imImportScreenFieldDefaultsToDBRows] : Initializing configuration "
                                       "import from : " +
                                       path),
                            EndsWith(" : Layout Import : Backup is done!"),
                            EndsWith(" : Layout Import : " + path + " : Records found to import : " + fieldCount),
                            EndsWith(" : Layout Import : Dropped Trigger im_trg_screenfields_delete"),
                            EndsWith(" : Layout Import : Cleared records from imDatabase.screen_fields!"),
                            HasSubstr("] START inserting records into im_screen_fields at : 2"),
                            HasSubstr("] END inserting records into im_screen_fields at : 2")));
    EXPECT_THAT(logged("[imDB.imImportScriptsAndSettingsRows]"),
                ElementsAre("[imDB.imImportScriptsAndSettingsRows] : Layout Import : Import is done, must restart "
                            "client app now!"));
    restartLog(); // the restart ended the session

    const QString reset = "[imDB.imImportScreenFieldDefaultsToDBAfterRESETRows]";
    // The first reset is declined and the second confirmed. The log must show two entries for the
    // first, start and cancellation, and four for the second, with no backup made for the one that
    // was declined.
    answer("No");
    imDB::imImportScreenFieldDefaultsToDBAfterRESET();
    answer("Yes");
    imDB::imImportScreenFieldDefaultsToDBAfterRESET();
    EXPECT_THAT(loggedLines(reset), ElementsAre(HasSubstr("Initializing configuration import from : "),
                                                (reset + " :  Configuration import canceled by user").toStdString(),
                                                HasSubstr("Initializing configuration import from : "),
                                                (reset + " : Layout Import : Backup is done!").toStdString(),
                                                HasSubstr("] START inserting records into im_screen_fields at : 2"),
                                                HasSubstr("] END inserting records into im_screen_fields at : 2")));
    messages();

    restartLog();
    // With its folder gone the backup cannot be written, and the import has to stop there.
    App().vFolderBackup.RemoveFolderAndContents();
    EXPECT_THAT(importThroughTheMenu(true).back(),
                StartsWith("Import Failed\n\nDatabase Backup could not be executed\n\n"));
    EXPECT_THAT(loggedLines("Database Backup could not be executed"),
                ElementsAre("[imDB.imImportScreenFieldDefaultsToDBRows] : Layout Import : Database Backup could not be "
                            "executed!"));
}

// The backup before an import copies the whole file, seconds at a million records: the windows paint meanwhile, behind
// the wheel, which keeps every other input out until the copy has ended.
TEST_F(LayoutFile, AnImportBacksTheFileUpWhileTheWindowsPaintBehindTheWheel)
{
    imDB::writeLayoutFile(file);
    const auto before = App().vFolderBackup.Children().size();
    {
        // Has to exist before the import starts, to note what the wheel says while the window
        // takes its events. The block ends it before the backups are counted.
        const WatchedWheel wheel;
        EXPECT_THAT(importThroughTheMenu(true), Contains(HasSubstr("was successful")));
        EXPECT_THAT(wheel.saidWhileTheWindowTookItsEvents(), ElementsAre("Creating Backup of Database ..."));
    }
    EXPECT_EQ(App().vFolderBackup.Children().size(), before + 1);
}

// Each failing statement is logged with the text of its step and the statement, the user learns why, and the whole
// import is undone.
TEST_F(LayoutFile, EachStepOfAnImportReportsItsOwnFailure)
{
    restartLog();
    // The order of these inserts sets up the two ways of the import. Letter.rtf and Mail.scpt are
    // stored before the file is written, so the import finds them on both sides and updates them.
    // The script and the template named orphan come after it, are missing in the file, and make
    // the import run its statements that delete orphans.
    execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('Letter.rtf', 'QUJD')");
    execute("INSERT INTO im_applescripts (ScriptName, ScriptFile) VALUES ('Mail.scpt', 'QUJD')");
    imDB::writeLayoutFile(file);
    execute("INSERT INTO im_scripts (GUID, ScriptCode) VALUES ('orphan', '')");
    execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('Orphan.rtf', 'QUJD')");

    struct Case {
        const char* failing;
        QString entry;
        QString shown;
    };
    const QString import = "[imDB.imImportScreenFieldDefaultsToDBRows]";
    const QString settings = "[imDB.imImportScriptsAndSettingsRows]";
    const QString files = "[imDB.imImportTemplatesAndAppleScriptsRows]";
    const QString error = "disk I/O error";
    // Each case gives a piece of the statement that is to fail, the start of the log entry for
    // that step, and a part of the message to the user. They follow the import from the fields
    // over scripts, menus and column widths to the stored files, so the later ones fail when much
    // has already been written.
    const Case cases[] = {
        {"modul_info", import + " Layout import failed : " + error + ", DELETE FROM im_modul_info",
         "Import Failed\n\n" + error},
        {"db_fields SET", import + " : failed to zap table db_fields. UPDATE im_db_fields SET LastUpdated=NULL",
         "Import Failed. \n\n\n\nCould not clear table db_fields: " + error},
        {"DROP TRIGGER", import + " ERROR : could not drop trigger trg_screenfields_delete : " + error,
         "Import Failed\n\nERROR : could not drop trigger trg_screenfields_delete : " + error},
        {"DELETE FROM im_screen_fields", import + " imDatabase.ErrorMessage: " + error, "Import Failed\n\n" + error},
        {"INSERT INTO `im_screen_fields`",
         "[imDB.imInsertFieldDetailsRows] ERROR : Saving to table screen_fields failed! " + error,
         "Import Failed\n\nERROR : Saving to table screen_fields failed!\n\n" + error},
        {"numrec FROM im_scripts",
         settings + " : Layout Import : Import of Scripts failed. " + error +
             " : SELECT COUNT(*) AS numrec FROM im_scripts WHERE GUID = ?",
         "Import Failed\n\nImport of scripts failed\n\n" + error},
        {"UPDATE im_scripts",
         settings + " : Layout Import : Import of Scripts failed. " + error + " : UPDATE im_scripts",
         "Import of scripts failed"},
        {"SELECT id, GUID FROM im_scripts",
         settings + " : Layout Import : Checking for orphaned scripts failed. " + error + " : SELECT id, GUID",
         "Import of scripts failed"},
        {"DELETE FROM im_scripts WHERE id",
         settings + " : Layout Import : Deleting orphaned script failed. " + error + " : DELETE FROM im_scripts",
         "Import of scripts failed"},
        {"DELETE FROM im_scriptmenu",
         settings + " : Clearing table scriptmenu failed : Import of scriptmenu failed. " + error +
             " : DELETE FROM im_scriptmenu",
         "Import of table scriptmenu failed"},
        {"INSERT INTO `im_scriptmenu`",
         settings + " ERROR : Import of table scriptmenu failed : " + error + " : INSERT INTO `im_scriptmenu` (`id`,",
         "Import of table scriptmenu failed"},
        {"INSERT INTO `im_list_columnwidths`",
         settings + " ERROR : Import of table list_columnwidths failed. " + error + " : INSERT INTO",
         "Import of table list_columnwidths failed"},
        {"DELETE FROM im_customproperties",
         settings + " : Clearing table customproperties failed : Import of customproperties failed. " + error,
         "Import of table customproperties failed"},
        {"numrec FROM im_applescripts", files + " : Layout Import : Import of AppleScript failed. " + error,
         "Import of applescripts failed"},
        {"UPDATE im_applescripts", files + " : Layout Import : Import of AppleScripts failed. " + error,
         "Import of applescripts failed"},
        {"numrec FROM im_templates", files + " : Layout Import : Import of Template failed. " + error,
         "Import of templates failed"},
        {"SELECT id, DotName", files + " : Layout Import : Checking for orphaned templates failed. " + error,
         "Import of templates failed"},
        {"DELETE FROM im_templates WHERE",
         files + " : Layout Import : Deleting orphaned template failed. " + error + " : DELETE FROM im_templates",
         "Import of templates failed"},
    };
    const QStringList before = stateOfDatabase();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.failing);
        // The log runs on through all the cases, so the entries found before the import are
        // subtracted: the failing step must add exactly one.
        const qsizetype earlier = logged(test.entry).size();
        std::vector<std::string> shown;
        {
            const FailingStatement failure(imDB::connection(), 1, test.failing);
            shown = importThroughTheMenu(true);
            // Makes sure that the chosen statement was reached. If its wording changed, nothing
            // would fail, and this line says so more plainly than the mismatched messages below.
            EXPECT_TRUE(failure.happened());
        }
        EXPECT_THAT(shown.back(), AllOf(StartsWith("Import Failed"), HasSubstr(test.shown.toStdString())));
        EXPECT_EQ(logged(test.entry).size(), earlier + 1) << test.entry.toStdString();
        // Also holds for the cases near the end of the import, where the fields and scripts have
        // already been replaced and must all be rolled back.
        EXPECT_TRUE(stateOfDatabase() == before);
    }

    // A reset empties the tables of scripts and stored files first, and stops at the first that fails.
    const FailingStatement failure(imDB::connection(), 1, "DELETE from im_scriptmenu");
    answer("Yes");
    imDB::imImportScreenFieldDefaultsToDBAfterRESET();
    EXPECT_THAT(
        messages().back(),
        StrEq(("(Initializing table scriptmenu failed): " + error + "\n\nDELETE from im_scriptmenu").toStdString()));
    EXPECT_THAT(logged(error), Contains(error));
    messages();
}

TEST_F(LayoutFile, AResetAsksFirstAndKeepsTheRecords)
{
    // Taken while the database still has the scripts it was created with. They are deleted further
    // down, so that the number seen after the reset can come from the default layout alone.
    const qint64 defaultScripts = count("im_scripts");
    addField("address", "Shoe");
    applyLayout();
    execute("INSERT INTO im_addresses (LastName, Shoe) VALUES ('Meier', '42')");
    execute("DELETE FROM im_scripts");

    answer("No");
    imDB::imImportScreenFieldDefaultsToDBAfterRESET();
    // Still 0 after the answer No: declining must not restore anything.
    EXPECT_EQ(count("im_scripts"), 0);
    answer("Yes");
    imDB::imImportScreenFieldDefaultsToDBAfterRESET();
    EXPECT_THAT(messages(), Contains(HasSubstr("was successful")));
    ASSERT_TRUE(reopen());

    EXPECT_EQ(count("im_scripts"), defaultScripts);
    // The reset removes the added column together with the value stored in it; the address itself
    // has to stay.
    EXPECT_THAT(columnsOf("im_addresses"), Not(Contains("Shoe")));
    EXPECT_EQ(count("im_addresses WHERE LastName = 'Meier'"), 1);
}

TEST_F(LayoutFile, ABackendThatMigratesByItselfGetsTheWholeJob)
{
    // A backend that also implements IDBLayoutMigration takes over the import. This one notes the
    // jobs it is given and refuses each, with an error that must reach the user as it was
    // recorded.
    struct MigratingBackend : imDB_SQLITE, IDBLayoutMigration {
        bool ImportLayout(const FolderItem& file, bool afterReset, const QString&, const QString&) override
        {
            jobs << (afterReset ? QString("reset") : file.Name());
            recordError(DatabaseException("Other users are logged in."));
            return false;
        }
        QStringList jobs;
    };
    const auto backend = makeRef<MigratingBackend>();
    imDB::imDatabase = backend;
    // This text is no layout, yet the import must not refuse it: the file is handed to the
    // backend, and judging it is the backend's task.
    file.writeText("checked by the backend");

    answerFile(file.NativePath());
    answer("Continue");
    imDB::imImportScreenFieldDefaultsToDB();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Import layouts?"), "Other users are logged in."));
    // Cancel comes first and must not reach the backend. That is why the list of jobs below holds
    // one reset although it was asked for twice.
    for (const char* button : {"Cancel", "Continue"}) {
        answer(button);
        imDB::imImportScreenFieldDefaultsToDBAfterRESET();
        EXPECT_THAT(messages().front(), AllOf(StartsWith("Restore default layouts?"),
                                              HasSubstr("translations of the screen texts are removed too")));
    }

    EXPECT_THAT(backend->jobs, ElementsAre("layout.rsd", "reset"));
    // No backup is made here either, as the whole job lies with the backend.
    EXPECT_THAT(backups(), IsEmpty());
}

} // namespace
