// What the rooms below do with the records of the data box and the linked-data box, and the lists that the fill fills,
// for whichever window Main::WindowMain holds (windows/shell/active_records.h, linked_records.h,
// model/lists/shown_lists.h).
#include "windows/main/main_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/helpers/record_scroller.h"
#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/list_export.h"
#include "model/lists/shown_lists.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/text/search_field.h"
#include "windows/links/link.h"
#include "windows/lists/list_selection.h"
#include "windows/records/module_controller.h"
#include "windows/shell/active_records.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/linked_records.h"

namespace {

// Holds no state of its own: each answer is fetched from the data box of the open main window, or
// from the module's controller, at the moment of the call. One object can therefore serve one
// window after another. Apart from isOpen, the methods expect a window to be there, so a caller
// that may run without one asks isOpen first.
class MainWindowRecords final : public ActiveRecords {
public:
    // Tests the pointer itself and does not go through box(), which is what allows it to be asked
    // while no window is open.
    bool isOpen() const override { return bool(Main::WindowMain); }

    imModul module() const override { return box().imGetActiveModul(); }
    void showModule(imModul module) override { box().imSetActiveModul(module); }
    int shownTab() const override { return box().imTabBar1->imTabsActiveIndex; }
    std::optional<imModul> moduleOfTab(int tab) const override { return box().moduleOfTab(tab); }
    QString shownTabTitle() const override { return box().imTabBar1->imGetActiveTabTitle(); }

    // Turns the tab into a page and returns the module whose page was shown. That can differ from
    // what the caller asked for: a tab without a module leads to the address page, and address is
    // returned. The view stays as it is, so a box in list view gets the module's listPage and one
    // in detail view its detailPage.
    imModul showPageOfTab(int tab) override
    {
        imDataBox& shown = box();
        const auto module = shown.moduleOfTab(tab);
        const ModuleInfo& info = moduleInfo(module.value_or(imModul::address));
        // On the fallback the tab bar has to follow, or it would go on marking the tab without a
        // module above the address page. If address has no tab either, the first tab is taken.
        if (!module)
            shown.imTabBar1->imTabsActiveIndex = shown.tabOf(imModul::address).value_or(0);
        shown.PagePanelTop->SetSelectedPanelIndex(shown.imIsListView() ? info.listPage : info.detailPage);
        return info.module;
    }

    void refreshTabsAndShadows() override
    {
        box().imTabBar1->Refresh();
        box().imRefreshShadow();
    }

    int shownPage() const override { return box().imGetActivePanelValue(); }
    void showPage(int page) override { box().PagePanelTop->SetSelectedPanelIndex(page); }

    bool showsList() const override { return box().imIsListView(); }
    void setShowsList(bool list) override { box().SetimIsListView(list); }

    qint64 currentId(imModul module) const override { return box().currentIds[module]; }
    void setCurrentId(imModul module, qint64 id) override { box().currentIds[module] = id; }
    QString currentLinkText() const override { return box().imGetCurrentLinkText(); }

