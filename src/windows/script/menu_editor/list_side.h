// One of the editor's two lists with its button bar. The folders and the entries are handled alike; where they
// differ, the code asks isFolders.
#pragma once

#include "platform/ui/lists/list_box.h"
#include "windows/script/menu_editor/menu_editor_window.h"

struct WindowScriptMenuClass::ListSide {
    using CellType = DesktopListBox::CellTypes;

    Ref<imListbox> list;
    Ref<imBoxButtons> bar;
    bool isFolders;
    // A row's name is open for editing in the list.
    bool editMode = false;

    // Nil for a row that is not there.
    Ref<imMenuItemTag> tag(int row) const;
    Ref<imMenuItemTag> selected() const;
    void fill(const std::vector<imMenuItemTag>& tags) const;
    // Adds the row and gives it the tag; the index of the row.
    int append(const imMenuItemTag& tag) const;
};
