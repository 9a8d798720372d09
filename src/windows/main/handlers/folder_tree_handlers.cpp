// Clicks in the two folder trees, and their contextual menus.
#include "controls/chrome/box_bar.h"
#include "controls/containers/window_splitter.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/folders/folder_dialog.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/handlers/menu_building.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/records/module_controller.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/menus/menu_bars.h"

namespace mainWindow {

namespace {

// How far the pointer may move between the press and the release of a click.
constexpr int kClickTolerance = 4;

// Asked while a menu is being built, so below user level the entries that change folders are
// missing rather than greyed out.
bool mayChangeFolders()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
}

// The dialog is made only when the entry is chosen, and runs modally over the main window. The
// page is captured by value because this call has long returned by then.
void addDialogItem(DesktopMenuItem& menu, const QString& text, MenuItem name, WindowKeyword::Page page)
{
    addAction(menu, text + " …", name, [page] { makeWindow<WindowKeyword>(page)->ShowModal(Main::WindowMain); });
}

// Shared by both trees' menus. The actions keep a reference to the tree, so it has to outlive the
// menu. With no root nodes both entries appear, but disabled.
void addFoldingItems(DesktopMenuItem& menu, imTreeView& tree)
{
    const bool hasFolders = tree.RootNodeCount() > 0;
    addAction(menu, arbStrings::ARB_Expand_All(), MenuItem::MenuExpandAll, [&tree] {
        tree.ExpandAll(true);
    })->SetEnabled(hasFolders);
    addAction(menu, arbStrings::ARB_Collapse_All2(), MenuItem::MenuCollapseAll, [&tree] {
        tree.ExpandAll(false);
    })->SetEnabled(hasFolders);
}

// The keyboard's way to what a drag onto the folder does.
void addFilingItem(DesktopMenuItem& menu, const imTreeView& tree, imModul module)
{
    // A menu opened by a contextual click does not get this entry, nor does one with no folder
    // selected or for a user who may not change folders.
    const auto folder = tree.selectedFolder();
    if (!folder || IsContextualClick() || !mayChangeFolders())
        return;
    addAction(menu, imStrings::imDialogDoFolderAddToTitle(), MenuItem::MenuAddToFolder, [folder, module] {
        // The folder is the one selected when the menu was built. The entry is disabled unless the
        // data box has a selected record to file.
        imDB::moduleControllers[module]->DoFolderAddTo(QString::number(folder->id), folder->Text());
    })->SetEnabled(Main::WindowMain->imDataBox1->imSelectedRecordAvailable());
}

void buildFolderMenu(DesktopMenuItem& menu, imTreeView& tree, imModul module)
{
    // A new folder needs no selection, while Rename and Delete are left out without one.
    const bool hasSelection = bool(tree.SelectedNode());
    if (mayChangeFolders()) {
        addDialogItem(menu, arbStrings::New_(), MenuItem::MenuKeywordAdd, WindowKeyword::Page::add);
        if (hasSelection) {
            addDialogItem(menu, arbStrings::Rename(), MenuItem::MenuKeywordRename, WindowKeyword::Page::rename);
            addDialogItem(menu, arbStrings::Delete(), MenuItem::MenuKeywordDelete, WindowKeyword::Page::remove);
        }
    }
    startGroup(menu);
    addAction(menu, imStrings::imMenuContextTreeView1ShowChildren(), MenuItem::MenuShowChildren, [] {
        // The action flips the setting and saves it at once. The check mark is read while the menu
        // is built, so it shows the state before the click.
        imDB::SUPRT->DoShowKeywordChildren = !imDB::SUPRT->DoShowKeywordChildren;
        imDB::SUPRT->SaveBesideEvents();
    })->SetHasCheckMark(imDB::SUPRT->DoShowKeywordChildren);
    addFoldingItems(menu, tree);
    addAction(menu, arbStrings::ARB_Refresh(), MenuItem::MenuRefresh, [module] {
        imDB::folderViews[module]->Load_Tree();
    })->SetEnabled(tree.RootNodeCount() > 0);
    startGroup(menu);
    // The action is passed no folder, so the entry is enabled only while a node of the tree is
    // selected.
    addAction(menu, arbStrings::Copy_to_Linkbox(), MenuItem::MenuCopyToLinkbox, imLink::imLinkBox_AddFolder)
        ->SetEnabled(hasSelection);
    addFilingItem(menu, tree, module);
    imPopUp::imContextMenuScripts(menu, {imUI::imBox::treeBox1, module, tree.Name()}, true);
}

// Unlike the first tree's menu, this one depends on the data box: Refresh is offered only in the
// detail view, where the tree can be loaded for the one record shown.
void buildLinkedFolderMenu(const imDataBox& dataBox, DesktopMenuItem& menu, imTreeView& tree, imModul module)
{
    addFoldingItems(menu, tree);
    if (!dataBox.imIsListView()) {
        addAction(menu, arbStrings::ARB_Refresh(), MenuItem::MenuRefresh, [&dataBox, module] {
            // While its pane is closed the tree is left as it is.
            if (Main::WindowMain->SplitVerticalTopRight->IsDocked())
                return;
            // The ID is read when the entry is chosen, not when the menu is built. An ID of 42 is
            // passed on as "42", while 0 or less becomes an empty string.
            const qint64 id = dataBox.imGetCurrentID();
            imDB::folderViews[module]->Load_Tree_for_ID(id > 0 ? QString::number(id) : QString());
        });
    }
    const auto folder = tree.selectedFolder();
    // Unlinking needs a selected folder flagged imIsAttributedKey, a selected record to unlink it
    // from, and the right to change folders. If one of these fails the whole group is left out,
    // separator included.
    if (folder && folder->imIsAttributedKey && dataBox.imSelectedRecordAvailable() && mayChangeFolders()) {
        startGroup(menu);
        addAction(menu, imStrings::imMenuUnlinkFolders(), MenuItem::MenuUnlinkFolder,
                  [&tree, module] { imLink::imTreeViewBox2_UnlinkFolder(tree, module); });
    }
    imPopUp::imContextMenuScripts(menu, {imUI::imBox::treeBox2, module, tree.Name()}, true);
}

// On the release and not with the selection, so that a folder can be dragged onto the records that are listed.
void listRecordsOnClick(imTreeBox& box, imModul module)
{
    // Both mouse handlers outlive this call, so they share the press point through a shared
    // pointer, one for each tree. An empty optional means that no click is under way.
    imTreeView& tree = *box.trees[module];
    const auto press = std::make_shared<std::optional<QPoint>>();
    tree.MouseDown.connect([&tree, press](int x, int y) {
        // Unfolding a branch to file the listed records into it must leave them listed.
        const bool folds = tree.NodeFromPoint(x, y).zone == DesktopTreeView::Zone::Expander;
        *press = folds || IsContextualClick() ? std::nullopt : std::optional(QPoint(x, y));
        return false;
    });
    tree.MouseUp.connect([&box, module, press](int x, int y) {
        // Taking the point out and clearing it in one step makes each press count for one release
        // at most.
        const auto start = std::exchange(*press, std::nullopt);
        // The tolerance holds for each axis by itself. After a press at (100, 50) a release at
        // (104, 46) still lists the records, while one at (105, 50) is taken for a drag and lists
        // nothing.
        if (start && std::abs(x - start->x()) <= kClickTolerance && std::abs(y - start->y()) <= kClickTolerance)
            box.imLoadRecords(module);
    });
    tree.KeyUp.connect([&box, &tree, module](const QString& key) {
        // With no folder selected there is nothing to list, and the list keeps what it shows.
        if (Keys::isReturnOrEnter(key) && tree.selectedFolder())
            box.imLoadRecords(module);
    });
}

// A double click on a linked folder goes to that folder in the first tree. Outside browsing, or on
// a node whose data is blank, it does nothing.
void listRecordsOfLinkedFolder(WindowMainClass& window, const TreeViewNode& folder, imModul module)
{
    if (!imUI::isBrowsing() || folder.ItemData.toString().trimmed().isEmpty())
        return;
    // The order matters: imLoadRecords is told only the module, so the first tree has to be loaded
    // for the folder before its records are asked for.
    imDB::folderViews[module]->Load_Tree(folder.ItemData.toLongLong());
    window.imTreeViewBox1->imLoadRecords(module);
}

} // namespace

