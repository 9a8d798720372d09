// Keeps the rest of the window in step with the data box's tab, selection and open record.
#include "controls/containers/window_splitter.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "core/db/session/session.h"
#include "platform/ui/controls/canvas.h"
#include "windows/folders/folder_view.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/links/link.h"
#include "windows/lists/list_sorting.h"
#include "windows/lists/main_list_sort.h"
#include "windows/main/handlers/column_widths.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

namespace mainWindow {

namespace {

// Empty without a selection.
QString selectedId(const imDataBox& box)
{
    const auto list = box.imGetActiveListbox();
    const auto tag = list->hasSelection() ? list->rowTag<imRowTag>(list->SelectedRowIndex()) : nullptr;
    return tag ? tag->ID : QString();
}

void connectList(WindowMainClass& window, imListbox& list, imModul module)
{
    // A list not in view tells of its selection too, as one whose rows come behind another module's tab: the views
    // follow the list in view, and a load for this one would read this module's folders for the ids selected there.
    // They follow this one when its tab comes to the front.
    list.SelectionChanged.connect([&window, &list, module] {
        if (window.imDataBox1->imGetActiveListbox().get() == &list)
            imLink::imSyncLinkedData(module, true);
    });
    // The first rows of a list that the reader alone fills come after the command that asked for them.
    list.imRowsAdded.connect([&window, &list] {
        if (window.imDataBox1->imGetActiveListbox().get() == &list)
            imUI::imSetOSXToolbar();
    });
    // The record browser counts the rows that have come, and all once they are in.
    list.AllRowsAdded.connect([&window, &list] {
        if (window.imDataBox1->imGetActiveListbox().get() == &list)
            window.imDataBox1->updateRecordBrowser();
    });
    list.HeaderPressed.connect([&window, &list, module](int column) {
        const auto fillsInOrder = [&list, module, column] {
            return imDB::moduleControllers[module]->FillsInOrderOf(list, column);
        };
        return lists::isMarkingSortedColumn() ||
               window.imGetMainListSort()->HeaderPressed(list, module, column, fillsInOrder);
    });
    list.ColumnsResized.connect([&list, module] { storeColumnWidths(list, moduleInfo(module).table); });
    list.readAgain = [&list, module] {
        if (const auto& controller = imDB::moduleControllers[module])
            controller->ReadAgainWhole(list);
    };
}

} // namespace

void openSelectedRecord(WindowMainClass& window)
{
    imDataBox& box = *window.imDataBox1;
    // A lost connection is told first, whatever row is selected.
    if (!imDB::imServerIsConnected || !imDB::imHasNetworkConnection())
        return;
    const imModul module = box.imGetActiveModul();
    // The record selected before the list was read again in another order, whose row is still to come.
    if (const auto controller = imDB::moduleControllers[module];
        controller->waitsForKeptRecords() && !controller->selectKeptRecordsNow())
        return;
    const QString id = selectedId(box);
    if (id.isEmpty())
        return;
    box.SetimIsListView(false);
    imUI::imSetDetailAndListButton();
    box.currentIds[module] = id.toLongLong();
    imDB::moduleControllers[module]->FillDetail(id);
    box.PagePanelTop->SetSelectedPanelIndex(moduleInfo(module).detailPage);
    if (box.LastSelectedID != id && !window.SplitVerticalTopRight->IsDocked())
        imDB::folderViews[module]->Load_Tree_for_ID(id);
    box.updateRecordBrowser();
    window.cvCatchKey->SetFocus();
    box.announceRecordShown();
}

void connectDataBox(WindowMainClass& window)
{
    imDataBox& box = *window.imDataBox1;
    box.TabClick.connect([&window](int tab) {
        imUI::imSetDataBoxView(tab);
        window.imAction->followActiveModule();
    });
    box.imListBoxDoubleClick.connect([&window] { openSelectedRecord(window); });
    for (const ModuleInfo& info : modules())
        connectList(window, *box.lists[info.module], info.module);

    // A drag of the data box's minimum-size lines is one step of the layout history.
    MinimumAreaLines& lines = box.minimumArea();
    lines.IsHistoryBusy.connect([] { return imScreenEditor::imHistoryBusy(); });
    lines.DragBegan.connect([] { imScreenEditor::imHistoryBeginGesture(); });
    lines.DragEnded.connect([] { imScreenEditor::imHistoryEndGesture(); });
}

} // namespace mainWindow
