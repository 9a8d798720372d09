/*
 * Checks how files kept in database rows reach the disk, how the code a database carries is
 * fingerprinted, and which data folder a database works in. The copying tests store rows, run
 * imFileLoad or one of the imCopy functions, and then look at the folders and the log. Whether a
 * template is written depends on the age of the copy on disk, the soundness of the stored text and
 * the flag imDB::StoredScriptsRun. The DatabaseFolder tests get by with a data folder and texts
 * that name a database.
 */
#include "database_test.h"

#include "core/app/app.h"
#include "core/db/session/database_folder.h"
#include "core/db/session/stored_files.h"
#include "core/settings/support.h"
#include "core/util/file_helpers.h"
#include "core/util/stored_files.h"
#include "platform/base/formats/dates.h"
#include "support/failing_statement.h"

using namespace testing;

namespace {

class StoredFiles : public DatabaseTest {
protected:
    // Packing works on a file, so the content takes a detour over the disk. Each call overwrites
    // the same file, which does no harm since the packed text is returned at once.
    static QString compressed(const QString& content)
    {
        const FolderItem file(support::inHome("content"));
        file.writeText(content);
        return im::GetFolderItemAsCompressedString(file);
    }

    // Binds its values, so a name such as younger's needs no doubling of the quote, and takes the
    // date as free text, so that a test can also store "soon". The same text serves as creation
    // and modification date.
    static void storeTemplate(const QString& name, const QString& stored, const QString& modified)
    {
        execute("INSERT INTO im_templates (DotName, DotFile, FileCreated, FileModified) VALUES (?, ?, ?, ?)",
                {name, stored, modified, modified});
    }
};

TEST_F(StoredFiles, AnAttachmentIsWrittenOnceAndOnlyIntoItsOwnFolder)
{
    // Beside one proper row stand a file name that climbs out of its folder, a GUID that would do
    // so as a folder name, and an empty content.
    execute("INSERT INTO im_files (GUID, FileName, File) VALUES ('a''1', 'Note.txt', 'QUJD'), ('b', '../x', 'QUJD'), "
            "('..', 'x', 'QUJD'), ('c', 'Empty.txt', '')");

    const FolderItem file = imDB::imFileLoad("a'1");
    EXPECT_EQ(file, App().vFolderTemp.Child("a'1").Child("Note.txt"));
    EXPECT_EQ(file.readText(), "ABC");
    // The edit has to survive the second load: a file already on disk is returned as it is and not
    // written again from the database.
    file.writeText("edited");
    EXPECT_EQ(imDB::imFileLoad("a'1").readText(), "edited");

    for (const QString guid : {"b", "..", "c", "unknown", ""})
        EXPECT_FALSE(imDB::imFileLoad(guid)) << guid.toStdString();
    // The refused loads must not leave a folder behind either; the one child is that of a'1.
    EXPECT_THAT(App().vFolderTemp.Children(), SizeIs(1));
}

TEST_F(StoredFiles, ATemplateReplacesOnlyAnOlderCopyAndOnlyIfItIsSound)
{
    struct Case {
        QString name, stored, modified, expected;
    };
    // Every copy on disk is dated 12:00:00. The stored date has to be later, if only by a second,
    // and the content must unpack: QUJD is valid as an attachment but not in the packed form that
    // templates use, so it counts as damaged.
    const Case cases[] = {
        {"a bad date", compressed("new"), "soon", "old"},
        {"damaged", "QUJD", "2024-01-01 12:00:01", "old"},
        {"empty", "", "2024-01-01 12:00:01", "old"},
        {"same age", compressed("new"), "2024-01-01 12:00:00", "old"},
        {"undated", compressed("new"), "", "old"},
        {"younger's", compressed("new"), "2024-01-01 12:00:01", "new"},
    };
    const FolderItem folder = App().vFolderTemplate;
    for (const Case& test : cases) {
        folder.Child(test.name).writeText("old");
        // Set after the writing, which would otherwise put the current time in its place and make
        // each copy younger than its row.
        folder.Child(test.name).SetModificationDateTime(dates::fromSql("2024-01-01 12:00:00"));
        storeTemplate(test.name, test.stored, test.modified);
    }
    // With no copy on disk there is no age to compare, and the new file takes over the date of its
    // row. The name after it would end up beside the template folder.
    storeTemplate("missing", compressed("new"), "2020-02-02 02:02:02");
    storeTemplate("../outside", compressed("new"), "");

    imDB::imCopyTemplatesToDataFolder();

    for (const Case& test : cases)
        EXPECT_EQ(folder.Child(test.name).readText(), test.expected) << test.name.toStdString();
    EXPECT_EQ(dates::sqlDateTime(folder.Child("missing").ModificationDateTime()), "2020-02-02 02:02:02");
    EXPECT_FALSE(folder.Parent().Child("outside").Exists());
    messages();
}

// Each template that is left unwritten, with a copy or without, is logged once by its name, with the reason.
TEST_F(StoredFiles, ATemplateThatIsNotWrittenIsLoggedByItsName)
{
    struct Case {
        QString name, stored, modified;
        bool hasCopy;
        QString logLine;
    };
    // Each reason is logged by the function that notices it. #!? is not even Base64, whereas QUJD
    // decodes but is not packed data; both have no copy and no date, so that only the content can
    // stop them. outdated.rtf has a copy one second older than its row and still keeps it, because
    // an empty content replaces nothing.
    const Case cases[] = {
        {"soon.rtf", compressed("new"), "soon", true,
         "[imDB.imFieldCalendarText] soon.rtf: \"soon\" is not a date of the form YYYY-MM-DD HH:MM:SS."},
        {"empty.rtf", "", "2024-01-01 12:00:01", false,
         "[imDB.imTemplateCopyRows] the stored file is empty: empty.rtf"},
        {"outdated.rtf", "", "2024-01-01 12:00:01", true,
         "[imDB.imTemplateCopyRows] the stored file is empty: outdated.rtf"},
        {"text.rtf", "#!?", "", false, "[im.SaveCompressedStringAsFolderItem] the stored file is damaged: text.rtf"},
        {"plain.rtf", "QUJD", "", false, "[im.SaveCompressedStringAsFolderItem] the stored file is damaged: plain.rtf"},
    };
    const FolderItem folder = App().vFolderTemplate;
    for (const Case& test : cases) {
        if (test.hasCopy) {
            folder.Child(test.name).writeText("old");
            folder.Child(test.name).SetModificationDateTime(dates::fromSql("2024-01-01 12:00:00"));
        }
        storeTemplate(test.name, test.stored, test.modified);
    }
    restartLog();

    imDB::imCopyTemplatesToDataFolder();

    for (const Case& test : cases) {
        EXPECT_THAT(logged(test.name), ElementsAre(test.logLine)) << test.name.toStdString();
        EXPECT_EQ(folder.Child(test.name).Exists(), test.hasCopy) << test.name.toStdString();
    }
    messages();
}

// A file put in the place of the user's own works in the user's folder: while its code is not trusted, nothing of it
// is written there over the user's files.
TEST_F(StoredFiles, AFileWritesItsCopiesOnlyWhileItsScriptsRun)
{
    const FolderItem templates = im::imGetDataFolderItem("templates"), programs = im::imGetDataFolderItem("scripts");
    templates.Child("letter.txt").writeText("Dear Anna");
    templates.Child("letter.txt").SetModificationDateTime(dates::fromSql("2020-01-01 00:00:00"));
    // By its date, ten years after that of the user's letter, this row would win; the flag alone
    // holds it back.
    storeTemplate("letter.txt", compressed("Not yours"), "2030-01-01 00:00:00");
    execute("INSERT INTO im_applescripts (ScriptName, ScriptFile) VALUES ('start.sh', ?)", {compressed("run")});

    imDB::StoredScriptsRun = false;
    imDB::imCopyTemplatesToDataFolder();
    imDB::imCopyScriptsToDataFolder();
    EXPECT_EQ(templates.Child("letter.txt").readText(), "Dear Anna");
    EXPECT_FALSE(programs.Child("start.sh").Exists());

    imDB::StoredScriptsRun = true;
    imDB::imCopyTemplatesToDataFolder();
    imDB::imCopyScriptsToDataFolder();
    EXPECT_EQ(templates.Child("letter.txt").readText(), "Not yours");
    EXPECT_EQ(programs.Child("start.sh").readText(), "run");
}

TEST_F(StoredFiles, AFileThatCannotBeReadIsLoggedAndTheOthersAreWritten)
{
    restartLog();
    storeTemplate("first.rtf", compressed("one"), "");
    storeTemplate("second.rtf", compressed("two"), "");
    {
        // The 1 stands for the first statement that begins with this text. Templates are read in
        // the order of DotName, so the failure strikes first.rtf, and second.rtf shows that the
        // loop goes on.
        const FailingStatement failure(imDB::connection(), 1, "SELECT DotFile, FileCreated");
        imDB::imCopyTemplatesToDataFolder();
        EXPECT_TRUE(failure.happened());
    }
    EXPECT_FALSE(App().vFolderTemplate.Child("first.rtf").Exists());
    EXPECT_EQ(App().vFolderTemplate.Child("second.rtf").readText(), "two");
    EXPECT_THAT(logged("[imDB.imTemplateCopyRows]"),
                ElementsAre("[imDB.imTemplateCopyRows] disk I/O error\nSELECT DotFile, FileCreated, FileModified FROM "
                            "im_templates WHERE DotName = ?"));

    // Here the listing itself fails, before a name is known: one line under another function, and
    // the call returns instead of throwing.
    const FailingStatement failure(imDB::connection(), 1, "SELECT DotName,FileModified");
    imDB::imCopyTemplatesToDataFolder();
    EXPECT_THAT(logged("[imDB.imCopyTemplatesToDataFolderRows]"),
                ElementsAre("[imDB.imCopyTemplatesToDataFolderRows] disk I/O error\nSELECT DotName,FileModified FROM "
                            "im_templates ORDER BY DotName"));
}

TEST_F(StoredFiles, TheFolderSaysWhichConnectionItBelongsTo)
{
    EXPECT_THAT(imDB::databaseFolder().Child("SQLiteDatabase.txt").readText().toStdString(),
                StartsWith("DBType : SQLiteDatabase\nPrefix : im_\nInfo   : " +
                           databaseFile().NativePath().toStdString() + "\nCreated: 2"));

    imDB::SUPRT->DBType = "MySQL Server";
    imDB::SUPRT->DBDatabaseName = "club";
    // The file name holds the type and the database but not the host, so both rounds aim at one
    // file; it keeps what the first round wrote.
    for (const QString host : {"first", "second"}) {
        imDB::SUPRT->DBHost = host;
        imDB::imWriteLocalInfoText();
    }
    EXPECT_THAT(imDB::databaseFolder().Child("MySQL Server-club.txt").readText().toStdString(),
                HasSubstr("DBName : club\nDBHost : first\n"));
}

} // namespace

