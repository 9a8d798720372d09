// The script manager's life: opening a numbered window for a script, showing a record, switching pages, the menus,
// printing, the help page, and closing with the question about unsaved changes.
#include "windows/script/manager_window/script_manager_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/code/script_field.h"
#include "controls/fields/code/search_window.h"
#include "controls/helpers/color_panel.h"
#include "controls/helpers/menu_items.h"
#include "controls/helpers/record_scroller.h"
#include "core/app/app.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/viewers/html_viewer.h"
#include "windows/script/manager/custom_properties.h"
#include "windows/script/manager/script_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

using scriptManager::ScriptRecords;

namespace {

// Where the help viewer waits, out of sight, while another page is shown.
constexpr int kParkedOffset = 100;

// The caption is held as a function, so its text is fetched at each look-up and not while this
// table is being set up at program start.
struct PageTab {
    WindowScriptClass::Page page;
    QString (*caption)();
};

// The one mapping between pages and tab captions, searched in both directions. A page that is
// missing here could not be reached by its caption, since the search would end at the script page.
const PageTab kPageTabs[] = {
    {WindowScriptClass::Page::script, imStrings::imScriptPagePanelTab0},
    {WindowScriptClass::Page::properties, imStrings::imScriptPagePanelTab2},
    {WindowScriptClass::Page::templates, imStrings::imScriptPagePanelTab3},
    {WindowScriptClass::Page::appleScripts, imStrings::imScriptPagePanelTab4},
    {WindowScriptClass::Page::help, imStrings::imScriptPagePanelTabHELP},
};

// Gives the script page for a caption that no row has, so a switch by an unknown caption still
// lands on a page that exists.
WindowScriptClass::Page pageOfCaption(const QString& caption)
{
    for (const PageTab& tab : kPageTabs)
        if (text::same(caption, tab.caption()))
            return tab.page;
    return WindowScriptClass::Page::script;
}

QString captionOfPage(WindowScriptClass::Page page)
{
    for (const PageTab& tab : kPageTabs)
        if (tab.page == page)
            return tab.caption();
    return imStrings::imScriptPagePanelTab0();
}

void showUnknownError()
{
    im::imMessageBox("An unknown ERROR occured");
}

} // namespace

// Gives an empty reference when the user may not manage scripts or the window could not be built,
// so callers must test the result before using it, as openWithCode() does.
Ref<WindowScriptClass> WindowScriptClass::open(const imScriptProperties& record, Page page)
{
    if (!imMenuToolbarActions::mayManageScripts())
        return {};
    const auto window = makeWindow<WindowScriptClass>();
    if (!window->isBuilt()) {
        window->closeWithoutAsking();
        return {};
    }
    window->Show();
    // The record goes in before the page is switched: imShow() parks the help viewer, and after a
    // switch to the help page that would take the help out of view again.
    window->imShow(record);
    if (page != Page::script)
        window->imTabBarScriptSwitchTo(captionOfPage(page));
    if (page == Page::properties)
        window->imPropertiesInit();
    // The code is what one opens the manager for.
    if (page == Page::script)
        window->ScriptEditor->SetFocus();
    return window;
}

// The code is set after open() has taken the form's reference copy in m_script. It therefore
// counts as an unsaved edit when it differs from that copy, and closing the window asks about it;
// passed inside the record, it would have become the reference itself.
Ref<WindowScriptClass> WindowScriptClass::openWithCode(const QString& code)
{
    imScriptProperties record;
    record.RunWindowName = scriptManager::kMainWindowName;
    const auto window = open(record);
    if (window)
        window->ScriptEditor->setText(code);
    return window;
}