    QStringList selectedIds(imModul module) const override { return lists::selectedIds(*box().lists[module]); }
    QStringList listedIds(imModul module) const override
    {
        const imListbox& list = *box().lists[module];
        // allIds gets the list as it stands, so the list is read whole beforehand; otherwise rows
        // not yet read could be missing from the result.
        list.readWholeFirst();
        return lists::allIds(list);
    }
    void selectIds(imModul module, const QStringList& ids) override { lists::selectIds(*box().lists[module], ids); }
    int rowCount(imModul module) const override { return box().lists[module]->RowCount(); }
    bool hasRows(imModul module) const override { return box().lists[module]->hasRows(); }
    int selectedRow(imModul module) const override { return box().lists[module]->SelectedRowIndex(); }
    // Moves the selection and answers with the id of the row now selected. A row that carries no
    // imRowTag gives an empty string, but it is selected all the same.
    QString selectRow(imModul module, int row) override
    {
        imListbox& list = *box().lists[module];
        list.SetSelectedRowIndex(row);
        const auto tag = list.rowTag<imRowTag>(row);
        return tag ? tag->ID : QString();
    }
    // The row must carry an imRowTag, as its ID is read straight from it.
    QString recordId(imModul module, int row) const override { return box().lists[module]->rowTag<imRowTag>(row)->ID; }
    void focusList(imModul module) override { box().lists[module]->SetFocus(); }
    // The controller's statement goes first; a module that has no controller falls back on the
    // statement of its list box.
    QString listStatement(imModul module) const override
    {
        const auto& controller = imDB::moduleControllers[module];
        return controller ? controller->statementForScripts() : box().lists[module]->statementForScripts();
    }
    // The row index is asked for only when something is selected. No selection and a row without a
    // tag both end in an empty string, so callers need to test only for that.
    QString firstSelectedId(imModul module) const override
    {
        const imListbox& list = *box().lists[module];
        const auto selected = list.hasSelection() ? list.rowTag<imRowTag>(list.SelectedRowIndex()) : nullptr;
        return selected ? selected->ID : QString();
    }

    void exportToWorkbook(imModul module, const QString& title) override
    {
        imUI::imListboxExportToExcelSheet(box().lists[module], title);
    }
    void exportAsText(imModul module) override
    {
        if (const auto list = box().lists[module])
            list->imListboxExportTabDelimited();
    }

    Ref<imUI::imMainListSort> listSort() override { return requireMainWindow().imGetMainListSort(); }
    void reloadColumns(imModul module) override { imDB::moduleControllers[module]->ReloadListColumns(); }

    void clearFields(imModul module) override { box().imClearFields(module); }
    // Empties the fields along with the rows, so that no values of a record stay on the detail
    // page once its row has left the list.
    void clearRecords(imModul module) override
    {
        box().imClearFields(module);
        box().lists[module]->DeleteAllRows();
    }
    void updateRecordBrowser() override { box().updateRecordBrowser(); }
    void announceRecordShown() override { box().announceRecordShown(); }

    // The ids live in the box's LastSelectedID and not in this object, so they go with the window,
    // and code that uses the box directly sees the same value.
    QString followedIds() const override { return box().LastSelectedID; }
    void setFollowedIds(const QString& ids) override { box().LastSelectedID = ids; }

    // The switch has no default, so a compiler can warn when RecordEvent gains a value that is not
    // handled here. The return behind it gives an empty reference for such a value.
    Ref<imScript> eventScript(RecordEvent event) const override
    {
        switch (event) {
        case RecordEvent::insert: return box().imDataBoxInsertScript;
        case RecordEvent::update: return box().imDataBoxUpdateScript;
        case RecordEvent::deletion: return box().imDataBoxDeleteScript;
        }
        return {};
    }

    void layOutScrollBars() override { box().imHandleScrollBars(); }
    void scrollToOrigin() override { box().scroller().setScrollPosition({}); }
    void refreshLook() override
    {
        box().imTabBar1->Refresh();
        box().imRecordBrowser->SetBackground();
        box().Refresh();
    }
    void refreshList(imModul module) override { box().lists[module]->Refresh(); }

private:
    // Looks the box up anew on each call. Don't keep the reference beyond the current call, since
    // it belongs to the window that is open now.
    static imDataBox& box() { return *requireMainWindow().imDataBox1; }
};

// The counterpart for the linked-data box, with the same rule that a window must be open. Its rows
// carry two ids: ID_TO, which the methods for records read, and the one that lists::selectedIds
// takes by default, which selectedLinkIds returns. The two must not be mixed when ids are passed
// on.
class MainWindowLinkedRecords final : public LinkedRecords {
public:
    bool isOpen() const override { return bool(Main::WindowMain); }

    imModul module() const override { return box().imGetActiveModul(); }
    void showModule(imModul module) override { box().imSetActiveModul(module); }
    int shownTab() const override { return box().imTabBar1->imTabsActiveIndex; }
    int shownPage() const override { return box().PagePanelBottom->SelectedPanelIndex(); }
    std::optional<imModul> moduleOfTab(int tab) const override { return box().moduleOfTab(tab); }
    QString shownTabTitle() const override { return box().imTabBar1->imGetActiveTabTitle(); }

