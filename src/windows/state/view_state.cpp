// The module, the view and the record that the data box shows.
#include "windows/state/view_state.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/ui/controls/canvas.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/tool_states.h"

namespace imUI {
namespace {

imDataBox& dataBox()
{
    return *Main::face()->dataBox();
}

void showFolderTrees(imModul module)
{
    FolderPanes::current->showModule(module);
}

int toolbarHeight = 38;

} // namespace

void imSetDataBoxView(int tabIndex)
{
    imDataBox& box = dataBox();
    const auto module = box.moduleOfTab(tabIndex);
    const ModuleInfo& info = moduleInfo(module.value_or(imModul::address));
    if (!module)
        box.imTabBar1->imTabsActiveIndex = box.tabOf(imModul::address).value_or(0);

    box.PagePanelTop->SetSelectedPanelIndex(box.imIsListView() ? info.listPage : info.detailPage);
    if (isLayouting())
        Main::face()->showLayoutOverlays();
    else
        showFolderTrees(info.module);
    box.imTabBar1->Refresh();
    box.imRefreshShadow();
    ToolStates::current->showActiveModule();
}

void imClearData(bool refreshToolbar)
{
    const MainWindowFace& window = *Main::face();
    for (const ModuleInfo& info : modules()) {
        window.dataBox()->imClearFields(info.module);
        window.dataBox()->lists[info.module]->DeleteAllRows();
        FolderPanes::current->tree(info.module, FolderPane::linkedFolders)->RemoveAllNodes();
    }
    window.linkedDataBox()->imClearListboxes();
    if (refreshToolbar)
        imSetOSXToolbar();
}

int imToolbarHeight()
{
    return toolbarHeight;
}

void SetimToolbarHeight(int height)
{
    toolbarHeight = height;
    Main::face()->setToolbarBarHeight(height);
}

} // namespace imUI
