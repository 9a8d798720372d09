#include "windows/list_columns/column_windows.h"

#include "controls/containers/splitter.h"
#include "controls/helpers/field_labels.h"
#include "core/texts/texts.h"
#include "platform/base/guard.h"
#include "platform/ui/ui.h"
#include "windows/list_columns/column_store.h"
#include "windows/list_columns/field_lists.h"
#include "windows/lists/named_lists.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"

#include <algorithm>
#include <functional>

using imUI::imNamedLists;

namespace {

// On a screen lower than the window, as a small one at double size, the window scrolls up and down, and its scroll bar
// takes width that the screen may not have beside the window's least width: then the window is narrower, down to this
// width, and the offered fields and the list's name give it up.
constexpr int kNarrowestWidth = 600;
// Save List keeps this gap from Delete List, which moves with the right edge, and gives up its width to keep it.
constexpr int kSaveListWidth = 160;
constexpr int kButtonGap = 12;

// The chosen columns are a working copy until Save; the named lists are stored at once.
class ColumnWindow : public DesktopWindow {
protected:
    // `shownTab` gives the caption of the tab that shows the list whose columns are chosen, empty once the box is gone.
    ColumnWindow(const QString& name, const std::function<QString()>& shownTab, bool linked);

    void showColumns(const std::vector<imRowTag>& columns);

    Ref<OfferedFieldList> imListboxAllFields =
        add<OfferedFieldList>({"imListboxAllFields", {12, 65, 321, 357}, Lock::All});
    Ref<imSplitter> imSplitter1 = add<imSplitter>({"imSplitter1", {333, 65, 49, 357}, Lock::TRB});
    Ref<ChosenFieldList> imListboxSelectedColumns =
        add<ChosenFieldList>({"imListboxSelectedColumns", {382, 65, 235, 357}, Lock::TRB});

private:
    void connectNamedLists();
    void keepSaveListApart();
    void imLoadNamedLists(const QString& nameToSelect = {});
    void showNamedList();
    imNamedLists::ColumnSet chosenColumns() const;

    Ref<DesktopButton> PushButtonSave =
        add<DesktopButton>({"PushButtonSave", {12, 532, 120, 24}, Lock::LB, arbStrings::Save()});
    Ref<DesktopButton> PushButtonCancel =
        add<DesktopButton>({"PushButtonCancel", {497, 532, 120, 24}, Lock::RB, arbStrings::Cancel()});
    Ref<DesktopLabel> LabelTitle = add<DesktopLabel>({"LabelTitle", {12, 33, 598, 20}, Lock::LTR});

    Ref<DesktopLabel> imLbSavedLists =
        add<DesktopLabel>({"imLbSavedLists", {12, 430, 240, 20}, Lock::LB, imStrings::imNamedListsSaved()});
    Ref<DesktopPopupMenu> imPmSavedLists = add<DesktopPopupMenu>({"imPmSavedLists", {12, 452, 240, 24}, Lock::LB});
    Ref<DesktopLabel> imLbListName =
        add<DesktopLabel>({"imLbListName", {270, 430, 347, 20}, Lock::LRB, imStrings::imNamedListsName()});
    Ref<DesktopTextField> imTfListName = add<DesktopTextField>({"imTfListName", {270, 452, 347, 24}, Lock::LRB});
    Ref<DesktopButton> imPbSaveList =
        add<DesktopButton>({"imPbSaveList", {270, 486, 160, 24}, Lock::LB, imStrings::imNamedListsSave()});
    Ref<DesktopButton> imPbDeleteList =
        add<DesktopButton>({"imPbDeleteList", {442, 486, 175, 24}, Lock::RB, imStrings::imNamedListsDelete()});
    Ref<DesktopButton> imPbRestoreLists =
        add<DesktopButton>({"imPbRestoreLists", {12, 486, 240, 24}, Lock::LB, imStrings::imNamedListsRestore()});

