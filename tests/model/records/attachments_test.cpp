/*
 * Runs attached files through import, edit, save, cancel, duplication, deletion and restart, and
 * checks that the files stored in im_files agree with the list in the Attachments field of the
 * address. An imported file gets its im_files row at once, while the record's list follows with
 * the save; im_files_pending names the rows in between. Edits happen in a working copy on disk,
 * which a save or a duplication reads back when it is newer than the stored file. The tests
 * compare tables, file contents and the messages shown, since a refused file has to be reported
 * too.
 */
#include "controls/containers/panel_box.h"
#include "controls/fields/file_box.h"
#include "core/log/log.h"
#include "core/util/file_helpers.h"
#include "model/records/record_files.h"
#include "platform/base/formats/dates.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/process.h"
#include "support/failing_statement.h"
#include "support/records_fixture.h"
#include "windows/records/module_sql.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Each test starts with one saved address, id 1, whose list names one file, letter.txt holding
// "first". Counts of im_files therefore start from 1.
class Attachments : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        addAddresses({"Meier"});
        const FolderItem file = SpecialFolder::UserHome().Child("letter.txt");
        file.writeText("first");
        edit(1);
        box()->imFileImportedSaveToDB(file);
        save();
    }

    static Ref<imFilebox> box() { return find<imFilebox>("imFB_adr_Attachments"); }

    // The time is set after the write, which would otherwise replace it. A date in 2040 is later
    // than that of the stored file, so the copy counts as edited, and it gives the tests a fixed
    // time to compare.
    static void editWorkingCopy(const QString& content)
    {
        const FolderItem copy = box()->imResolveFile(0);
        copy.writeText(content);
        copy.SetModificationDateTime(dates::fromSql("2040-01-02 03:04:05"));
    }

    // The column holds the content as Base64 text. The query picks no row, so it suits tests with
    // a single file.
    static QByteArray storedContent() { return QByteArray::fromBase64(value("SELECT File FROM im_files").BlobValue()); }
};

TEST_F(Attachments, AnEditedCopyIsStoredWithTheRecordOrElseReported)
{
    const QString entry = value("SELECT Attachments FROM im_addresses").StringValue();
    edit(1);
    // An emptied copy is not stored: the save names the file in a message and leaves both the list
    // entry and the stored content as they were.
    editWorkingCopy("");
    save();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("letter.txt")));
    EXPECT_EQ(value("SELECT Attachments FROM im_addresses").StringValue(), entry);
    EXPECT_EQ(storedContent(), "first");

    edit(1);
    editWorkingCopy("second");
    save();
    EXPECT_EQ(storedContent(), "second");
    // The new content replaces that of the existing row; no second row is added.
    EXPECT_EQ(count("im_files"), 1);
    EXPECT_EQ(box()->CellTextAt(0, 3), "2040-01-02 03:04:05");
}

// The list is written anew when a file of it is stored again: each entry then has all six fields, a date of the day
// its time, and the cells of a box with more columns stay.
TEST_F(Attachments, AListWrittenAnewHasEveryFieldOfEachEntry)
{
    const QString entry = value("SELECT Attachments FROM im_addresses").StringValue();
    // The closing delimiter is cut off so that the two further fields join the first entry, after
    // its five, instead of beginning another one.
    const QString edited = entry.chopped(QString("{*REC*}").size()) + "{*FLD*}sixth{*FLD*}seventh{*REC*}";
    const QString list = edited + "OTHER{*FLD*}other.txt{*FLD*}3{*FLD*}2030-05-06{*REC*}";
    QStringList problems;
    // No copy has been edited yet, so the list comes back character for character, even with the
    // short second entry.
    EXPECT_EQ(records::storeEditedFiles(list, "box", "[test]", problems), list);

    editWorkingCopy("second");
    const QStringList rebuilt = records::storeEditedFiles(list, "box", "[test]", problems).split("{*REC*}");
    EXPECT_THAT(problems, IsEmpty());
    // Two entries, each closed by a delimiter, split into three parts, the last one empty.
    ASSERT_EQ(rebuilt.size(), 3);
    EXPECT_THAT(rebuilt[0].split("{*FLD*}").mid(3), ElementsAre("2040-01-02 03:04:05", testing::_, "sixth", "seventh"));
    EXPECT_THAT(rebuilt[1].split("{*FLD*}"), ElementsAre("OTHER", "other.txt", "3", "2030-05-06 00:00:00", "", ""));
    EXPECT_EQ(rebuilt[2], "");
}

