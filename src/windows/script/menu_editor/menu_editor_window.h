// The editor of the script menus of one place: a box of the main window, a menu bar's Script menu or a toolbar menu.
// On the right the place's folders and, below them, the entries of the selected folder (or those outside any folder);
// on the left the details of the entry in hand: its name, description, minimum level, all-modules flag and script.
// Every edit goes to the editor's working copy (working_copy.h); Save writes it back and stays open when that fails,
// Close drops it. The editor entry of every script menu opens one (imPopUp::imContextMenuScripts); each has its own
// copy.
#pragma once

#include "platform/ui/window/window.h"
#include "windows/script/menu_editor/menu_item_tag.h"
#include "windows/script/menu_editor/working_copy.h"

#include <functional>
#include <memory>

class DesktopButton;
class DesktopCanvas;
class DesktopCheckBox;
class DesktopGroupBox;
class DesktopLabel;
class DesktopTextArea;
class Graphics;
class RowSet;
class imBoxButtons;
class imListbox;
class imPopupMenu;
class imSplitter;
namespace imUI {
enum class imBoxButton;
}

class WindowScriptMenuClass : public DesktopWindow {
public:
    // Nil, and nothing shown, for a place that carries no script menus.
    static Ref<WindowScriptMenuClass> open(const ScriptMenuPlace& place);

    explicit WindowScriptMenuClass(ScriptMenuScope scope);
    ~WindowScriptMenuClass() override;

    // The entry whose details are shown and edited; nil while none is.
    // The list row holds the same tag, so an edit reaches both.
    const Ref<imMenuItemTag>& mTag() const { return m_current; }
    bool HasScript() const { return m_hasScript; }
    const ScriptMenuCopy& workingCopy() const { return *m_copy; }

    // Writes the working copy and closes. After a failure, which it reports, the editor stays open with its edits.
    bool imSaveMenus();

    Ref<imListbox> imListboxMenus;
    Ref<DesktopButton> pbClose;
    Ref<DesktopLabel> lblPermissionLevel;
    Ref<imBoxButtons> imBoxButtonsMenus;
    Ref<DesktopButton> pbSave;
    Ref<DesktopGroupBox> GroupBox1;
    Ref<DesktopLabel> lblInfo;
    Ref<DesktopButton> pbShowTable1;
    Ref<DesktopButton> pbShowTable;
    Ref<DesktopButton> pbEditScript;
    Ref<imPopupMenu> popPermissions;
    Ref<imListbox> imListboxFolders;
    Ref<imBoxButtons> imBoxButtonsFolders;
    Ref<imSplitter> imSplitterH;
    Ref<DesktopCanvas> cvHasScriptIndicator;
    Ref<DesktopLabel> lblScript;
    Ref<DesktopTextArea> taDescription;
    Ref<DesktopLabel> lblTitle;
    Ref<DesktopLabel> lblDescription;
    Ref<DesktopCheckBox> cbShowMenuOnAllModules;

private:
    // The two lists are twins; what differs between them is a parameter.
    struct ListSide;

    void onOpening() override;

    void CreateControls();
    void connectEvents();
    void im03_LoadFoldersToListbox();
    void im04_LoadMenusToListbox(qint64 parentId);
    void imContentsChanged();

    // The selection of either list, by mouse or keyboard, makes its row the entry in hand.
    void imListboxFolders_Change();
    void imListboxMenus_Change();
    void showDetails(const ListSide& side, const Ref<imMenuItemTag>& tag);
    void clearDetails();
    bool cellClick(ListSide& side, int row);
    void cellAction(ListSide& side, int row);
    void imSetBoxButtons(const ListSide& side);
    void buttonClick(ListSide& side, imUI::imBoxButton button);
    // The bar's buttons by keyboard: "+" adds, Delete removes, Return renames.
    bool listKeyDown(ListSide& side, const QString& key);
    void plusClicked(ListSide& side);
    void editClicked(ListSide& side);
    void minusClicked(ListSide& side);
    void imUpdateMenuIndex();

    void taDescription_TextChanged();
    void cbShowMenuOnAllModules_ValueChanged();
    void imPopPermissionsSave();
    void pbEditScript_Pressed();
    void cvHasScriptIndicator_Paint(Graphics& g);
    // Paints the light anew and gives the tools its words.
    void showScriptIndicator();
    void pbSave_Pressed();
    void pbShowTable_Pressed();
    void pbShowTable1_Pressed();
    // The rows of a statement in a viewer; a failure is logged and told.
    void showRows(const std::function<Ref<RowSet>(const QString&)>& select, const QString& sql, const QString& button);

    std::unique_ptr<ScriptMenuCopy> m_copy;
    std::unique_ptr<ListSide> m_folders;
    std::unique_ptr<ListSide> m_menus;
    Ref<imMenuItemTag> m_current;
    bool m_hasScript = false;
    bool m_listHasBeenReordered = false;
};
