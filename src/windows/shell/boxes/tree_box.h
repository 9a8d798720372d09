// A box with a title bar and one folder tree for each module, of which it shows one. In layout mode it shows a list of
// the screen editor instead. The box sets its own caption, icon, colours and fonts.
//
// The owner connects to `trees[module]` (MouseDown, MouseUp, NodeDoubleClick, BeginDragNode, DragEnter, DragOver,
// DragOverNode, DragExit, DropOnNode) and to the Clicked of TreeViewsTitleBar.
#pragma once

#include "platform/base/hook.h"
#include "platform/base/timer.h"
#include "windows/shell/boxes/box.h"

class imBoxBar;
class imLayoutControls;
class imListbox;
class imSettingsListbox;
class imTreeView;
class imTreeViewNode;

class imTreeBox : public Box {
public:
    // What the box asks of the rooms above it, which say how at start-up (installProgramWindows). A call of one that
    // is not set throws, naming it.
    struct Hooks {
        // Lists the records of the module's selected folder (imLoadRecords).
        Hook<"imTreeBox::imLoadRecords", void(imTreeBox& box, imModul module)> loadRecords;
    };
    static void setHooks(Hooks hooks);
    // How long a drag rests on a folder before it opens or closes.
    static constexpr int RestingDragMilliseconds = 750;

    // All folders of a module, or those of the records that are selected in the data box.
    enum class Role { folders, linkedFolders };

    explicit imTreeBox(Role role);

    // Shows the module's tree as it is, in place of any other tree or list.
    void imShowModul(imModul module);
    // The module whose tree is shown, or was before layout mode.
    imModul shownModule() const { return imLastVisibleModule; }
    // Nil in layout mode.
    Ref<imTreeView> imGetActiveTreeView() const;
    // Empty without a selection.
    QString selectedFolderID(imModul module) const;
    // Lists the records of the module's selected folder in the data box, and shows their number beside the folder
    // once the last has come: a long list fills between events.
    void imLoadRecords(imModul module);
    // The folder shows `listed`, or, while the list still fills, the number of its rows once the last has come.
    void countWhenWhole(imListbox& list, imModul module, const Ref<imTreeViewNode>& folder, qint64 listed);

    // The first box shows the toolbox and the second the emptied property list; afterwards each shows a tree again.
    void enterLayoutMode();
    void leaveLayoutMode();
    // After the colours of imUI have changed.
    void applyColors();

    // For the owner's DragOverNode. A folder on which the drag then rests opens or closes, whoever opened it; nil,
    // beside the folders, rests on none. The drop target is framed. The box forgets both when the drag leaves or is
    // dropped, and when the folder leaves its tree.
    void hoverOver(const Ref<imTreeViewNode>& node);
    void markDropTarget(const Ref<imTreeViewNode>& node);

    Ref<imBoxBar> TreeViewsTitleBar;
    PerModule<Ref<imTreeView>> trees;
    Ref<DesktopListBox> imListboxImControls;
    // What fills, paints and drags the toolbox: the first box's owner gives it one, the second's none.
    Ref<imLayoutControls> CtrlHandler;
    // The property list of layout mode.
    Ref<imSettingsListbox> imSettingsListbox1;

    // Over the tree, unless a record or the layout is being edited. The folder under the pointer is selected by then.
    Event<bool(DesktopMenuItem& base, imModul module)> imConstructContextualMenu;

private:
    void addTitleBar();
    void addTree(imModul module);
    void addToolbox();
    void addPropertyList();
    void addFrame();
    void repaintFrameWithFocusOf(DesktopControl& control);
    void showOnly(const DesktopControl& content);
    void setTitle(const QString& caption, const Ref<Picture>& icon, bool opensMenu);
    bool buildFolderMenu(DesktopMenuItem& base, int x, int y);
    void toggleHoveredFolder();
    void forgetDrag();

    const Role m_role;
    imModul imLastVisibleModule = imModul::address;
    Ref<DesktopCanvas> imFrameCanvas1;
    // imSettingsListbox1, as the list box that the box shows.
    Ref<DesktopListBox> m_propertyList;
    WeakRef<imTreeViewNode> imCurrentHoverNode;
    WeakRef<imTreeViewNode> imCurrentDragOverNode;
    Timer NodeTimer{500};
    // The list whose last row gives the number of the folder that it lists.
    WeakRef<imListbox> m_countedList;
    EventBase::Connection m_countWhenWhole = 0;
    int imToolTipCounter = 0;
};