void WindowScriptClass::imShow(const imScriptProperties& record)
{
    // While this flag is set, askBeforeLeaving() agrees without asking, so a window that shows a
    // record again must clear it.
    WindowScriptIsClosing = false;
    try {
        if (scriptManager::isEmptyRecord(record)) {
            imScriptNew();
        } else {
            // A stored script is shown as it is stored, whatever else the record says; one that is not stored keeps
            // its name as the name box's text.
            const int row = ScriptRecords::indexOfGuid(m_rows, record.GUID);
            putIntoForm(row >= 0 ? m_rows[size_t(row)] : record);
            if (row >= 0 || !record.ScriptName.isEmpty())
                selectRowOf(m_script);
            if (row >= 0) {
                setTitleFromSelection();
                // A stored script is deleted, not dropped, by Delete.
                IsNewScript = false;
            }
        }
        // The visibility flag has to be set before the comparison below, because
        // imContentHasChanged() answers false as long as it is off.
        parkHelpViewer();
        ScriptEditorIsVisible = true;
        SetChanged(imContentHasChanged(true));
        if (imPagePanelScript->SelectedPanelIndex() == Page::script)
            ScriptEditor->Refresh();
    } catch (const RuntimeException&) {
        showUnknownError();
    }
}

// Replaces the form with the stored state of the script on display; if it cannot be loaded, the
// form stays as it is. The lists are reloaded first because imShow() prefers the row with the same
// GUID to the record it is given, and an old row would bring back the old values.
void WindowScriptClass::imScriptLoad()
{
    if (const auto stored = ScriptRecords::load(ScriptGUID())) {
        loadScriptLists();
        imShow(*stored);
    }
}

// Fills the form and makes the record the reference that imContentHasChanged() compares with. The
// guard keeps the change handlers quiet meanwhile; without it, setting the control type would run
// coControlType_Change() and mark the form as edited.
void WindowScriptClass::putIntoForm(const imScriptProperties& record)
{
    const FillingGuard filling(m_filling);
    m_script = record;
    m_script.RunWindowName = scriptManager::normalisedWindowName(record.RunWindowName);
    // The code that was just saved stays as it is, with the caret where it was.
    if (editorText() != record.ScriptCode) {
        ScriptEditor->setText({});
        ScriptEditor->setText(record.ScriptCode);
    }
    // The field holds the code as it shows it, re-indented: that is what an unchanged form reads back.
    m_script.ScriptCode = editorText();
    tfGUID->SetText(record.GUID);
    tfControlName->SetText(record.ControlName);
    coControlType->SetText(record.ControlType);
    setRunWindowName(m_script.RunWindowName);
    taDescription->SetText(record.Description);
    tfEditedBy->SetText(record.LastEditedBy);
    tfLastEdited->SetText(record.DateUpdated);
    // Needs the control type and m_script in place, since it reads the trigger list from the one
    // and the selected trigger from the other.
    rebuildTriggers();
    PushButtonScriptSave->SetEnabled(false);
}

// An empty name selects no row, which formRecord() reads back as an empty name, so a script
// without a window does not look changed.
void WindowScriptClass::setRunWindowName(const QString& name)
{
    const int row = PopupMenuWindowName->indexOfRow(name);
    PopupMenuWindowName->SetSelectedRowIndex(name.isEmpty() ? -1 : row);
}

// A stored trigger outside the list of the control type selects no row. With three triggers and a
// stored 5 the selection is -1, and formRecord() then hands back the 5, so merely showing the
// script changes nothing.
void WindowScriptClass::rebuildTriggers()
{
    PopupMenuRunOn->RemoveAllRows();
    PopupMenuRunOn->AddAllRows(scriptManager::runOnTriggers(coControlType->Text()));
    const qint64 runOn = m_script.RunOn;
    PopupMenuRunOn->SetSelectedRowIndex(runOn >= 0 && runOn < PopupMenuRunOn->RowCount() ? int(runOn) : -1);
}

