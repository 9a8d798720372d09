/*
 * Turns a user's steps in the main window into clicks, key strokes and list lookups, finding the
 * row by its text anew at each call.
 */
#include "support/main_window_user.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/text_fields.h"

void MainWindowUser::clickTab(const ModuleTabBox& box, imModul module)
{
    click(box.imTabBar1, box.imTabBar1->tabBounds(box.tabOf(module).value()).center());
}

void MainWindowUser::search(const QString& text)
{
    choose("EditFind");
    type(text + "\n");
}

void MainWindowUser::select(const QString& text, Qt::KeyboardModifiers modifiers)
{
    lists::clickCell(list(), lists::rowWith(list(), text), -1, modifiers);
}

void MainWindowUser::open(const QString& text)
{
    lists::doubleClickCell(list(), lists::rowWith(list(), text));
}

int MainWindowUser::columnWith(const QString& text)
{
    const int found = lists::rowWith(list(), text);
    int column = 0;
    // The text must stand in a column with a width, as only such a match ends the loop; a column
    // of width 0 with the same text is passed over.
    while (list()->CellTextAt(found, column) != text || list()->ColumnWidthActual(column) == 0)
        ++column;
    return column;
}

QString MainWindowUser::shownLastName()
{
    return window().imTF("imTF_adr_LastName")->Text();
}
