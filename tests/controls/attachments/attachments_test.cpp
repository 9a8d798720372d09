/*
 * Drives a file box through drops, menu choices, imports and drags, and compares what its rows,
 * the im_files table and the files on disk then hold. A dropped file is written to the table at
 * once, before the record is saved, so several tests turn on what a later discard or accept does
 * with it. Answers to menus, questions and file choosers are set before the action that asks for
 * them. Reading messages() also empties it, so an expectation on it covers what was shown since
 * the last reading.
 */
#include "controls/fields/container_fields.h"
#include "controls/fields/file_box.h"
#include "controls/fields/file_import.h"
#include "controls/fields/preview_field.h"
#include "controls/state/edit_state.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/util/file_helpers.h"
#include "platform/system/desktop.h"
#include "platform/ui/drag/drag_item.h"
#include "support/base/paths.h"
#include "support/failing_statement.h"
#include "support/screen_fixture.h"

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Builds one screen with a file box, a preview and, inside a tab panel of the link window, a
// second file box. The tests share the box pointer and the list of opened addresses.
class Attachments : public support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        im::imGetDataFolderItem("temp").CreateFolder();
        imDB::imDBProps->UserName = "O'Neil";
        // Records the address instead of opening it. The list is never empty after the append, so
        // the comparison is just a way to return true from the same expression.
        desktop::interceptOpening([this](const QString& url) { return (opened << url).size() > 0; });
        addField("filebox", "Files", {20, 40, 500, 150},
                 {{"FieldNames", "GUID*Name*Size*Modified*By"}, {"Text1", "0,190,70,130,*"}, {"Value2", 1}});
        addField("quicklook", "Preview", {20, 200, 200, 200});
        addLinkField("tabpanel", "Tabs", {0, 40, 400, 300}, {{"PagePanelIdx", 1}, {"Modul", "link_adr_evt"}});
        // ParentName puts this box inside the tab panel added just before, so it shows with that
        // panel and not with the main page.
        addLinkField("filebox", "LinkFiles", {220, 80, 300, 100}, {{"ParentName", "Tabs"}, {"Modul", "link_adr_evt"}});
        build();
        // The control can be looked up once build() has made it from the fields added above.
        box = mainWindow->imFB("Files");
    }

    void TearDown() override
    {
        // The interceptor captures this fixture, so it is taken away before the fixture goes.
        desktop::interceptOpening({});
        ScreenFixture::TearDown();
    }

    // The default content is 7 bytes long; the log test relies on that length. The fixed date lets
    // a test expect an exact text in the Modified column.
    static FolderItem makeFile(const QString& name, const QByteArray& content = "content")
    {
        const FolderItem file(support::inHome(name));
        file.writeAll(content);
        file.SetModificationDateTime(QDateTime(QDate(2020, 5, 1), QTime(8, 30)));
        return file;
    }

    static void dropFiles(const std::vector<FolderItem>& files)
    {
        DragItem item;
        for (const FolderItem& file : files) {
            // A new drag item offers no file yet, so the first file goes into the item as it is.
            // AddItem is needed from the second file on, or each file would take the place of the
            // one before.
            if (item.FolderItemAvailable())
                item.AddItem();
            item.SetFolderItem(file);
        }
        drop("Files", item);
    }

    // An edit of a saved record that has these files.
    void editRecordWith(const std::vector<FolderItem>& files)
    {
        startEditing();
        dropFiles(files);
        // Giving the box its own contents back makes the rows count as those of the saved record.
        // Without this they would be additions of the running edit, which discardChanges deletes
        // again.
        box->setContents(box->imListboxContentsRetrieve());
    }

    void chooseForRow(int row, const QString& item)
    {
        box->SetSelectedRowIndex(row);
        chooseFromMenu(box, item, {}, box->cellBounds(row, 1).center());
    }

    // Sorted by name, so expected lists are alphabetical whatever the order of storing.
    static QStringList storedNames() { return rows("SELECT FileName FROM im_files ORDER BY FileName"); }

    Ref<imFilebox> box;
    QStringList opened;
};