// Parks the help viewer before the page is chosen, so that only the help page moves it back over
// the panel. The tab is set from the page found and not from the caption given, which keeps tab
// and panel together when the caption is unknown. ScriptEditorIsVisible is not touched here: edits
// to the script still count as unsaved while another page is in front.
void WindowScriptClass::imTabBarScriptSwitchTo(const QString& caption)
{
    parkHelpViewer();
    const Page page = pageOfCaption(caption);
    switch (page) {
    case Page::templates: showTemplatesPage(); break;
    case Page::appleScripts: showAppleScriptsPage(); break;
    case Page::help: htmlViewHelp->SetBounds(imPagePanelScript->Bounds()); break;
    default: break;
    }
    imTabBarScript->imSetTab(imTabBarScript->imGetTabIndex(captionOfPage(page)));
    imPagePanelScript->SetSelectedPanelIndex(page);
    imScriptRunEnable(page == Page::script, page == Page::help ? int(Page::help) : -1);
    imTabBarScript->Refresh();
}

// Shrinks the viewer to one pixel and moves it up and left of the panel: with the panel at (20,
// 60) it goes to (-80, -40).
void WindowScriptClass::parkHelpViewer()
{
    const QRect panel = imPagePanelScript->Bounds();
    htmlViewHelp->SetBounds({panel.left() - kParkedOffset, panel.top() - kParkedOffset, 1, 1});
}

// A missing index page is passed over silently, while one that fails to load is told to the user.
// The viewer ends up parked either way, until the help page is chosen.
void WindowScriptClass::loadHelp()
{
    const FolderItem index = SpecialFolder::Resources().Child("ScriptHelp").Child("index.html");
    try {
        if (index.Exists())
            htmlViewHelp->LoadPage(index);
    } catch (const IOException& exception) {
        im::imMessageBox(imStrings::imScriptHelpUnavailable() + "\n\n" + exception.Message);
    }
    parkHelpViewer();
}

// Counter "2" and script "Totals" give "2 - Totals"; with no script name the general editor title
// takes its place.
QString WindowScriptClass::imGetWindowMenuName() const
{
    return m_winCounter + " - " +
           (m_selectedScriptName.isEmpty() ? imStrings::imScriptEditorWindowTitle() : m_selectedScriptName);
}

// Reads the text of the name box, not a row, so the box must already show the script when this is
// called.
void WindowScriptClass::setTitleFromSelection()
{
    m_selectedScriptName = coScriptName->Text();
    SetTitle(imGetWindowMenuName());
}

// True means that the window may go. Nothing is marked as closing here; the callers do that once
// they have the answer.
bool WindowScriptClass::mayClose()
{
    if (!imContentHasChanged(true))
        return true;
    switch (askAboutUnsavedScript(arbStrings::Dont_Save())) {
    case MessageDialog::Result::Action:
        // A save that failed has told why; the window stays, with the edits.
        return imScriptSave();
    case MessageDialog::Result::Alternate: return true;
    default:
        if (imTabBarScript->imGetActiveTabTitle() == imStrings::imScriptPagePanelTab2())
            imPropertiesLoad();
        return false;
    }
}

void WindowScriptClass::DoWindowClose()
{
    if (!mayClose())
        return;
    // Both flags are set before Close(), so that onCancelClosing() does not put the same question
    // again and the window no longer counts as holding unsaved changes.
    WindowScriptIsClosing = true;
    ScriptEditorIsVisible = false;
    Close();
}

// The answer is the reverse of mayClose(): true keeps the window open. If the properties are not
// settled, the question about the script is not asked at all.
bool WindowScriptClass::onCancelClosing(bool appQuitting)
{
    // The close box, Close All Scripts and quitting ask as File > Close does; a window whose question has been
    // answered closes.
    if (!WindowScriptIsClosing) {
        if (!settlePropertiesBeforeClosing() || !mayClose())
            return true;
    }
    WindowScriptIsClosing = true;
    ScriptEditorIsVisible = false;
    return DesktopWindow::onCancelClosing(appQuitting);
}