TEST_F(Attachments, ARemovedFileGoesWithTheSaveAndComesBackWithACancel)
{
    // The answers are set before the right click, because the menu and the question come up during
    // it.
    const auto removeFile = [this] {
        edit(1);
        find<imPanelBox>("imPanelBox_adr_Pages")->SetPanelTab(2);
        box()->SetSelectedRowIndex(0);
        answerMenu("DeleteFiles");
        answer("Delete");
        rightClick(box(), box()->cellBounds(0, 1).center());
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("remove the selected file")));
    };
    removeFile();
    press(Qt::Key_E, Qt::ControlModifier);
    // The file can be read again after the cancel, so removing it in the box is not final before
    // the save.
    EXPECT_EQ(box()->imResolveFile(0).readText(), "first");

    removeFile();
    save();
    // Neither count can be negative, so a sum of 0 means that both the file and the list are gone.
    EXPECT_EQ(count("im_files") + count("im_addresses WHERE Attachments <> ''"), 0);
}

TEST_F(Attachments, AListThatIsShownInPartSurvivesASave)
{
    const QString entry = value("SELECT Attachments FROM im_addresses").StringValue();
    // One list ends in an entry without its closing delimiter, the other is a JSON array cut off
    // in its second entry. A save that wrote back just the rows it could read would lose the rest.
    for (const QString& stored : QStringList{entry + "LAST{*FLD*}unterminated.txt", R"([["A","a.txt"],["B",)"}) {
        execute("UPDATE im_addresses SET Attachments = ?", {stored});
        edit(1);
        save();
        EXPECT_EQ(value("SELECT Attachments FROM im_addresses").StringValue(), stored);
    }
}

TEST_F(Attachments, ACellMayHoldTheListsOwnDelimiters)
{
    edit(1);
    // Put into a delimited list as it is, this text would end the entry at {*REC*} and give two
    // rows.
    box()->SetCellTextAt(0, 1, "a{*FLD*}b{*REC*}c");
    save();
    ASSERT_EQ(box()->RowCount(), 1);
    EXPECT_EQ(box()->CellTextAt(0, 1), "a{*FLD*}b{*REC*}c");
}

TEST_F(Attachments, ABoxThatIsNotSavedLeavesNoFilesBehind)
{
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET Editable = 0 WHERE ControlType = 'filebox'");
    controller().DuplicateRecord("1");
    save();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(count("im_addresses"), 2);
    // The save leaves out a box that is not editable, so no list would name a copy made for the
    // duplicate; just the source's file may remain.
    EXPECT_EQ(count("im_files"), 1);
}

TEST_F(Attachments, AListCannotNameAFileOutsideTheTemporaryFolder)
{
    im::imGetDataFolderItem("temp").Parent().Child("secret").writeText("secret");
    // Taken as folder and file name below the temporary folder, ".." and "secret" lead to the file
    // just written beside it. That file is also newer than the date in the entry, so its time
    // alone would make it an edited copy.
    const QString list = "..{*FLD*}secret{*FLD*}1{*FLD*}2000-01-01 00:00:00{*FLD*}x{*REC*}";
    QStringList problems;
    EXPECT_EQ(records::storeEditedFiles(list, "box", "[test]", problems), list);
    EXPECT_THAT(records::copyFiles(list, "box", problems).files, IsEmpty());
    EXPECT_EQ(count("im_files"), 1);
}

TEST_F(Attachments, ADuplicateGetsFilesOfItsOwnWhichACancelRemoves)
{
    const QString guid = value("SELECT GUID FROM im_files").StringValue();
    // This list is in the JSON form. Its second entry has no row in im_files, so one file is
    // copied, making 2, and lost.pdf is reported.
    execute("UPDATE im_addresses SET Attachments = ?",
            {QString(R"([["%1","letter.txt"],["GONE","lost.pdf"]])").arg(guid)});
    controller().DuplicateRecord("1");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("lost.pdf"), "This is a duplicated record!"));
    EXPECT_EQ(count("im_files"), 2);
    controller().msql->Delete_NewlyAddedFiles_WhenCanceling();
    EXPECT_THAT(rows("SELECT GUID FROM im_files"), ElementsAre(guid));
}

// The stored file changes after its working copy was written, as another user's save of it does: the copy, older than
// the stored file, is no edit of it, and the duplicate gets the stored file.
TEST_F(Attachments, ADuplicateCopiesTheStoredFileNotAnOlderWorkingCopy)
{
    const QString guid = value("SELECT GUID FROM im_files").StringValue();
    // Reading the file here puts the working copy on disk before the stored content changes;
    // resolved later, it could not be the older one.
    ASSERT_EQ(box()->imResolveFile(0).readText(), "first");
    execute("UPDATE im_files SET File = ?, FileModified = '2040-01-02 03:04:05'",
            {QString::fromLatin1(QByteArray("second").toBase64())});
    controller().DuplicateRecord("1");
    EXPECT_THAT(messages(), ElementsAre("This is a duplicated record!"));
    const QStringList copies = rows("SELECT File FROM im_files WHERE GUID <> ?", {guid});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(copies[0].toLatin1()), "second");
}