TEST_F(Attachments, AFileComesBackByteForByteWithItsDate)
{
    QByteArray bytes;
    // As 7 is odd, each run of 256 bytes holds every byte value, zero included. Adding i / 256
    // shifts the next run by one: byte 0 is 0 and byte 256 is 1, so a block that is lost or
    // swapped shows up.
    for (int i = 0; i < 70'000; ++i)
        bytes += char(i * 7 + i / 256);
    const FolderItem source = makeFile("a{*fld*}b{*REC*}.bin", bytes);
    // Dropped before any edit has begun, the file is not taken and no row appears.
    dropFiles({source});
    EXPECT_EQ(box->RowCount(), 0);

    editRecordWith({source});
    // The section skips the first column, the GUID, which cannot be foretold. In the name, an
    // asterisk right after an opening brace has become an underscore; the other asterisks stay.
    EXPECT_EQ(box->CellTextAt(0, DesktopListBox::AllColumns).section('\t', 1),
              "a{_fld*}b{_REC*}.bin\t70000\t2020-05-01 08:30:00\tO'Neil");
    // The file is stored in Base64: 70000 bytes make 23334 groups of three, the last one padded,
    // and 4 characters for each give 93336.
    EXPECT_THAT(rows("SELECT typeof(File), length(File), Description, LastEditedBy FROM im_files"),
                ElementsAre("blob|93336|Files|O'Neil"));

    // The target exists already with other content, so the save has to replace it.
    const FolderItem saved = makeFile("saved.bin", "older");
    answerFile(saved.NativePath());
    chooseForRow(0, "SaveFiles");
    EXPECT_TRUE(saved.readAll() == bytes);
    EXPECT_EQ(box->resolvedFile(0).ModificationDateTime(), source.ModificationDateTime());

    answerFile(support::inHome("missing/saved.bin"));
    chooseForRow(0, "SaveFiles");
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Failed to save file.")));
}

TEST_F(Attachments, WhatCannotBeStoredIsNamedAndTheRestIsStored)
{
    const FolderItem huge = makeFile("huge");
    // One byte over the limit, without having to write that much content.
    QFile::resize(huge.NativePath(), attachments::kLargestFileSize + 1);
    startEditing();
    // The two good files stand first and last, which shows that a refusal in between does not stop
    // the rest. All four refusals come in a single message.
    dropFiles({makeFile("first"), makeFile("empty", ""), huge, FolderItem(support::inHome("gone")),
               im::imGetDataFolderItem("temp"), makeFile("last")});
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(HasSubstr("empty: The file is empty."), HasSubstr("huge: The file is larger"),
                                  HasSubstr("gone: "), HasSubstr("temp: Only files"))));
    {
        // The insert itself succeeds and the commit fails, so the row has to be rolled back:
        // "uncommitted" is in neither the table nor the box. The block ends the failure before the
        // table is read.
        const FailingStatement failure(imDB::connection(), 1, "COMMIT");
        dropFiles({makeFile("uncommitted")});
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("uncommitted: disk I/O error")));
    EXPECT_THAT(storedNames(), ElementsAre("first", "last"));
    EXPECT_EQ(box->RowCount(), 2);
}

// Where no file can be dropped, the box's menu, which the Menu key opens, adds one that is chosen: stored as a dropped
// one is, and named where it cannot be.
TEST_F(Attachments, AFileChosenFromTheMenuIsStoredAsADroppedOneIs)
{
    // Focus comes first because the Menu key goes to the focused control.
    const auto addChosen = [this](const QString& path) {
        box->SetFocus();
        answerFile(path);
        answerMenu("AddFiles");
        press(Qt::Key_Menu);
    };
    startEditing();
    addChosen(makeFile("letter.txt").NativePath());
    EXPECT_THAT(lastMenu(), ElementsAre("Add File…"));
    EXPECT_THAT(storedNames(), ElementsAre("letter.txt"));
    EXPECT_EQ(box->SelectedRowIndex(), 0);

    addChosen(makeFile("empty", "").NativePath());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("empty: The file is empty.")));
    // With no path chosen, nothing is stored and no message is shown.
    addChosen({});
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(box->RowCount(), 1);
    EXPECT_THAT(storedNames(), ElementsAre("letter.txt"));
}

