// Deleting, linking and filing the records that are selected in the list.
#include "controls/dialogs/choice_dialogs.h"
#include "controls/dialogs/progress_windows.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "support/failing_statement.h"
#include "support/records_fixture.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/lists/list_selection.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

class SelectedRecords : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        addAddresses({"A", "B", "C", "D", "E", "F"});
        execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Course', 'Course')");
        listAll();
    }

    qint64 deleteRows(const std::vector<int>& rows)
    {
        list()->selectRows(rows);
        answer("Delete");
        return controller().DoListDelete();
    }
};

TEST_F(SelectedRecords, DeletingSelectsTheRowAboveAndTakesTheLinksAlong)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (3, 1), (1, 5), (1, 2)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (3, 1), (1, 3)");
    EXPECT_EQ(deleteRows({2, 4}), 2);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: 2")));
    EXPECT_THAT(column(), ElementsAre("A", "B", "D", "F"));
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre("2"));
    EXPECT_THAT(rows("SELECT id_adr_from, id_adr_to FROM im_link_adr_adr"), ElementsAre("1|2"));
    EXPECT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("1|3"));
}

TEST_F(SelectedRecords, ThoseThatCannotBeDeletedAreReportedOnceAndTheRestGo)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = false;
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (2, 1)");
    execute(
        "CREATE TRIGGER keep BEFORE DELETE ON im_addresses WHEN old.id = 4 BEGIN SELECT RAISE(ABORT, 'D stays'); END");
    EXPECT_EQ(deleteRows({0, 1, 2, 3, 4}), 2);
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("selected records"), HasSubstr("linked registrations"), HasSubstr("D stays")));
    EXPECT_THAT(column(), ElementsAre("A", "B", "D", "F"));
}

TEST_F(SelectedRecords, DeletingTheOpenRecordShowsItsNeighbour)
{
    list()->SetSelectedRowIndex(3);
    imMenuToolbarActions::imSwitchDetailAndListView();
    answer("Cancel");
    EXPECT_EQ(controller().DoDetailDelete(), 0);
    answer("Delete");
    EXPECT_EQ(controller().DoDetailDelete(), 1);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(controller().curID(), 3);
    EXPECT_THAT(column(), ElementsAre("A", "B", "C", "E", "F"));
}

TEST_F(SelectedRecords, DroppedRecordsAreLinkedOnceAndNeverToThemselves)
{
    const std::vector<imLinkDragItemProperties> dropped{
        {imModul::event, "1"}, {imModul::event, "1"}, {imModul::address, "2"}};
    list()->selectRows({1, 2});
    answerWindow([] {
        EXPECT_EQ(find<DesktopLabel>("Label1")->Text(), "3 data records will be linked to 2 addresses");
        click("Cancel");
    });
    EXPECT_EQ(controller().DoDragDropLinking(dropped), -1);
    answerWindow([] { click("Register"); });
    EXPECT_EQ(controller().DoDragDropLinking(dropped), 3);
    EXPECT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("2|1", "3|1"));

    list()->selectRows({});
    imDB::SUPRT->DoConfirmRecordLinking = false;
    EXPECT_EQ(controller().DoDragDropLinking({{imModul::event, "1"}}), 4);
    EXPECT_EQ(existingWindow<WindowProgress>()->lblCounter->Text(), "4 of 6");
}

TEST_F(SelectedRecords, GoIntoAFolderAndOutOfIt)
{
    const QString folder = QString::number(imDB::folderViews[module]->KeywordInsertNew(0, "Guests"));
    const QString filed = "im_key_adr WHERE key_id = " + folder;
    list()->selectRows({0, 1, 2});
    answerWindow([] { click("Continue"); });
    controller().DoFolderAddTo(folder, "Guests");
    ASSERT_TRUE(waitUntil([&] { return count(filed) == 3; }));
    wait(300);

    listAll();
    list()->selectRows({1, 2, 3});
    answer("Continue");
    controller().DoFolderDeleteFrom(folder, "Guests");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Number of records to be untagged: 2")));
    EXPECT_THAT(rows("SELECT adr_id FROM " + filed), ElementsAre("1"));
}

TEST_F(SelectedRecords, AFailedRemovalFromAFolderIsReportedAndRemovesNone)
{
    const QString folder = QString::number(imDB::folderViews[module]->KeywordInsertNew(0, "Guests"));
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, ?), (2, ?)", {folder, folder});
    const std::pair<std::vector<int>, const char*> cases[] = {
        {{0}, "ERROR! One folder could not be unlinked!"},
        {{0, 1, 2}, "ERROR! Number of folders which could not be unlinked : 2"},
    };
    for (const auto& [selected, message] : cases) {
        list()->selectRows(selected);
        answer("Continue");
        const FailingStatement failure(imDB::connection(), 1, "DELETE FROM im_key_adr");
        controller().DoFolderDeleteFrom(folder, "Guests");
        EXPECT_THAT(messages(), Contains(message));
        EXPECT_EQ(count("im_key_adr"), 2);
    }
}