void WindowScriptClass::onClosing()
{
    releaseStoredFiles();
    imEditorIsVisible = false;
    // The colour panel belongs to the application and may not exist, so it is only hidden, whereas
    // the search window works on this window's editor and is closed with it.
    if (const auto& panel = App().colPanel) {
        panel->ClearPreview();
        panel->Hide();
    }
    if (const auto search = sarWindow.lock())
        search->Close();
    sarWindow = {};
    DesktopWindow::onClosing();
}

// Nothing is printed when either the page setup or the printer dialog gives no go-ahead.
void WindowScriptClass::DoFilePrint()
{
    if (!App().doPageSetup(false))
        return;
    const auto setup = App().getPrinter();
    if (const auto graphics = im::imShowPrinterDialog(setup))
        ScriptEditor->print(*graphics, *setup);
}

void WindowScriptClass::addMenuHandlers()
{
    // Wraps an action without a result into a handler that returns true, so the actions below need
    // not return anything.
    const auto handle = [this](MenuItem name, std::function<void()> action) {
        AddMenuHandler(name, [action = std::move(action)] {
            action();
            return true;
        });
    };
    handle(MenuItem::FileNew, [this] { imScriptNew(); });
    handle(MenuItem::FileSave, [this] { imScriptSave(); });
    handle(MenuItem::ScriptFilePrint, [this] { DoFilePrint(); });
    handle(MenuItem::FileExport, [this] { exportScript(); });
    handle(MenuItem::FileClose, [this] { DoWindowClose(); });
    handle(MenuItem::EditUndo, [this] { ScriptEditor->editUndoAction(); });
    handle(MenuItem::EditRedo, [this] { ScriptEditor->editRedoAction(); });
    handle(MenuItem::EditFindReplace, [this] {
        const auto search = makeWindow<SearchWindow>(ScriptEditor);
        // Remembered so that onClosing() can close it. It opens 20 to the right of and below this
        // window's corner: a window at (100, 80) puts it at (120, 100).
        sarWindow = search;
        search->SetBounds({Left() + 20, Top() + 20, search->Width(), search->Height()});
        search->Show();
    });
    handle(MenuItem::EditSelectAll, [this] { ScriptEditor->selectAll(); });
    handle(MenuItem::EditDeselectAll, [this] { ScriptEditor->deselectAll(); });
    handle(MenuItem::EditRefresh, [this] {
        ScriptEditor->indentAllLines();
        ScriptEditor->updateFull();
    });
    // The three Manage commands open a further window and leave this one alone, so they capture
    // nothing of it.
    const auto emptyRecord = [] {
        imScriptProperties record;
        record.RunWindowName = "WindowScript";
        return record;
    };
    handle(MenuItem::ScriptManageScripts, [emptyRecord] { open(emptyRecord(), Page::script); });
    handle(MenuItem::ScriptManageTemplates, [emptyRecord] { open(emptyRecord(), Page::templates); });
    handle(MenuItem::ScriptManageProperties, [emptyRecord] { open(emptyRecord(), Page::properties); });
    // Does nothing itself: this item only carries the submenu that is filled below.
    handle(MenuItem::ViewScriptWindows, [] {});
    handle(MenuItem::ViewWindowCloseAll, [] { imMenuToolbarActions::imWindowScriptsCloseAll(); });
    // The window list is rebuilt each time the menu bar is selected, which keeps titles and open
    // windows current; without removeAll() the entries would pile up. With no script window
    // listed, both the submenu and Close All are disabled.
    MenuBarSelected.connect([this] {
        // File > Save is offered exactly when the Save button is.
        MenuBar()->find(MenuItem::FileSave)->SetEnabled(PushButtonScriptSave->Enabled());
        const auto windows = MenuBar()->find(MenuItem::ViewScriptWindows);
        windows->removeAll();
        for (const auto& window : imMenuToolbarActions::scriptWindows())
            windows->AddMenu(makeRef<WindowMenuItem>(window))->SetText(window->Title());
        windows->SetEnabled(windows->Count() > 0);
        MenuBar()->find(MenuItem::ViewWindowCloseAll)->SetEnabled(windows->Count() > 0);
    });
}