// Each step of storing a file is in the session log, in order, with what went wrong.
TEST_F(Attachments, StoringAFileLeavesItsStepsInTheLog)
{
    const QString trace = "[ScannerImport] ";
    const QString refused = "[imFilebox.imFileSaveRows] ERROR : Couldn't import file  to  database! disk I/O error";
    // The lines need not be adjacent in the log, but they must come in this order.
    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList lines;
    };
    // The cases run in one edit and build on each other: "dropped" and "imported" add a row each
    // and the others none, hence "rows=2" in the last two. The 12 encoded bytes are the Base64
    // length of the 7 bytes of "content".
    const std::vector<Case> cases{
        {"dropped",
         [] { dropFiles({makeFile("first")}); },
         {trace + "Reading source for database import", trace + "Encoded source bytes=12",
          trace + "AddRowChecked starting", trace + "AddRowChecked succeeded; committing",
          trace + "Commit error=False: "}},
        {"empty",
         [] { dropFiles({makeFile("empty", "")}); },
         {trace + "Encoded source bytes=0", trace + "Empty filename or empty file data",
          // The whole entry, apart from the error line that names the file.
          "[imFilebox.DropObject] files not saved to database\""}},
        {"refused",
         [] {
             const FailingStatement failure(imDB::connection(), 1, "INSERT");
             dropFiles({makeFile("refused")});
         },
         {trace + "AddRowChecked starting", refused}},
        {"imported",
         [] { imUI::imImportFile(makeFile("scan.pdf")); },
         {trace + "Filebox import entered: Files", trace + "Reading file metadata", trace + "Saving file to database",
          trace + "Reading source for database import", trace + "File row added; loading cache",
          trace + "Cache returned file=True", trace + "Filebox import saved=True, rows=2"}},
        {"imported and refused",
         [] {
             const FailingStatement failure(imDB::connection(), 1, "INSERT");
             imUI::imImportFile(makeFile("refused.pdf"));
         },
         {trace + "Saving file to database", refused, trace + "imFileSave returned False",
          trace + "Filebox import failed: DatabaseException: disk I/O error",
          trace + "Filebox import saved=False, rows=2"}},
    };
    startEditing();
    for (const Case& each : cases) {
        // The log keeps growing, so each case looks only at what was written after this point.
        const qsizetype start = sessionLog().size();
        each.act();
        const QString log = sessionLog().mid(start);
        qsizetype at = 0;
        for (const QString& line : each.lines) {
            const qsizetype found = log.indexOf(line, at);
            EXPECT_GE(found, 0) << each.name << ": " << line.toStdString() << "\n" << log.toStdString();
            // The search goes on behind the line just found, which enforces the order. After a
            // missing line it stays where it was, so that the remaining lines are still checked.
            at = found < 0 ? at : found + line.size();
        }
    }
    EXPECT_EQ(box->RowCount(), 2);
    messages();
}

TEST_F(Attachments, AFileIsDeletedOnlyWithTheSavedRecord)
{
    editRecordWith({makeFile("kept"), makeFile("removed")});
    const QString saved = box->imListboxContentsRetrieve();
    // The working copy is changed here so that the test can tell later whether removing the other
    // row disturbed it.
    const FolderItem editedCopy = box->imResolveFile(0);
    editedCopy.writeText("unsaved work");
    const FolderItem removedCopy = box->imResolveFile(1);

    // Neither answer confirms the deletion, so both rows stay.
    for (const char* button : {"", "Cancel"}) {
        answerMenu("DeleteFiles");
        answer(button);
        box->SetSelectedRowIndex(1);
        rightClick(box, box->cellBounds(1, 1).center());
        EXPECT_EQ(box->RowCount(), 2);
    }
    const auto removeSecond = [this] {
        box->SetSelectedRowIndex(1);
        answerMenu("DeleteFiles");
        answer("Delete");
        rightClick(box, box->cellBounds(1, 1).center());
    };

    // Removal deletes the working copy at once but leaves the stored file in the table. Discarding
    // therefore keeps "removed" and takes back "new", which was stored during this edit.
    removeSecond();
    dropFiles({makeFile("new")});
    EXPECT_FALSE(removedCopy.Exists());
    EXPECT_EQ(editedCopy.readText(), "unsaved work");
    box->discardChanges("[test]");
    EXPECT_THAT(storedNames(), ElementsAre("kept", "removed"));

    box->setContents(saved);
    removeSecond();
    dropFiles({makeFile("new")});
    // This time the edit is kept: the removed file leaves the table and the new one is accepted.
    // The discard that follows has nothing left to undo, so "new" stays.
    box->deleteRemovedFiles();
    box->acceptChanges();
    box->discardChanges("[test]");
    EXPECT_THAT(storedNames(), ElementsAre("kept", "new"));
    EXPECT_THAT(messages(), Each("Do you want to remove the selected file?"));
}

TEST_F(Attachments, OpeningWhileBrowsingWarnsFirstAndStartsNoEdit)
{
    editRecordWith({makeFile("letter.txt")});
    stopEditing();
    imDB::SUPRT->ShowFileBoxWarning = true;
    // Runs while the warning is shown, which proves that nothing has been opened before OK is
    // clicked.
    answerWindow([this] {
        EXPECT_THAT(opened, IsEmpty());
        click("OK");
    });
    doubleClick(box, box->cellBounds(0, 1).center());
    EXPECT_THAT(opened, ElementsAre(box->resolvedFile(0).URLPath()));
    EXPECT_TRUE(imUI::isBrowsing());
}

