// What the rooms below do with the main window's panes, for whichever window Main::WindowMain holds. A call that
// changes a pane needs the window, and fails without it by its name (requireMainWindow); what only reads returns
// nothing without one.
#include "windows/main/main_window.h"

#include "controls/chrome/box_bar.h"
#include "controls/chrome/drawn_toolbar.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "core/texts/module_texts.h"
#include "model/folders/folder_tree.h"
#include "platform/base/hook.h"
#include "platform/ui/controls/text/text_controls.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/links/link_box/link_box_records.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/boxes/data/layout_guides.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/text_measure.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/tool_states.h"

WindowMainClass& requireMainWindow()
{
    return hooks::require<"Main::WindowMain">(Main::WindowMain);
}

namespace {

// Main::WindowMain is looked up anew at each call and never kept, so the long-lived objects below
// work on whichever window is current, also after one session's window has given way to another's.
WindowMainClass& window()
{
    return requireMainWindow();
}

// Maps the two panes to the two tree boxes: folders to imTreeViewBox1, linkedFolders to
// imTreeViewBox2. It holds no state of its own.
class MainFolderPanes final : public FolderPanes {
public:
    Ref<imTreeView> tree(imModul module, FolderPane pane) const override
    {
        // Tested before box() is called, because box() goes through requireMainWindow and would
        // fail here instead of giving null.
        if (!Main::WindowMain)
            return nullptr;
        return box(pane).trees[module];
    }

    std::vector<Ref<imTreeView>> trees(imModul module) const override
    {
        if (!Main::WindowMain)
            return {};
        // The order is fixed: the tree of the folders pane first, that of the linked folders
        // second. Without a window the list is empty, so a caller that indexes it must check its
        // size.
        return {box(FolderPane::folders).trees[module], box(FolderPane::linkedFolders).trees[module]};
    }

    bool isShown(FolderPane pane) const override
    {
        // A pane counts as shown as long as its splitter is not docked; the visibility of the
        // trees inside it plays no part.
        return !window().isPaneDocked(pane == FolderPane::linkedFolders ? imUI::Pane::linkedTags : imUI::Pane::tags);
    }
    imModul shownModule() const override { return box(FolderPane::folders).shownModule(); }
    QString selectedFolderID(imModul module) const override
    {
        return box(FolderPane::folders).selectedFolderID(module);
    }
    void listSelectedFolder(imModul module) override { box(FolderPane::folders).imLoadRecords(module); }

    void showFoldersOfSelection(imModul module, const QString& listedFolderID) override
    {
        window().syncLinkedFolders(module, listedFolderID);
    }

    void showModule(imModul module) override
    {
        // The linked pane is switched on each call, the folders pane only when its tree for the
        // module is not visible yet. Asking again for the module already on screen therefore
        // leaves the folders pane untouched.
        box(FolderPane::linkedFolders).imShowModul(module);
        if (imTreeBox& folders = box(FolderPane::folders); !folders.trees[module]->Visible())
            folders.imShowModul(module);
    }

    QRect foldersOnScreen() const override
    {
        const imTreeBox& folders = box(FolderPane::folders);
        // The origin is in screen coordinates while width and height are the box's own, so the
        // result can be compared with other screen positions but not with positions inside the
        // window.
        return {folders.originOnScreen(), QSize(folders.Width(), folders.Height())};
    }

    void applyColors() override
    {
        for (const FolderPane pane : {FolderPane::folders, FolderPane::linkedFolders})
            box(pane).applyColors();
    }

    void refreshTitleBars() override
    {
        for (const FolderPane pane : {FolderPane::folders, FolderPane::linkedFolders})
            box(pane).TreeViewsTitleBar->Refresh();
    }

    void enterLayoutMode() override
    {
        // Both boxes have to switch, since the toolbox sits in the first and the property list in
        // the second.
        for (const FolderPane pane : {FolderPane::folders, FolderPane::linkedFolders})
            box(pane).enterLayoutMode();
    }

    void leaveLayoutMode() override
    {
        for (const FolderPane pane : {FolderPane::folders, FolderPane::linkedFolders})
            box(pane).leaveLayoutMode();
    }

