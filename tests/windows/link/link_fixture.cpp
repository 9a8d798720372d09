/*
 * Seeds two people, three events and one registration, then drives the link window through the
 * main window's own commands. SetUp() has to write the rows before open() runs, since open() reads
 * them back from the database to fill the link box and the data box. The readers at the end report
 * what the window shows, except registrations(), which asks the database and so tells a change in
 * the lists from a stored one.
 */
#include "link_fixture.h"

#include "controls/chrome/picture_button.h"
#include "controls/containers/tab_bar.h"
#include "core/db/session/session.h"
#include "platform/ui/controls/buttons.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/commands/actions.h"

void LinkWindowTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
    execute("INSERT INTO im_addresses (id, LastName, Linkbox, Label) "
            "VALUES (101, 'Meier', 'Meier', 'Anna Meier'), (102, 'Roth-Vogel', 'Roth-Vogel', '')");
    execute("INSERT INTO im_events (id, Title, Linkbox) "
            "VALUES (201, 'Pottery', 'Pottery'), (202, 'Sailing', 'Sailing'), (203, 'Yoga', 'Yoga')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt, Notes) VALUES (101, 201, 'pays later')");
}

void LinkWindowTest::open(imModul from)
{
    const auto main = Main::WindowMain;
    // Any module but address gets the addresses as its other side.
    const ModuleInfo& other = moduleInfo(from == imModul::address ? imModul::event : imModul::address);
    // A row arrives as "201|Pottery": the first section is the id, and all after the first bar is
    // the text, so a bar within the text would stay in it.
    for (const QString& row : rows("SELECT id, Linkbox FROM im_" + other.table + " WHERE id > 100 ORDER BY id"))
        collectRows(*main->imLinkBox1->ListboxLinkBox, {{row.section('|', 0, 0), row.section('|', 1), other.word}});

    imMenuToolbarActions::switchWindowToModule(from);
    // The command toggles the view, so it may run only when the list is not already on display.
    if (!main->imDataBox1->imIsListView())
        imMenuToolbarActions::imSwitchDetailAndListView();
    imDB::moduleControllers[from]->FillListboxForID("101,102,201,202,203");
    main->imDataBox1->lists[from]->SelectAll();
    choose("EditRegister");
    // A failure here ends only open(); a caller that must stop too wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(window().Visible());
}

void LinkWindowTest::openAndEdit()
{
    open();
    click(kEditSave);
    type(kNotes, "has paid");
}

void LinkWindowTest::clickTab(imModul module)
{
    click(window().imLinkTabBar, window().imLinkTabBar->tabBounds(moduleInfo(module).index).center());
}

void LinkWindowTest::clickListButton(const Ref<imLinkList>& list, imUI::imBoxButton position)
{
    click(list->imLinkButtons->button(position));
}

std::vector<std::string> LinkWindowTest::names(const Ref<imListbox>& list)
{
    return lists::column(list, imLinkList::kTextColumn);
}

std::vector<int> LinkWindowTest::tickedRows()
{
    std::vector<int> ticked;
    for (int row = 0; row < listB()->RowCount(); ++row)
        if (listB()->CellCheckBoxValueAt(row, imLinkList::kTickColumn))
            ticked.push_back(row);
    return ticked;
}

QString LinkWindowTest::buttons()
{
    QStringList captions;
    for (const char* name : {kCancel, kDelete, kEditSave}) {
        const auto button = find<DesktopButton>(name);
        captions << (button->Enabled() ? button->Caption() : QString("[" + button->Caption() + "]"));
    }
    return captions.join(' ');
}

QStringList LinkWindowTest::registrations()
{
    // Sorted by the link row's own id, not by the pair; the seeded row reads "101|201|pays later".
    return rows("SELECT id_adr, id_evt, Notes FROM im_link_adr_evt WHERE id_adr > 100 ORDER BY id");
}
