// Screens and scripts changed the long way round: by exporting the layout, editing the file and importing it.
#include "journey.h"

#include "controls/state/edit_state.h"

namespace {

// Sends a layout through export, SQL edit and import, and leaves the test in the program started
// again. Statements name the tables as the exported file does, screen_fields, where the database
// has im_screen_fields.
class LayoutJourney : public Journey {
protected:
    // A file that brings changed scripts asks whether they may run; this user wrote them.
    void changeLayout(const QString& statement, const QVariantList& values = {}, bool changesScripts = false)
    {
        const FolderItem file = exportChangedLayout(statement, values);
        answerFile(file.NativePath());
        answer("Import");
        if (changesScripts)
            answer("Run scripts");
        choose("AdminScreenFieldsImport");
        auto shown = messages();
        // With scripts, the question about them comes second of three messages. It is checked and
        // taken out, so that both cases end in the same comparison of two. Where it never came,
        // the size check keeps the erase from running past the end.
        if (changesScripts && shown.size() > 1) {
            EXPECT_THAT(shown[1], HasSubstr("brings one stored script"));
            shown.erase(shown.begin() + 1);
        }
        EXPECT_THAT(shown, ElementsAre(testing::_, AllOf(HasSubstr("was successful"), HasSubstr("will restart"))));
        // The import ends the program by itself; starting it again has to wait for that.
        ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
        restart();
    }
};

TEST_F(LayoutJourney, ARenamedColumnKeepsItsData)
{
    addPerson("Anna", "Meier", "Bern");
    addPerson("Ben", "O'Neil", "Zürich");
    clickToolbarItem("addinfo");
    type("imTF_inf_Subject", "Called about Pottery");
    command(Qt::Key_S);
    // The rows hold values without column names, so they must be equal before and after the
    // renaming, while a lost or moved column would show.
    const QStringList before = rows("SELECT * FROM im_addresses ORDER BY id");

    // Changes the database column and the caption but not ScreenFieldName, which is why the field
    // is still typed into as imTF_adr_City further down.
    changeLayout("UPDATE screen_fields SET DBFieldName = 'Town', Caption = 'Town' "
                 "WHERE ScreenFieldName = 'imTF_adr_City'");

    EXPECT_EQ(rows("SELECT * FROM im_addresses ORDER BY id"), before);
    EXPECT_THAT(rows("SELECT Town FROM im_addresses ORDER BY id"), ElementsAre("Bern", "Zürich"));
    command(Qt::Key_1);
    search("zürich");
    EXPECT_EQ(list()->HeaderAt(columnWith("Zürich")), "Town");
    clickTab(*window().imLinkedDataBox1, imModul::info);
    // The info was added while Ben O'Neil was the current person, so it shows among his linked
    // records once the search has found him.
    EXPECT_EQ(lists::rowWith(linkedList(), "Called about Pottery"), 0);

    open("O'Neil");
    command(Qt::Key_M);
    type("imTF_adr_City", "Chur");
    command(Qt::Key_S);
    addPerson("Cleo", "Zeller", "Basel");
    EXPECT_THAT(rows("SELECT id, Town FROM im_addresses ORDER BY id"), ElementsAre("1|Bern", "2|Chur", "3|Basel"));
}

// The list of events is sorted by their title's column, under whatever name it has been given.
TEST_F(LayoutJourney, ARenamedTitleKeepsTheEventsListed)
{
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Weaving"}, {"imTF_evt_Places", "8"}});
    command(Qt::Key_S);

    changeLayout("UPDATE screen_fields SET DBFieldName = 'Heading' WHERE ScreenFieldName = 'imTF_evt_Title'");

    EXPECT_THAT(rows("SELECT Heading FROM im_events"), ElementsAre("Weaving"));
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Pottery"}, {"imTF_evt_Places", "12"}});
    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());
    search("%");
    ASSERT_EQ(list()->RowCount(), 2);
    // Pottery was entered second but stands first, so the list goes by the renamed title and not
    // by id.
    EXPECT_EQ(lists::rowWith(list(), "Pottery"), 0);
    EXPECT_EQ(lists::rowWith(list(), "Weaving"), 1);
}

TEST_F(LayoutJourney, AScriptVetoesASaveUntilTheRecordIsComplete)
{
    const QString rule = R"(If GetText("imTF_adr_City") = "" Then
                              MsgBox("Where does " + GetText("imTF_adr_FirstName") + " live?")
                              AbortInsert(1)
                            End If
                            )";
    // Puts the rule in front of the stored code, which stays in place behind it. The line break at
    // the end of the rule keeps its End If apart from the first line of that code.
    changeLayout("UPDATE scripts SET ScriptCode = ? || ScriptCode WHERE ScriptName = 'Record insert in databox'",
                 {rule}, true);

    addPerson("Anna", "Meier");
    EXPECT_THAT(messages(), ElementsAre("Where does Anna live?"));
    EXPECT_EQ(count("im_addresses"), 0);
    ASSERT_TRUE(imUI::isEditingRecord());
    EXPECT_EQ(shownLastName(), "Meier");

    // Just the missing city is added. The same save runs the rule again, finds "Bern" instead of
    // an empty text, and lets the record through with the names typed before.
    type("imTF_adr_City", "Bern");
    command(Qt::Key_S);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_THAT(rows("SELECT Linkbox, City FROM im_addresses"), ElementsAre("Meier, Anna|Bern"));
}

} // namespace
