// The whole program, with short ways to the main window's parts and to what a user does there.
#pragma once

#include "controls/fields/lists/list_field.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"

class MainWindowUser : public ProgramTest {
protected:
    static WindowMainClass& window() { return *Main::WindowMain; }
    static imDataBox& dataBox() { return *window().imDataBox1; }
    // These are of the active module.
    static Ref<imListbox> list() { return dataBox().imGetActiveListbox(); }
    static Ref<imListboxLinkData> linkedList() { return window().imLinkedDataBox1->imGetActiveListbox(); }
    static Ref<imTreeView> folders() { return window().imTreeViewBox1->imGetActiveTreeView(); }
    static Ref<imListbox> linkBox() { return window().imLinkBox1->ListboxLinkBox; }

    static void command(Qt::Key key) { press(key, Qt::ControlModifier); }
    static void clickTab(const ModuleTabBox& box, imModul module);
    // With the toolbar's field.
    static void search(const QString& text);
    // The row of the list that has a cell with this text.
    static Spot row(const QString& text) { return lists::cell(list(), lists::rowWith(list(), text)); }
    static void select(const QString& text, Qt::KeyboardModifiers modifiers = {});
    static void open(const QString& text);
    // The column of the list that has this cell.
    static int columnWith(const QString& text);
    static QString shownLastName();
};
