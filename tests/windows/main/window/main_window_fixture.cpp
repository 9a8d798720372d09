#include "main_window_fixture.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/text_fields.h"
#include "core/settings/support.h"
#include "db/session/session.h"

void MainWindowTest::SetUp()
{
    ProgramTest::SetUp();
    execute("INSERT INTO im_addresses (id, LastName, FirstName, Linkbox) VALUES (1, 'Meier', 'Anna', 'Anna Meier'), "
            "(2, 'Ähler', 'Ben', 'Ben }{ {evt} Ähler'), (3, 'zeller', 'Cleo', 'Cleo Zeller')");
    execute("INSERT INTO im_events (id, Title, Linkbox) VALUES (1, 'Pottery', 'Pottery'), (2, 'Yoga', 'Yoga')");
    execute("INSERT INTO im_keyword_adr (id, keyword, parent_id) VALUES (1, 'MEMBERS', 0), (2, 'STAFF', 0)");
    imDB::SUPRT->DoConfirmKeywordLinking = imDB::SUPRT->DoConfirmRecordLinking = false;
    ASSERT_TRUE(imDB::SUPRT->Save());
    restart();
    search("%");
    ASSERT_EQ(list()->RowCount(), 3);
}

void MainWindowTest::clickTab(const ModuleTabBox& box, imModul module)
{
    click(box.imTabBar1, box.imTabBar1->tabBounds(box.tabOf(module).value()).center());
}

void MainWindowTest::search(const QString& text)
{
    choose("EditFind");
    press(Qt::Key_A, Qt::ControlModifier);
    type(text + "\n");
}

void MainWindowTest::select(const QString& text, Qt::KeyboardModifiers modifiers)
{
    lists::clickCell(list(), lists::rowWith(list(), text), -1, modifiers);
}

void MainWindowTest::open(const QString& text)
{
    lists::doubleClickCell(list(), lists::rowWith(list(), text));
}

int MainWindowTest::columnWith(const QString& text)
{
    const int found = lists::rowWith(list(), text);
    int column = 0;
    while (list()->CellTextAt(found, column) != text || list()->ColumnWidthActual(column) == 0)
        ++column;
    return column;
}

QString MainWindowTest::shownLastName()
{
    return window().imTF("imTF_adr_LastName")->Text();
}