TEST_F(Attachments, ARowDraggedOutAndBackIsNotStoredTwice)
{
    editRecordWith({makeFile("first"), makeFile("second", "2")});
    DragItem drag;
    ASSERT_TRUE(box->onDragRow(drag, 1));
    EXPECT_EQ(drag.FolderItem().readText(), "2");
    // The box recognises its own file: it adds no third row and selects the one that was dragged.
    drop(box, drag);
    EXPECT_EQ(box->RowCount(), 2);
    EXPECT_EQ(box->SelectedRowIndex(), 1);
}

TEST_F(Attachments, AFileBoxTellsOfEachChangeOfItsVisibility)
{
    int changes = 0;
    box->imVisibilityChanged.connect([&] { ++changes; });
    // The box starts out visible, so the first and third calls change nothing and the other two
    // are counted.
    for (const bool visible : {true, false, false, true})
        box->SetVisible(visible);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(box->Visible());
}

TEST_F(Attachments, APreviewLiesInsideItsFieldUntilItIsCleared)
{
    const auto preview = mainWindow->imQL("Preview");
    const FolderItem file = makeFile("note.txt");
    preview->DoPreview(file);
    // Showing the same file again must not leave a second child beside the first.
    preview->DoPreview(file);
    ASSERT_EQ(preview->children().size(), 1U);
    EXPECT_EQ(preview->children()[0]->Bounds(), preview->Bounds().adjusted(1, 1, -1, -1));

    chooseFromMenu(preview, "ClearPreview");
    EXPECT_THAT(lastMenu(), ElementsAre("Open File", "Save File As…", "Clear Preview"));
    EXPECT_FALSE(preview->PreviewFile());
    rightClick(preview);
}

TEST_F(Attachments, AnImportGoesToTheFileBoxOfThePageThatIsShown)
{
    const FolderItem scan = makeFile("scan.pdf");
    mainWindow->allowsEditing = false;
    EXPECT_FALSE(imUI::imImportFile(scan));
    mainWindow->allowsEditing = true;
    EXPECT_TRUE(imUI::imImportFile(scan));
    // The same file again is refused, and the row count stays at 1.
    EXPECT_FALSE(imUI::imImportFile(scan));
    EXPECT_EQ(box->RowCount(), 1);
    const int page = mainWindow->screenRoot()->SelectedPanelIndex();
    // The next page has no file box, so the import finds no target there, even though "Files"
    // exists on the page before.
    mainWindow->screenRoot()->SetSelectedPanelIndex(page + 1);
    EXPECT_FALSE(imUI::imImportFile(makeFile("other.pdf")));
    mainWindow->screenRoot()->SetSelectedPanelIndex(page);
    const QString log = sessionLog();
    for (const QString& line :
         {QString("[ScannerImport] Target=Files, window=WindowMain, parent=imDataBox1, panel=%1, visible=True")
              .arg(page),
          QString("[ScannerImport] Target rows before=1, after=1"),
          QString("[imUI.imGetFileboxFromCurrentDataboxPanel] No filebox on main panel %1.").arg(page + 1),
          QString("[ScannerImport] No target filebox")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();

    // The box lies on tab 0 of a container on page 1.
    stopEditing();
    // With the link window visible, imports go there and not to the main window. The first fails
    // as the page with the box is not shown; after the switch, "LinkFiles" takes the same scan
    // that "Files" already holds.
    mainWindow->imWindowLinkIsVisible = true;
    EXPECT_FALSE(imUI::imImportFile(scan));
    linkWindow->screenRoot()->SetSelectedPanelIndex(1);
    EXPECT_TRUE(imUI::imImportFile(scan));
    EXPECT_EQ(linkWindow->imFB("LinkFiles")->RowCount(), 1);
}

TEST_F(Attachments, AnImportThatCannotBeStoredSaysWhyAndOpensNoRecord)
{
    const FolderItem huge = makeFile("huge.pdf");
    QFile::resize(huge.NativePath(), attachments::kLargestFileSize + 1);
    for (const FolderItem& file : {makeFile("empty.pdf", ""), huge, im::imGetDataFolderItem("temp")}) {
        // True here does not mean that the file was stored: a target was found and the refusal was
        // reported. The edit must not begin for a file that cannot be stored.
        EXPECT_TRUE(imUI::imImportFile(file)) << file.Name().toStdString();
        EXPECT_FALSE(mainWindow->isBeingEdited()) << file.Name().toStdString();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("empty.pdf: The file is empty."),
                                        HasSubstr("huge.pdf: The file is larger"), HasSubstr("temp: Only files")));
    EXPECT_THAT(storedNames(), IsEmpty());
    EXPECT_EQ(box->RowCount(), 0);
}
