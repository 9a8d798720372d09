/*
 * Takes one course from registration to payment and export through the user interface. Rows are
 * checked in the database along the way. After a restart, the exported participants list has to
 * show the same links, status and amounts.
 */
#include "journey.h"

#include "windows/link/link_list.h"
#include "windows/link/link_window.h"

namespace {

constexpr char kEditOrSave[] = "imLinkPushButtonEditSave";

// Finds the row by its text, so the tests do not depend on the order of the list.
void clickLinkRow(const Ref<imLinkList>& linkList, const QString& text)
{
    const auto list = linkList->imGetVisibleListbox();
    lists::clickCell(list, lists::rowWith(list, text), imLinkList::kTextColumn);
}

TEST_F(Journey, PeopleRegisterForACourseAndOnePays)
{
    addPerson("Anna", "Meier");
    // The apostrophe would end an SQL string that was not escaped, so this name also tries the
    // quoting on its way through saving, linking and export.
    addPerson("Ben", "O'Neil");
    addPerson("Cleo", "Zürcher");
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Pottery"}, {"imTF_evt_Places", "12"}, {"imTF_evt_Fee", "240"}});
    pick("imPO_evt_EventStatus", "Open");
    command(Qt::Key_S);
    ASSERT_THAT(rows("SELECT Title, Places, EventStatus FROM im_events"), ElementsAre("Pottery|12|Open"));

    // The course waits in the link box, and Anna is dragged onto it.
    ASSERT_NO_FATAL_FAILURE(registerThroughLinkBox("pott", "Pottery", "Meier"));
    ASSERT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("1|1"));

    // Ben is registered in the link window, and Anna pays there.
    search("%");
    command(Qt::Key_A);
    command(Qt::Key_R);
    clickLinkRow(Main::WindowLink->imLinkListA, "O'Neil, Ben");
    // The same button starts and ends the editing of a link, so each change needs a click before
    // and after it.
    click(kEditOrSave);
    pick("imPO_lnk_p01_RegistrationStatus", "Waiting list");
    click(kEditOrSave);
    clickLinkRow(Main::WindowLink->imLinkListA, "Meier, Anna");
    click(kEditOrSave);
    pick("imPO_lnk_p01_RegistrationStatus", "Registered");
    fillIn({{"imTF_lnk_p01_Fee", "240"}, {"imTF_lnk_p01_AmountPaid", "120.50"}});
    click(kEditOrSave);
    press(Qt::Key_Escape);
    ASSERT_FALSE(Main::WindowLink->Visible());

    // The payment goes into the books as well.
    select("Meier");
    clickToolbarItem("addfinance");
    fillIn({{"imTF_fin_EntryText", "First half"}, {"imTF_fin_Amount", "120.50"}});
    command(Qt::Key_S);
    // The amount typed as 120.50 comes back from the database as 120.5, while the export below
    // writes two decimals again.
    EXPECT_THAT(rows("SELECT id_adr, EntryText, Amount FROM im_link_adr_fin JOIN im_finances f ON f.id = id_fin"),
                ElementsAre("1|First half|120.5"));

    // After the restart, the list and the export have to come from what was stored, not from what
    // the windows still held.
    restart();
    command(Qt::Key_2);
    search("Pottery");
    clickTab(*window().imLinkedDataBox1, imModul::address);
    // Cleo was added but never registered, so only Anna and Ben may be listed.
    ASSERT_EQ(linkedList()->RowCount(), 2);
    const FolderItem file(support::inHome("participants.txt"));
    answerFile(file.NativePath());
    chooseAt(lists::cell(linkedList(), 0), "ListboxLinkedDataBoxTabDelimitedExport");
    EXPECT_THAT(opened, ElementsAre(file.NativePath()));
    std::vector<std::string> lines;
    for (const QString& line : file.readText().split(u'\n', Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    // Exactly three lines must match, in any order: the headings and two participants. A row for
    // Cleo or a duplicate would fail. Empty parts, such as the one after a final line break, were
    // dropped above.
    EXPECT_THAT(lines, UnorderedElementsAre(AllOf(HasSubstr("Last name\tFirst name"), HasSubstr("Amount paid")),
                                            AllOf(HasSubstr("Meier\tAnna"), HasSubstr("Registered\t240.00\t120.50")),
                                            AllOf(HasSubstr("O'Neil\tBen"), HasSubstr("Waiting list"))));
}

} // namespace