TEST_F(Attachments, AnEmptyFileIsNotCopiedAndNotLoggedAsARefusal)
{
    editWorkingCopy("");
    controller().DuplicateRecord("1");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("letter.txt"), "This is a duplicated record!"));
    EXPECT_EQ(count("im_files"), 1);
    // The log is flushed first, so that the entries looked for below are in the file when it is
    // read.
    imLog::Flush();
    const QString log = imLog::Files().back().readText();
    EXPECT_FALSE(log.contains("DuplicateFileSaveRows"));
    EXPECT_TRUE(log.contains("Filebox files not duplicated : imFB_adr_Attachments"));
}

TEST_F(Attachments, ASavedDuplicateSurvivesTheDeletionOfItsSource)
{
    controller().DuplicateRecord("1");
    EXPECT_THAT(messages(), ElementsAre("This is a duplicated record!"));
    save();
    EXPECT_EQ(controller().msql->Delete({"1"}).deleted, 1);
    // The join pairs an address with a file whose GUID its list contains. A duplicate still naming
    // its source's GUID would give no row here, as that file went with address 1.
    EXPECT_THAT(
        rows("SELECT a.id, LastName, FileName FROM im_addresses a, im_files f WHERE instr(Attachments, f.GUID)"),
        ElementsAre("2|Meier|letter.txt"));
    EXPECT_EQ(count("im_files"), 1);
}

TEST_F(Attachments, ADeletionThatFailsHalfwayLeavesTheFiles)
{
    // The failure strikes in a statement on a linked table, partway through the deletion. The sum
    // of 2 below is the one file and the one address, both still there.
    const FailingStatement failure(imDB::connection(), 1, "DELETE FROM im_link_adr_loc");
    answer("Delete");
    EXPECT_EQ(controller().DoDetailDelete(), 0);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("delete this record"), HasSubstr("disk I/O error")));
    EXPECT_EQ(count("im_files") + count("im_addresses"), 2);
}

// The database as a kill leaves it while a file is attached and the record not yet saved. This test is one run of the
// program throughout, so the kill is told by the run that the table names.
TEST_F(Attachments, WhatARunLeftUnsavedIsRemovedAtTheNextLoginAndNothingElse)
{
    const QString saved = value("SELECT GUID FROM im_files").StringValue();
    edit(1);
    for (const char* name : {"unsaved.txt", "going-on.txt"}) {
        const FolderItem file = SpecialFolder::UserHome().Child(name);
        file.writeText(name);
        ASSERT_TRUE(box()->imFileImportedSaveToDB(file));
    }
    EXPECT_EQ(count("im_files_pending"), 2);
    // A changed fourth part, such as "12" turned into "120", names a run other than this one. Just
    // unsaved.txt is assigned to it; going-on.txt stays with the current run and must survive the
    // login.
    QStringList ended = process::identity().split(u'/');
    ended[3] += "0";
    execute("UPDATE im_files_pending SET Run = ? WHERE GUID IN (SELECT GUID FROM im_files WHERE FileName = ?)",
            {ended.join(u'/'), "unsaved.txt"});
    // The copy is taken before stop(), since an orderly end could tidy up what a kill leaves
    // behind. It then takes the place of the database before the next start.
    const FolderItem database = dataFolder().Child("database.kvadb");
    FolderItem killed = database.Parent().Child("killed.kvadb");
    database.CopyTo(killed);
    stop();
    database.Remove();
    killed.MoveTo(database);
    start();
    EXPECT_THAT(rows("SELECT FileName FROM im_files ORDER BY FileName"), ElementsAre("going-on.txt", "letter.txt"));
    EXPECT_EQ(count("im_files_pending"), 1);
    EXPECT_EQ(value("SELECT GUID FROM im_files WHERE FileName = 'letter.txt'").StringValue(), saved);
}

TEST_F(Attachments, ASaveConfirmsTheFilesThatItListsAndACancelTakesTheRest)
{
    edit(1);
    const FolderItem file = SpecialFolder::UserHome().Child("second.txt");
    file.writeText("second");
    ASSERT_TRUE(box()->imFileImportedSaveToDB(file));
    EXPECT_EQ(count("im_files_pending"), 1);
    save();
    EXPECT_EQ(count("im_files_pending"), 0);

    edit(1);
    ASSERT_TRUE(box()->imFileImportedSaveToDB(SpecialFolder::UserHome().Child("letter.txt")));
    imMenuToolbarActions::imEditCancel();
    // The cancel takes the third file and its pending row, leaving 2 + 0; had both stayed, the sum
    // would be 3 + 1.
    EXPECT_EQ(count("im_files") + count("im_files_pending"), 2);
}