    Ref<DesktopListBox> toolbox() const override
    {
        // The null test keeps box() from failing when there is no window; propertyList does the
        // same.
        return Main::WindowMain ? box(FolderPane::folders).imListboxImControls : nullptr;
    }

    Ref<imSettingsListbox> propertyList() const override
    {
        return Main::WindowMain ? box(FolderPane::linkedFolders).imSettingsListbox1 : nullptr;
    }

private:
    static imTreeBox& box(FolderPane pane)
    {
        // Any value other than linkedFolders gives the first box. The reference belongs to the
        // window and must not be kept beyond it.
        return *(pane == FolderPane::linkedFolders ? window().imTreeViewBox2 : window().imTreeViewBox1);
    }
};

// Reads and changes the rows of the link box's list directly. The list itself is the store, so
// nothing here can fall out of step with what it shows.
class MainLinkBoxRecords final : public LinkBoxRecords {
public:
    std::vector<CollectedRow> rows() const override
    {
        // Copies each row in list order, whether selected or not: id, text, the row tag as a
        // string, and the state of the keep check box. The copies stay valid when the list changes
        // afterwards.
        const imListbox& list = this->list();
        std::vector<CollectedRow> rows;
        rows.reserve(list.RowCount());
        for (int row = 0; row < list.RowCount(); ++row)
            rows.push_back({list.CellTextAt(row, imLinkBox::kIdColumn), list.CellTextAt(row, imLinkBox::kTextColumn),
                            list.RowTagAt(row).toString(), list.CellCheckBoxValueAt(row, imLinkBox::kKeepColumn)});
        return rows;
    }

    bool removeRow(const QString& id, const QString& tag) override
    {
        return list().imRemoveFromList(id, imLinkBox::kIdColumn, tag);
    }

    void collect(const std::vector<CollectedRow>& rows) override { collectRows(list(), rows); }

    PerModule<std::vector<CollectedRow>> chosenRecords() const override
    {
        PerModule<std::vector<CollectedRow>> records;
        const imLinkBox& box = *window().imLinkBox1;
        // Rows without an item and folder rows are skipped, and the rest are grouped by module in
        // the order the rows come. Two records of one module and a folder give two entries under
        // that module and none for the folder. The third value is the module's word, not the row
        // tag as in rows(), and no keep value is given.
        for (const int row : selectedOrAllRows(list()))
            if (const auto item = box.itemAt(row); item && !item->isFolder)
                records[item->module].push_back(
                    {item->id, list().CellTextAt(row, imLinkBox::kTextColumn), moduleInfo(item->module).word});
        return records;
    }

    void refreshTitleBar() override { window().imLinkBox1->imBoxBar1->Refresh(); }

private:
    static imListbox& list() { return *window().imLinkBox1->ListboxLinkBox; }
};

// Gives the layout editor the data box and the window's layout arrangement. Apart from viewport(),
// its calls need the window to exist.
class MainLayoutSurface final : public LayoutSurface {
public:
    imModul shownModule() const override { return box().imGetActiveModul(); }
    QString shownScreen() const override { return box().imGetActiveModulName(); }
    QString shownTable() const override { return box().imGetActiveTableName(); }

    QRect viewport() const override
    {
        if (!Main::WindowMain)
            return {};
        // The box's origin is added to turn its coordinates into the window's. A viewport at (0,
        // 30) in a box that starts at (200, 50) comes out at (200, 80), with its size unchanged.
        // Without a window the rectangle is empty.
        return box().detailViewport().translated(box().originInWindow());
    }

    int tabsHeight() const override { return box().imTabBar1->Height(); }

    QString guidePositions(Qt::Orientation orientation) const override { return box().guides().positions(orientation); }
    void loadGuides() override { box().imLayoutLoadGuides(); }
    void removeGuides() override { box().guides().removeAll(); }

    QSize minimumSize() const override
    {
        const MinimumAreaLines& lines = box().minimumArea();
        return {lines.BoxMinWidth(), lines.BoxMinHeight()};
    }
    void setMinimumSize(QSize size) override { box().minimumArea().setMinimum(size); }
    void showMinimumSizeLines(bool shown) override { box().minimumArea().setActive(shown); }
    void nameScreens(bool named) override
    {
        // The name is that of the module active at the moment of the call, so it does not follow a
        // later change of module by itself. Passing false sets an empty text, which removes the
        // name.
        box().PagePanelTop->SetAccessibleName(named ? moduleTexts::plural(box().imGetActiveModul()) : QString());
    }