// Each module has its own tree in either box, so clicks are connected tree by tree, while the
// title bar and the menus are connected once for each box.
void connectFolderTrees(WindowMainClass& window)
{
    imTreeBox& folders = *window.imTreeViewBox1;
    imTreeBox& linked = *window.imTreeViewBox2;
    for (const ModuleInfo& info : modules()) {
        listRecordsOnClick(folders, info.module);
        // The module is copied into the handler, since the loop's info is gone when the event
        // comes.
        linked.trees[info.module]->NodeDoubleClick.connect(
            [&window, module = info.module](const Ref<TreeViewNode>& node, int, int) {
                listRecordsOfLinkedFolder(window, *node, module);
            });
    }
    // The event gives a position within the box, and the pop-up wants one on the screen. With left
    // 20 and bottom 30 it opens 17 to the right of the box's origin and 35 below it.
    folders.TreeViewsTitleBar->Clicked.connect([&folders](int, int, const QString&, int left, int bottom) {
        imPopUp::imPopupModul(folders.originOnScreen() + QPoint(left - 3, bottom + 5));
    });

    // The tree is looked up by module when the menu is built, so one handler serves all modules.
    // The result tells whether the menu has any entries to show.
    folders.imConstructContextualMenu.connect([&window, &folders](DesktopMenuItem& menu, imModul module) {
        if (offersMenus(window))
            buildFolderMenu(menu, *folders.trees[module], module);
        return menu.Count() > 0;
    });
    linked.imConstructContextualMenu.connect([&window, &linked](DesktopMenuItem& menu, imModul module) {
        if (offersMenus(window))
            buildLinkedFolderMenu(*window.imDataBox1, menu, *linked.trees[module], module);
        return menu.Count() > 0;
    });
}

} // namespace mainWindow