    const imNamedLists mLists;
};

ColumnWindow::ColumnWindow(const QString& name, const std::function<QString()>& shownTab, bool linked)
    : DesktopWindow({.size = {630, 574},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .minimumSize = {630, 470},
                     .hasMinimizeButton = true,
                     .name = name,
                     .minimumWidthGivesWay = true,
                     .narrowestWidth = kNarrowestWidth}),
      mLists(linked)
{
    imListboxAllFields->offersOwnTablesOnly = true;
    // The sheet does not block the main window, so the title names the tab that is active there now. The sheet has
    // no title of its own, and the desktop's assistive tools call it by that one.
    const auto showTitle = [this, shownTab] {
        if (const QString tab = shownTab(); !tab.isEmpty()) {
            LabelTitle->SetText(arbStrings::SELECT_LIST_COLUMNS_FOR() + " " + tab);
            SetAccessibleName(LabelTitle->Text());
        }
    };
    showTitle();
    Activated.connect(showTitle);
    imListboxSelectedColumns->AllowRowReordering = true;
    imListboxSelectedColumns->AcceptTextDrop();

    imSplitter1->MinBeforeArea = 150;
    imSplitter1->MinAfterArea = 200;
    imSplitter1->AddControl(imListboxAllFields, true);
    imSplitter1->AddControl(imListboxSelectedColumns, false);
    addArrowButtons(imSplitter1, {341, 150}, *imListboxAllFields, *imListboxSelectedColumns);
    Resized.connect([this] {
        imSplitter1->keepWithinLimits();
        keepSaveListApart();
    });
    keepSaveListApart();

    PushButtonSave->SetDefault(true);
    PushButtonSave->Pressed.connect([this] {
        // The columns are committed while the windows take their input: a second press meanwhile stores nothing, and
        // the window stays with the columns chosen until they have been stored.
        PushButtonSave->SetEnabled(false);
        const bool asked = mLists.Apply(chosenColumns(), [window = weakRefTo(this)](bool stored) {
            const auto self = window.lock();
            if (!self || self->isClosed())
                return;
            self->PushButtonSave->SetEnabled(true);
            if (stored)
                self->Close();
        });
        if (!asked)
            PushButtonSave->SetEnabled(true);
    });
    PushButtonCancel->SetCancel(true);
    PushButtonCancel->Pressed.connect([this] { Close(); });
    connectNamedLists();
    imLoadNamedLists();
    imListboxAllFields->SetAccessibleName(arbStrings::Database_Fields());
    imListboxSelectedColumns->SetAccessibleName(arbStrings::List_Columns());
    imUI::tieLabelsToFields(*this);
}

void ColumnWindow::keepSaveListApart()
{
    imPbSaveList->SetWidth(std::min(kSaveListWidth, imPbDeleteList->Left() - kButtonGap - imPbSaveList->Left()));
}

void ColumnWindow::showColumns(const std::vector<imRowTag>& columns)
{
    for (const imRowTag& column : columns)
        imListboxSelectedColumns->append(column);
}

imNamedLists::ColumnSet ColumnWindow::chosenColumns() const
{
    // A click on a button leaves the focus, and so a caption that is being typed, where it is.
    imListboxSelectedColumns->endEditing();
    return imNamedLists::Capture(*imListboxSelectedColumns);
}

void ColumnWindow::connectNamedLists()
{
    imPmSavedLists->SelectionChanged.connect([this] { showNamedList(); });
    imPbSaveList->Pressed.connect([this] {
        const QString name = imTfListName->Text().trimmed();
        if (mLists.SaveList(name, chosenColumns()))
            imLoadNamedLists(name);
    });
    imPbDeleteList->Pressed.connect([this] {
        if (mLists.DeleteList(imPmSavedLists->SelectedRowText()))
            imLoadNamedLists();
    });
    imPbRestoreLists->Pressed.connect([this] {
        if (mLists.RestoreDefaults())
            imLoadNamedLists();
    });
}

void ColumnWindow::imLoadNamedLists(const QString& nameToSelect)
{
    const Silenced loading(imPmSavedLists->SelectionChanged);
    imPmSavedLists->RemoveAllRows();
    imPmSavedLists->AddAllRows(mLists.Names());
    imPmSavedLists->SetSelectedRowIndex(imPmSavedLists->indexOfRow(nameToSelect));
    imTfListName->SetText(nameToSelect);
    imPbDeleteList->SetEnabled(imPmSavedLists->SelectedRowIndex() >= 0);
}

void ColumnWindow::showNamedList()
{
    const bool isChosen = imPmSavedLists->SelectedRowIndex() >= 0;
    imPbDeleteList->SetEnabled(isChosen);
    if (!isChosen)
        return;
    imTfListName->SetText(imPmSavedLists->SelectedRowText());
    mLists.Display(mLists.Columns(imPmSavedLists->SelectedRowText()), *imListboxSelectedColumns);
}

class WindowMainListColumnsClass : public ColumnWindow {
public:
    explicit WindowMainListColumnsClass(imModul module)
        : ColumnWindow(
              "WindowMainColumns",
              [] {
                  const ActiveRecords& records = *ActiveRecords::current;
                  return records.isOpen() ? records.shownTabTitle() : QString();
              },
              false)
    {
        imListboxAllFields->windowClass = "WindowMainListColumnsClass";
        imListboxAllFields->addFields(moduleInfo(module).word);
        imListboxSelectedColumns->SetInitialValue(arbStrings::List_Columns());
        // Until columns are chosen, the list shows its list fields: they are where the choice starts.
        auto columns = listColumns::storedColumns(module);
        if (columns.empty())
            columns = listColumns::listedFields(module);
        showColumns(columns);
    }
};

class WindowLinkedListColumnsClass : public ColumnWindow {
public:
    WindowLinkedListColumnsClass(imModul from, imModul to)
        : ColumnWindow(
              "WindowLinkedColumns",
              [] {
                  const LinkedRecords& records = *LinkedRecords::current;
                  return records.isOpen() ? records.shownTabTitle() : QString();
              },
              true)
    {
        imListboxAllFields->windowClass = "WindowLinkedListColumnsClass";
        addBranches(from, to);
        imListboxSelectedColumns->SetColumnCount(2);
        imListboxSelectedColumns->SetColumnWidths("*,50");
        imListboxSelectedColumns->SetInitialValue(arbStrings::List_Columns_Link());
        imListboxSelectedColumns->CellPressed.connect([this](int row, int column, int, int) {
            if (IsContextualClick() && column == 0)
                imListboxSelectedColumns->EditCellAt(row, column);
            return false;
        });
        showColumns(listColumns::storedLinkedColumns(from, to));
    }

private:
    void addBranches(imModul from, imModul to)
    {
        const auto addModule = [this](const ModuleInfo& info, const QString& side) {
            imListboxAllFields->addBranch(info.table.toUpper() + " (" + side + ")", info.word, side);
        };
        constexpr int kListedModuleRow = 1;
        const QString& linkTable = linkKind(from, to).table;
        addModule(moduleInfo(from), "From");
        addModule(moduleInfo(to), "To");
        imListboxAllFields->addBranch(linkTable.toUpper(), linkTable, {});
        imListboxAllFields->SetRowExpandedAt(kListedModuleRow, true);
    }
};

} // namespace

void showMainListColumns()
{
    makeWindow<WindowMainListColumnsClass>(ActiveRecords::current->module())->Show(Main::face());
}

void showLinkedListColumns()
{
    const auto main = Main::face();
    makeWindow<WindowLinkedListColumnsClass>(ActiveRecords::current->module(), LinkedRecords::current->module())
        ->Show(main);
}