    bool isShown() const override { return !requireMainWindow().isPaneDocked(imUI::Pane::linkedData); }

    // Builds one mark for each tab, in tab order, and stops at the first tab that has no module.
    // With three tabs of which only the second has records, the marks are grey, green, grey, and
    // tab 3 ends the loop.
    void markModulesWithRecords(const PerModule<bool>& hasRecords) override
    {
        std::vector<imTabBar::Mark> marks;
        for (int tab = 0; const auto module = box().moduleOfTab(tab); ++tab)
            marks.push_back(hasRecords[*module] ? imTabBar::Mark::green : imTabBar::Mark::grey);
        mark(std::move(marks));
    }
    // An empty vector means no marks at all, which is different from marking each tab grey.
    void unmarkTabs() override { mark({}); }

    QStringList selectedRecordIds(imModul module) const override
    {
        return lists::selectedIds(*box().lists[module], &imRowTag::ID_TO);
    }
    QStringList selectedOrAllRecordIds(imModul module) const override
    {
        return lists::selectedOrAllIds(*box().lists[module], &imRowTag::ID_TO);
    }
    QStringList selectedLinkIds(imModul module) const override { return lists::selectedIds(*box().lists[module]); }
    void selectLinks(imModul module, const QStringList& ids) override { lists::selectIds(*box().lists[module], ids); }
    QString listStatement(imModul module) const override { return box().lists[module]->statementForScripts(); }
    bool listHasFocus() const override { return box().imGetActiveListbox()->HasFocus(); }
    void clearLists() override { box().imClearListboxes(); }
    QString searchText() const override { return box().SearchControl1->Text(); }
    int fill(imModul main, imModul linked, const QString& ids) override
    {
        return imLink::imLinkedDataboxFillList(main, linked, ids);
    }
    void followSelection(imModul module, bool maySwitch) override { imLink::imSyncLinkedData(module, maySwitch); }
    void followRecords(imModul module, const QString& ids) override
    {
        imLink::imSyncLinkedDataAfterSwitchingView(module, ids);
    }

    // Hands out the box's own vector, so whatever a caller adds or removes changes what the box
    // holds.
    std::vector<Ref<imUI::imLinkedListSort>>& storedSorts() override { return box().imLinkedListSort; }
    void saveSort(const Ref<imUI::imLinkedListSort>& sort) override { box().imLinkedListSortSave(sort); }

    void refreshLook() override { box().imTabBar1->Refresh(); }

private:
    static imLinkedDataBox& box() { return *requireMainWindow().imLinkedDataBox1; }

    // Skips the redraw when the marks are the same as before, so callers may report after each
    // change of records without repainting the tabs for nothing.
    static void mark(std::vector<imTabBar::Mark> marks)
    {
        imTabBar& tabs = *box().imTabBar1;
        if (marks == tabs.imTabsMarked)
            return;
        tabs.imTabsMarked = std::move(marks);
        tabs.Refresh();
    }
};

class MainWindowShownLists final : public ShownLists {
public:
    Ref<imListbox> records(imModul module) const override { return requireMainWindow().imDataBox1->lists[module]; }
    Ref<imListboxLinkData> linked(imModul module) const override
    {
        return requireMainWindow().imLinkedDataBox1->lists[module];
    }
};

// These have static storage because the pointers registered below must stay valid while windows
// come and go.
MainWindowRecords activeRecords;
MainWindowLinkedRecords linkedRecords;
MainWindowShownLists shownLists;

} // namespace

// Only stores three addresses and touches no window, so it can run before the main window is made.
// Until it has run, these objects are not reached through the `current` slots.
void installMainWindowRecords()
{
    ActiveRecords::current.set(&activeRecords);
    LinkedRecords::current.set(&linkedRecords);
    ShownLists::current.set(&shownLists);
}