    QPoint scrollPosition() const override { return box().scroller().scrollPosition(); }
    void setScrollPosition(QPoint position) override { box().scroller().setScrollPosition(position); }
    void fitScrollBars() override { box().imHandleScrollBars(); }
    void resetDetailWidths() override { box().imResetDetailWidths(); }
    void repaintScreens() override { box().Refresh(true); }

    void arrangeForLayoutMode() override { window().arrangeForLayoutMode(); }
    void showMenus(bool show) override { window().imShowMenusWhileLayouting(show); }
    void showLinkMenus(bool show) override { window().imShowLinkMenusWhileLayouting(show); }
    // Only ever enables the tabs; this class offers no call to disable them.
    void enableTabs() override { box().imTabBar1->SetEnabled(true); }
    void clearScreens() override { box().imClearAllScreens(); }

private:
    static imDataBox& box() { return *window().imDataBox1; }
};

// The toolbar is made in imMainOpen, later than the window, so there are two states without one:
// no window, and a window not opened yet. The calls below differ in which of them they tolerate.
class MainToolStates final : public ToolStates {
public:
    void showEditState() override
    {
        // Null in both states, and then nothing is shown and nothing fails.
        const auto toolbar = shownToolbar();
        if (!toolbar)
            return;
        // A record shown ahead of its row stands for that row, of a list that has rows although none has come yet.
        const imDataBox& box = *window().imDataBox1;
        toolbar->showEditState(box.imHasRecords() || box.rowShownAhead());
    }

    void showListOrDetail() override
    {
        if (const auto toolbar = shownToolbar())
            toolbar->showListOrDetail(window().imDataBox1->imIsListView());
    }

    void showActiveModule() override
    {
        // Goes through window() and not shownToolbar(), so a missing toolbar is passed over but a
        // missing window makes the call fail.
        if (const auto toolbar = window().OSXMainToolbar)
            toolbar->showActiveModule();
    }

    // This and the next call use the toolbar without a test, so they may be made only after
    // imMainOpen has created it.
    bool focusSearchField() override { return window().OSXMainToolbar->FocusSearchField(); }
    void allowCustomizing(bool allowed) override { window().OSXMainToolbar->AllowsUserCustomization = allowed; }

    // The pattern is kept on imDrawnToolbar1, the hidden control, and not on the toolbar that the
    // user sees.
    Ref<Picture> pattern() const override { return window().imDrawnToolbar1->Pattern; }
    void setPattern(const Ref<Picture>& pattern) override { window().imDrawnToolbar1->Pattern = pattern; }
    void setBarHeight(int height) override { window().imDrawnToolbar1->SetBarHeight(height); }
    void refreshBar() override { window().imDrawnToolbar1->Refresh(); }

private:
    // The window is tested first because window() would fail without one; the toolbar may still be
    // null afterwards, so callers have to test the result.
    static Ref<MainToolbar> shownToolbar() { return Main::WindowMain ? window().OSXMainToolbar : nullptr; }
};

class MainTextMeasure final : public TextMeasure {
public:
    qint64 wrappedLines(const QString& text) override
    {
        // The hidden text area does the wrapping, so the count depends on the width and font it
        // has at that moment, neither of which is set here. Its text is overwritten by each call.
        DesktopTextArea& gauge = *window().TextAreaForNumlines;
        gauge.SetText(text);
        return gauge.Text().trimmed().isEmpty() ? 0 : gauge.LineNumber(int(gauge.Text().size())) + 1;
    }
};

} // namespace

void installMainWindowPanes()
{
    // Static because the hooks are given their addresses: the objects must outlive this function.
    // As none of them holds a window, they can be installed before the first one exists.
    static MainFolderPanes folders;
    static MainLinkBoxRecords linkBox;
    static MainLayoutSurface layoutSurface;
    static MainToolStates tools;
    static MainTextMeasure measure;
    FolderPanes::current.set(&folders);
    LinkBoxRecords::current.set(&linkBox);
    LayoutSurface::current.set(&layoutSurface);
    ToolStates::current.set(&tools);
    TextMeasure::current.set(&measure);
}
