// Which of its four modes the user interface is in. With none of them on, the user is browsing.
#pragma once

#include "platform/base/ref.h"

namespace imUI {

// The boxes of the main window, and the bars that can hold script menus as the boxes can.
enum class imBox {
    treeBox1 = 0,
    treeBox2 = 1,
    dataBox = 2,
    linkedDataBox = 3,
    linkBox = 4,
    menuBarMain = 5,
    menuBarLink = 7,
    toolBarMainPrint = 9,
    toolBarMainScripts = 10,
    noBox = 11,
};

// PENDING(state): the predicates, and what each switch does to the trees, the toolbar and the record browser. The
// switches must keep working without a main window, which is how the tests of the field controls use them.
class imEditState {
public:
    bool IsEditMode() const { return m_editMode; }
    bool IsInsertMode() const { return m_insertMode; }
    bool IsLayoutMode() const { return m_layoutMode; }
    bool IsLinkMode() const { return m_linkMode; }
    imBox ActiveBox() const { return m_activeBox; }

    void SetEditMode(imBox box, bool on);
    void SetInsertMode(imBox box, bool on);
    void SetLinkMode(bool on);
    void SetIsLayoutMode(bool on);

private:
    imBox m_activeBox = imBox::treeBox1;
    bool m_editMode = false;
    bool m_insertMode = false;
    bool m_layoutMode = false;
    bool m_linkMode = false;
};

// Made by the login.
extern Ref<imEditState> imState;

// These also answer before the login, when there is no state and the user counts as browsing.
bool isBrowsing();
// Edit or insert mode.
bool isEditingRecord();
bool isEditingLink();
bool isEditingRecordOrLink();
bool isLayouting();

} // namespace imUI
