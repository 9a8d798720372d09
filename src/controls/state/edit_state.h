// Which of its four modes the user interface is in. With none of them on, the user is browsing.
// What a mode does to the fields and boxes is in control_enabling.h.
#pragma once

#include "platform/base/hook.h"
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

// The switches do not keep the modes apart: ask a predicate first. Without a main window every predicate is false and
// a switch only stores its flag.
class imEditState {
public:
    bool IsEditMode() const { return m_editMode; }
    bool IsInsertMode() const { return m_insertMode; }
    bool IsLayoutMode() const { return m_layoutMode; }
    bool IsLinkMode() const { return m_linkMode; }
    imBox ActiveBox() const { return m_activeBox; }

    // The main window is free for an ordinary command: no mode is on and the link window is hidden.
    bool MainActionOK() const;
    // What is being edited may be saved or cancelled.
    bool LayoutFinishOK() const;
    bool DataFinishOK() const;
    // Editing may start or finish.
    bool DataEditActionOK() const;
    // The mode may start. Never for a guest, and only in the data box.
    bool EditingOK(imBox box) const;
    bool InsertingOK(imBox box) const;
    bool LinkingOK() const;

    // These also bring the folder trees, the toolbar and the record browser in line.
    void SetEditMode(imBox box, bool on);
    void SetInsertMode(imBox box, bool on);
    void SetLinkMode(bool on);
    void SetIsLayoutMode(bool on);

private:
    bool isAnyModeOn() const { return m_editMode || m_insertMode || m_layoutMode || m_linkMode; }

    imBox m_activeBox = imBox::treeBox1;
    bool m_editMode = false;
    bool m_insertMode = false;
    bool m_layoutMode = false;
    bool m_linkMode = false;
};

// Made by the login.
extern Ref<imEditState> imState;

// What the edit state asks of the main window, which stands floors above it. The main window's floor installs it at
// start-up; the state asks only while Main::WindowMain holds a window.
class imMainWindowFacts {
public:
    virtual ~imMainWindowFacts() = default;

    virtual bool linkWindowIsVisible() const = 0;
    virtual bool selectedRecordAvailable() const = 0;
    // The page of the data box that is shown.
    virtual int activePage() const = 0;
    // The folder trees, the toolbar and the record browser, for an edit, insert or link mode that starts or ends.
    virtual void showRecordMode(bool on) = 0;
    // The record browser for layout mode, and the toolbar when layout mode starts: the layout editor brings the
    // toolbar in line itself once it has left the mode.
    virtual void showLayoutMode(bool on) = 0;
};

inline constexpr HookedObject<"imUI::mainWindowFacts", imMainWindowFacts> mainWindowFacts{};

// These also answer before the login, when there is no state and the user counts as browsing.
bool isBrowsing();
// Edit or insert mode.
bool isEditingRecord();
bool isEditingLink();
bool isEditingRecordOrLink();
bool isLayouting();

// For the toolbar's editor segments: 0 insert, 1 delete, 2 modify or cancel, 3 save.
bool imDataToolbarActionEnabled(int segment);

} // namespace imUI