// The folder of a database belongs to the databases that work in it, not to the identifier that a file claims.
// Whether a file's code runs is decided by its fingerprints: a change of anything that decides what runs, where or
// when, changes them, and a change of its description or dates does not.
TEST_F(StoredFiles, TheFingerprintsOfCodeFollowWhatDecidesWhereAndWhenItRuns)
{
    execute("DELETE FROM im_scripts");
    execute("INSERT INTO im_scripts (GUID, ScriptCode, RunOn, WindowName, ControlName, ScriptName, ControlType, "
            "Description) VALUES ('g', 'Beep', 1, 'WindowMain', 'b', 'n', 'PushButton', 'd')");
    execute("INSERT INTO im_applescripts (ScriptName, ScriptFile) VALUES ('mail.sh', 'x')");
    const auto fingerprints = [] { return imDB::storedCodeFingerprints(imDB::connection(), "im_"); };
    const QStringList before = fingerprints();
    ASSERT_EQ(before.size(), 2);
    struct Change {
        const char* table;
        const char* column;
        QVariant value;
        bool decides;
    };
    for (const auto& [table, column, value, decides] : std::vector<Change>{
             {"scripts", "ScriptCode", "Beep\nBeep", true},
             {"scripts", "GUID", "h", true},
             {"scripts", "RunOn", 2, true},
             {"scripts", "WindowName", "WindowLink", true},
             {"scripts", "ControlName", "c", true},
             {"scripts", "ControlType", "TextField", true},
             {"scripts", "ScriptName", "Application Startup", true},
             {"scripts", "Description", "other", false},
             {"scripts", "DateUpdated", "2030-01-01 00:00:00", false},
             {"scripts", "LastEditedBy", "mallory", false},
             {"applescripts", "ScriptFile", "y", true},
             {"applescripts", "ScriptName", "other.sh", true},
             {"applescripts", "FileModified", "2030-01-01 00:00:00", false},
         }) {
        // Each change is taken back, so that every row is compared with the same state. ROLLBACK
        // TO undoes the change but leaves the savepoint open; without the RELEASE the savepoints
        // would pile up.
        execute("SAVEPOINT change");
        execute(QString("UPDATE im_%1 SET %2 = ?").arg(table, column), {value});
        EXPECT_EQ(fingerprints() != before, decides) << table << "." << column;
        execute("ROLLBACK TO change");
        execute("RELEASE change");
    }
    EXPECT_EQ(fingerprints(), before);

    // A view in the table's place, whose rows may differ at each reading, cannot be vouched for.
    execute("ALTER TABLE im_scripts RENAME TO im_held");
    // The view yields the very rows of the table, so the refusal can only rest on its being a
    // view.
    execute("CREATE VIEW im_scripts AS SELECT * FROM im_held");
    EXPECT_THROW(fingerprints(), DatabaseException);
}

