/*
 * Builds a small folder tree by contextual menu, files people into it by dragging rows of the
 * list, and checks the outcome in the list and in the tables. The helpers queue the answer to a
 * window before the step that opens it, so that order has to stay. The second journey repeats the
 * filing in a database with a key.
 */
#include "journey.h"

namespace {

class FolderJourney : public Journey {
protected:
    void addFolder(const Spot& parent, const QString& name)
    {
        ASSERT_NO_FATAL_FAILURE(showTagPane());
        answerWindow([name] {
            type(name);
            click("Add");
        });
        chooseAt(parent, "MenuKeywordAdd");
    }

    // The named row is just the handle: with several rows selected, the drag takes them all along.
    // The filing goes on after the drop, hence the wait of up to 20 seconds for its Done button.
    void fileInto(const QString& folder, const QString& selectedName)
    {
        answerWindow([] { click("Continue"); });
        drags::dragAndDrop(row(selectedName), trees::node(folders(), folder));
        ASSERT_TRUE(waitUntil([] { return exists("Done"); }, 20000));
        click("Done");
    }

    static std::vector<std::string> lastNames() { return lists::column(list()); }
};

TEST_F(FolderJourney, PeopleAreFiledFoundSortedDuplicatedAndDeleted)
{
    EXPECT_EQ(list()->HeaderAt(0), "Last name") << "even an empty list tells its columns";
    search("Meier");
    EXPECT_EQ(list()->HeaderAt(0), "Last name");

    addPerson("Anna", "Meier", "Bern");
    addPerson("Cleo", "Zürcher", "Basel");
    addPerson("Ben", "Ähler", "Bern");
    addFolder(Target(folders()), "Members");
    // The tree shows a top folder in capitals, so "Members" has to be looked up as "MEMBERS" from
    // here on.
    addFolder(trees::node(folders(), "MEMBERS"), "Board");
    ASSERT_THAT(trees::rows(folders()), ElementsAre("MEMBERS", "  Board"));

    search("bern");
    EXPECT_THAT(lastNames(), UnorderedElementsAre("Meier", "Ähler"));
    command(Qt::Key_A);
    fileInto("MEMBERS", "Meier");
    search("zür");
    // The drop has left the folders open.
    ASSERT_THAT(trees::rows(folders()), ElementsAre("MEMBERS", "  Board"));
    fileInto("Board", "Zürcher");

    trees::clickNode(folders(), "Board");
    EXPECT_THAT(lastNames(), ElementsAre("Zürcher"));
    search("%");
    lists::clickHeader(list(), 0);
    // Ä sorts with A, not behind Z; the second click on the same header turns the order round.
    EXPECT_THAT(lastNames(), ElementsAre("Ähler", "Meier", "Zürcher"));
    lists::clickHeader(list(), 0);
    EXPECT_THAT(lastNames(), ElementsAre("Zürcher", "Meier", "Ähler"));

    select("Meier");
    choose("EditDuplicateRecord");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("duplicated")));
    type("imTF_adr_FirstName", "Jonas");
    command(Qt::Key_S);

    search("Anna");
    answer("Delete");
    command(Qt::Key_D);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("delete")));

    restart();
    EXPECT_THAT(rows("SELECT Linkbox, City FROM im_addresses ORDER BY id"),
                ElementsAre("Zürcher, Cleo|Basel", "Ähler, Ben|Bern", "Meier, Jonas|Bern"));
    ASSERT_NO_FATAL_FAILURE(showTagPane());
    trees::clickNode(folders(), "MEMBERS");
    EXPECT_THAT(lastNames(), ElementsAre("Zürcher", "Ähler")) << "with the sub-folder, and sorted as before";
    // Three people were filed. Anna's entry went with her record and Jonas, the copy, got none,
    // which leaves two.
    EXPECT_EQ(count("im_key_adr"), 2);
}

TEST_F(FolderJourney, AnEncryptedDatabaseHasItsRecordsFiledInTheBackground)
{
    answerWindow([] {
        type("tfEncryption", "open sésame");
        type("TextField1", "Members");
        click("PushButtonOK");
    });
    answerWindow([] {
        type("TextField1", "open sésame");
        click("PushButtonOK");
    });
    command(Qt::Key_N);
    addPerson("Anna", "Meier");
    addFolder(Target(folders()), "Members");
    search("Meier");
    fileInto("MEMBERS", "Meier");

    trees::clickNode(folders(), "MEMBERS");
    EXPECT_THAT(lastNames(), ElementsAre("Meier"));
    EXPECT_EQ(count("im_key_adr"), 1);
}

} // namespace
