// The module, the view and the record that the data box shows.
#include "windows/state/view_state.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/screens/layout_editing.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/ui/controls/canvas.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/tool_states.h"

namespace imUI {
namespace {

void showFolderTrees(imModul module)
{
    FolderPanes::current->showModule(module);
}

// The height in use until one is set; Arrangement::current() reads it through imToolbarHeight().
int toolbarHeight = 38;

} // namespace

void imSetDataBoxView(int tabIndex)
{
    ActiveRecords& box = *ActiveRecords::current;
    // The page comes first, because the module it returns decides which folder trees are shown. In
    // layout mode the overlays are shown in place of that step.
    const imModul shown = box.showPageOfTab(tabIndex);
    if (isLayouting())
        LayoutEditing::current->showOverlays();
    else
        showFolderTrees(shown);
    box.refreshTabsAndShadows();
    ToolStates::current->showActiveModule();
}

void imClearData(bool refreshToolbar)
{
    // Records and linked-folder trees are cleared module by module, the linked lists in one call
    // after the loop. Of the folder panes, only the linked one is emptied here.
    for (const ModuleInfo& info : modules()) {
        ActiveRecords::current->clearRecords(info.module);
        FolderPanes::current->tree(info.module, FolderPane::linkedFolders)->RemoveAllNodes();
    }
    LinkedRecords::current->clearLists();
    if (refreshToolbar)
        imSetOSXToolbar();
}

int imToolbarHeight()
{
    return toolbarHeight;
}

// Keeps the stored number and the toolbar's own height in step. The height is taken as given;
// applyGeometry() raises a negative one to 0 before it calls.
void SetimToolbarHeight(int height)
{
    toolbarHeight = height;
    ToolStates::current->setBarHeight(height);
}

} // namespace imUI