// The program counts its own connection's writes to the code, so that a record saved does not make it read all the
// code again; the same on the engine of encrypted files, which is older.
class CodeWrites : public OnBothEngines {};
RUN_ON_BOTH_ENGINES(CodeWrites);

TEST_P(CodeWrites, AreCountedSoThatOnlyAWriteToTheCodeReadsItAgain)
{
    bool readAgain = false;
    const QStringList first = imDB::storedCodeFingerprints(&readAgain);
    // Writes a row with its own value: a write on the counted connection, but not to the code, so
    // the fingerprints come back without a reading. The flag tells which happened.
    imDB::connection().ExecuteSQL("UPDATE im_globalsettings SET setting = setting WHERE keyname = 'DB_GUID'");
    EXPECT_EQ(imDB::storedCodeFingerprints(&readAgain), first);
    EXPECT_FALSE(readAgain);
    imDB::connection().ExecuteSQL("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode) VALUES ('g', 'n', 'Beep')");
    EXPECT_EQ(imDB::storedCodeFingerprints(&readAgain).size(), first.size() + 1);
    EXPECT_TRUE(readAgain);
    EXPECT_THAT(logged("cannot be counted"), IsEmpty());
}

TEST(DatabaseFolder, IsTheIdentifiersUnlessAnotherDatabaseWorksThere)
{
    const FolderItem data(support::inHome("data"));
    data.CreateFolder();
    const QString mine = "file:/data/mine.kvadb", stranger = "file:/data/Stranger.kvadb";
    const auto folderFor = [&](const QString& place) { return imDB::databaseFolderNameFor(data, "id", place); };
    const auto workIn = [&](const QString& name, const QString& place) {
        data.Child(name).CreateFolder();
        imDB::noteDatabaseWorkingIn(data.Child(name), place);
    };

    EXPECT_EQ(folderFor(mine), "id");
    workIn("id", mine);
    EXPECT_EQ(folderFor(mine), "id");
    // id is noted for mine, so the stranger is sent on to id-2, and once the server's database
    // works there, to id-3. After that each finds its own folder again, whatever lies before it in
    // the row.
    EXPECT_EQ(folderFor(stranger), "id-2");
    workIn("id-2", "MySQL Server:db.example.org/courses");
    EXPECT_EQ(folderFor(stranger), "id-3");
    workIn("id-3", stranger);
    EXPECT_EQ(folderFor(stranger), "id-3");
    EXPECT_EQ(folderFor("MySQL Server:db.example.org/courses"), "id-2");

    // A file where the folder should be is not passed over: the login says that it cannot make the folder.
    data.Child("other").writeText("");
    EXPECT_EQ(imDB::databaseFolderNameFor(data, "other", stranger), "other");

    // A database that the program moved keeps its folders.
    imDB::noteDatabaseFileMoved(data, FolderItem("/data/Stranger.kvadb"), FolderItem("/data/Renamed.kvadb"));
    // The move rewrites the note in id-3. The old path is thereby unknown again and finds id, id-2
    // and id-3 taken, hence id-4.
    EXPECT_EQ(folderFor("file:/data/Renamed.kvadb"), "id-3");
    EXPECT_EQ(folderFor(stranger), "id-4");
}

// A folder that an earlier version made has a note of the connection that first logged in there: that database keeps
// the folder, and any other gets one of its own.
TEST(DatabaseFolder, MadeEarlierStaysWithTheDatabaseThatFirstLoggedIn)
{
    const FolderItem data(support::inHome("data"));
    data.CreateFolder();
    struct Case {
        const char* note;
        const char* noteText;
        QString place;
        QString folder;
    };
    // For a server, DBHost and DBName of the note together have to give the place, here
    // db.example.org/courses; for a file it is the path after Info. The last case holds no note of
    // a connection, so the folder counts as free.
    const Case cases[] = {
        {"SQLiteDatabase.txt", "DBType : SQLiteDatabase\nPrefix : im_\nInfo   : /data/mine.kvadb\n",
         "file:/data/mine.kvadb", "old"},
        {"SQLiteDatabase.txt", "DBType : SQLiteDatabase\nPrefix : im_\nInfo   : /data/mine.kvadb\n",
         "file:/data/Stranger.kvadb", "old-2"},
        {"MySQL Server-courses.txt",
         "DBType : MySQL Server\nDBName : courses\nDBHost : db.example.org\nPrefix : im_\nInfo   : \n",
         "MySQL Server:db.example.org/courses", "old"},
        {"MySQL Server-courses.txt",
         "DBType : MySQL Server\nDBName : courses\nDBHost : db.example.org\nPrefix : im_\nInfo   : \n",
         "file:/data/Stranger.kvadb", "old-2"},
        {"letter.txt", "Dear Anna", "file:/data/Stranger.kvadb", "old"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.note + (" for " + test.place.toStdString()));
        // Made anew for each case, since a note left by the case before would claim the folder.
        const FolderItem old = data.Child("old");
        if (old.Exists())
            old.RemoveFolderAndContents();
        old.CreateFolder();
        old.Child(test.note).writeText(test.noteText);
        EXPECT_EQ(imDB::databaseFolderNameFor(data, "old", test.place), test.folder);
    }

    // The note is turned into one of the present form with the database that keeps the folder.
    imDB::noteDatabaseWorkingIn(data.Child("old"), "file:/data/mine.kvadb");
    EXPECT_EQ(imDB::databasesWorkingIn(data.Child("old")), QStringList({"file:/data/mine.kvadb"}));
}
