#include "windows/layout_editor/layout_mode.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/layout_tree.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/layout/layout_store.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/settings/global_preferences.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/lists/list_columns.h"
#include "model/records/record_fields.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/folders/progress.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/guide_positions.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/selection.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/tool_states.h"
#include "windows/state/aspect_settings.h"
#include "windows/state/view_state.h"

namespace imScreenEditor {
namespace {

// Layout mode ends because the program or the session ends: neither a save nor a cancel starts the program again.
bool endsWithProgram = false;

bool mayEnter()
{
    return imUI::imState && !imUI::isLayouting() && !imUI::isEditingRecordOrLink();
}

template <class Overlays>
void hideAndDeselect(const Overlays& overlays)
{
    for (const auto& overlay : overlays) {
        overlay->SetVisible(false);
        overlay->SetSelected(false);
    }
}

template <class Overlays>
void showUnselected(const Overlays& overlays)
{
    for (const auto& overlay : overlays) {
        overlay->SetVisible(true);
        overlay->SetSelected(false);
    }
}

// Every panel box of the window tells the overlays inside it whether their page is shown.
void markPanelBoxes(const ScreenWindow& window)
{
    for (const auto& box : window.fieldsOf<imPanelBox>())
        box->MarkTopPanelOverlays();
}

// What entering layout mode set up on the main window, and leaving takes away again.
void removeMainLayoutAids()
{
    const ScreenWindow& main = *ScreenWindow::main();
    LayoutSurface::current->removeGuides();
    imUI::imSetOSXToolbar();
    hideAndDeselect(main.overlays());
    hideAndDeselect(main.containerOverlays());
    LayoutSurface::current->showMinimumSizeLines(false);
    LayoutSurface::current->nameScreens(false);
}

bool migratesItself()
{
    return dynamic_cast<IDBLayoutMigration*>(imDB::imDatabase.get()) != nullptr;
}

// The data box's minimum size, with all settings of the database. False after a message.
bool storeMinimumSize()
{
    const QSize minimum = LayoutSurface::current->minimumSize();
    imUI::imDataBoxMinHeight = minimum.height();
    imUI::imDataBoxMinWidth = minimum.width();
    if (imDB::imGlobalPrefs->SaveToDB())
        return true;
    im::imMessageBox(arbStrings::Global_settings_could_no());
    return false;
}

// What keeps the layout memory from being built as screens, naming the first field concerned; empty if it can be.
// Such a layout is shown in layout mode as well as it goes, but is never stored.
QString unbuildableField()
{
    const LayoutTree tree;
    for (const LayoutTree::Row& row : tree.rows()) {
        const ScreenFieldRecord& field = row.record;
        QString problem = imUI::boundsProblem(field);
        if (problem.isEmpty())
            problem = tree.parentProblem(field);
        if (!problem.isEmpty())
            return field.WindowName + u'/' + field.imModul + u'/' + field.ScreenFieldName + ": " + problem;
    }
    return {};
}

// Settings, backup and the copy back, each of which may fail and then leaves layout mode as it was. False after a
// message.
bool writeLayout(bool storesMinimumSize)
{
    // A filing into a folder of this database, or another program's long write, keeps it from being changed until it
    // has ended.
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return false;
    if (const QString problem = unbuildableField(); !problem.isEmpty()) {
        im::imMessageBox(imStrings::imLayoutSaveFailed() + u'\n' + problem);
        return false;
    }
    imDBInterface& backend = *imDB::imDatabase;
    if (migratesItself()) {
        if (!backend.imAlterTables()) {
            im::imMessageBox(backend.imLastMessage());
            return false;
        }
        return true;
    }
    if (storesMinimumSize && !storeMinimumSize())
        return false;
    // The copy of the file takes seconds at a million records, while the wheel turns and the windows paint.
    bool backedUp = false;
    runBehindWheel(arbStrings::Creating_Backup_of_Datab() + " ...", [&] { backedUp = backend.imBackup(); });
    if (!backedUp) {
        im::imMessageBox(backend.imLastMessage());
        return false;
    }
    if (!imDB::imCopyScreenFieldFromMemoryToDB()) {
        im::imMessageBox(imStrings::imLayoutSaveFailed() + u'\n' + imDB::imLastErrorMessage);
        return false;
    }
    return true;
}

void endHistory()
{
    imHistoryStop();
    imLayoutClearDrag();
    state().mLayoutCancelledSource = nullptr;
    imLayoutGuidesPositionSave();
}

// The field of each column of a module's list, from the left; empty for a column that no field claims. Throws
// DatabaseException.
QStringList listColumnGuids(const ModuleInfo& module)
{
    QStringList guids;
    for (const RecordField& field : records::byListColumn(records::listFields(module.word)))
        guids << field.GUID;
    return guids;
}

void rememberListColumns()
{
    for (const ModuleInfo& info : modules()) {
        auto& columns = state().mListColumnsBeforeLayout[info.module];
        try {
            columns = listColumnGuids(info);
        } catch (const DatabaseException& error) {
            columns.reset();
            im::logError("[imScreenEditor.rememberListColumns] " + error.Message);
        }
    }
}

// The widths of a list are stored by position: where the saved layout added, removed or moved a list column, each
// column keeps its own width. The layout is stored by then, so a failure here costs only the widths.
void realignListColumnWidths()
{
    for (const ModuleInfo& info : modules()) {
        const auto before = std::exchange(state().mListColumnsBeforeLayout[info.module], std::nullopt);
        try {
            if (const QStringList after = listColumnGuids(info); before && after != *before)
                lists::realignStoredColumnWidths(info.listBox, info.table, *before, after);
        } catch (const DatabaseException& error) {
            im::logError("[imScreenEditor.realignListColumnWidths] " + error.Message);
        }
    }
}

// What both windows do once their controls are laid out for layout mode.
void beginEditing()
{
    rememberListColumns();
    applySelectionModes();
    imLayoutGuidesPositionLoad();
    if (!imHistoryStart())
        return imMenuToolbarActions::imModifyLayoutCancel();
    focusDesignedScreen();
}

// Whether layout mode may end now: a cancel that the history takes over, or a save that is refused or fails, leaves
// it on.
bool mayLeave(bool save, bool storesMinimumSize)
{
    if (!save)
        return !imHistoryCancelRequest();
    if (!imHistoryCanSave() || !writeLayout(storesMinimumSize))
        return false;
    realignListColumnWidths();
    return true;
}

// The control that had the keyboard before layout mode, the same field though the screen was made anew; null when that
// control is gone.
Ref<DesktopControl> focusBeforeLayout(const ScreenWindow& main)
{
    EditorState& editor = state();
    const QString name = std::exchange(editor.mFocusNameBeforeLayout, {});
    Ref<DesktopControl> control = std::exchange(editor.mFocusBeforeLayout, {}).lock();
    if (!control || control->isClosed()) {
        const auto field = name.isEmpty() ? nullptr : main.find(name);
        control = field ? refTo(&field->control()) : nullptr;
    }
    return control;
}

// The keyboard goes back where it was before layout mode as the window shows again, ahead of the screens emptied
// behind it: a screen reader that comes to the window takes the focus next, where, with the events of the screens
// between them, the keys typed meanwhile came first and the reader looked for the focus over the whole window, seconds
// in which it said and took nothing. A field that cannot take the keys yet, as one of a screen made anew, takes them
// once the screens are emptied. Where that control is gone, or is not shown any more, as the list of the list view that
// layout mode left for the detail screen, or takes no typing, as the catcher of the browsing keys that a record opened
// from the list with Return gives the keyboard, the keyboard goes to the toolbar's search field, where clearing the
// results put it as layout mode began: elsewhere typed keys would go nowhere.
void giveBackFocus(const ScreenWindow& main, const std::function<void()>& emptyScreens)
{
    Ref<DesktopControl> control = focusBeforeLayout(main);
    if (control && (!control->isShown() || (!control->behaviour().takesText && !control->AllowTabStop)))
        control = nullptr;
    if (control)
        control->SetFocus();
    else
        ToolStates::current->focusSearchField();
    emptyScreens();
    if (control && !control->isClosed() && !control->HasFocus())
        control->SetFocus();
    if (control && !control->HasFocus())
        ToolStates::current->focusSearchField();
}

// After a save, and after a cancel that leaves a changed layout behind, the program starts again.
void restartIfDue(bool save)
{
    if (!save) {
        if (ScreenWindow::main()->Changed() && !endsWithProgram)
            im::restart(true);
        return;
    }
    ScreenWindow::main()->SetChanged(false);
    if (endsWithProgram)
        return;
    im::logEvent("RESTARTING APPLICATION after changes to screenfields and database : " + App().kAppName);
    im::restart(true);
}

// Save, discard or stay; a layout that cannot be saved now (the history is broken, or busy) offers no Save.
MessageDialog::Result askAboutChangedLayout()
{
    const bool canSave = imHistoryCanSave();
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = imStrings::xLateWindowDiscardChanges();
    dialog.Explanation = arbStrings::If_you_dont_save_your();
    dialog.ActionButton = {imStrings::imLinkSaveLayout(), canSave, canSave, false};
    dialog.AlternateActionButton = {imStrings::imLinkDiscardChanges(), true, false, false};
    dialog.CancelButton = {arbStrings::Cancel(), true, !canSave, true};
    return dialog.ShowModal();
}

} // namespace

bool imLayoutRequestDiscard()
{
    const auto main = ScreenWindow::main();
    if (!imUI::isLayouting() || !main)
        return true;
    const ScopedValue ending(endsWithProgram, true);
    // Nothing to lose: layout mode ends as Cancel ends it, unasked.
    switch (main->Changed() ? askAboutChangedLayout() : MessageDialog::Result::Alternate) {
    case MessageDialog::Result::Action:
        imMenuToolbarActions::imModifyLayoutSave();
        // A save that failed has said why; layout mode stays on with the edits.
        return !imUI::isLayouting();
    case MessageDialog::Result::Alternate:
        imMenuToolbarActions::imModifyLayoutCancel();
        // The restore of the layout at the start, and with it the end of layout mode, cannot wait for the event loop:
        // the program may be gone by then. Whatever it leaves, the layout memory goes with the program.
        imHistoryApplyPending();
        return true;
    default: return false;
    }
}

void imShowOverlays()
{
    const ScreenWindow& main = *ScreenWindow::main();
    hideAndDeselect(main.overlays());
    hideAndDeselect(main.containerOverlays());
    markPanelBoxes(main);
    LayoutSurface::current->nameScreens(true);
    const QString modul = LayoutSurface::current->shownScreen();
    if (modul.isEmpty())
        return;
    showUnselected(main.overlays(modul));
    for (const auto& overlay : main.containerOverlays()) {
        if (text::same(overlay->imModul, modul)) {
            overlay->SetVisible(true);
            overlay->SetSelected(false);
        }
    }
}

void applySelectionModes()
{
    // Every overlay is shown by then: only a switch that is on has overlays to hide. Its setter acts on a change.
    EditorState& editor = state();
    if (std::exchange(editor.mSelectOverlaysWithinGroupBox, false))
        SetSelectOverlaysWithinGroupBox(true);
    if (std::exchange(editor.mSelectOverlaysWithinPanelBox, false))
        SetSelectOverlaysWithinPanelBox(true);
}

void focusDesignedScreen()
{
    const DesignedScreen designed = designedScreen();
    if (!designed.window)
        return;
    for (const auto& overlay : designed.window->controlsOf<LayoutOverlay>())
        if (overlay->fld && overlay->Visible() && overlay->Selected())
            return overlay->SetFocus();
    // The first as the screen is read, from the top and then from the left, not the first made: the footer of a
    // screen may be made before the fields above it.
    Ref<LayoutOverlay> first;
    const auto before = [](const LayoutOverlay& one, const LayoutOverlay& other) {
        const QPoint a = one.originInWindow(), b = other.originInWindow();
        return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
    };
    for (const auto& overlay : imLayoutOverlays(designed.windowName, designed.modul))
        if (overlay->Visible() && overlay->IsOnTopPanel && (!first || before(*overlay, *first)))
            first = overlay;
    if (first)
        first->SetFocus();
}

void rememberFocus()
{
    EditorState& editor = state();
    const auto main = ScreenWindow::main();
    const auto focus = main ? main->Focus() : nullptr;
    editor.mFocusBeforeLayout = focus;
    editor.mFocusNameBeforeLayout = focus ? focus->designedName() : QString();
}

void imModifyScreenLayoutShow()
{
    if (!mayEnter())
        return;
    ScreenWindow& main = *ScreenWindow::main();
    LayoutSurface& surface = *LayoutSurface::current;
    imUI::imAspectSettings1->Save(imUI::imAspectSettings::kTemporarySlot);
    // The window is zoomed and rearranged where it stays on the screen: hidden, it would give the keyboard to the
    // desktop until the window manager had shown it again, and the first letters of a word typed right after the
    // command went there.
    main.Maximize();
    imUI::imState->SetIsLayoutMode(true);
    surface.arrangeForLayoutMode();
    imUI::imSetOSXToolbar();
    FolderPanes::current->enterLayoutMode();
    imShowOverlays();
    main.Show();
    surface.showMinimumSizeLines(true);
    surface.fitScrollBars();
    beginEditing();
}

void imModifyScreenLayoutFinish(bool save)
{
    if (!mayLeave(save, true))
        return;
    const ScreenWindow& main = *ScreenWindow::main();
    LayoutSurface& surface = *LayoutSurface::current;
    endHistory();
    imUI::imState->SetIsLayoutMode(false);
    removeMainLayoutAids();
    FolderPanes::current->leaveLayoutMode();
    // Before the notice of the restart, which the user may turn down.
    surface.showMenus(true);
    surface.enableTabs();
    imUI::imAspectSettings1->Load(imUI::imAspectSettings::kTemporarySlot);
    // A server migrates the layout before anything else is stored; the restart follows all the same.
    if (save && migratesItself())
        storeMinimumSize();
    // A cancel leaves the results as entering cleared them: the lists, the search field and the screens stay empty
    // until the next search, and the record browser shows no record.
    if (!save && !main.Changed())
        giveBackFocus(main, [&surface] {
            surface.clearScreens();
            ActiveRecords::current->updateRecordBrowser();
        });
    restartIfDue(save);
}

void imModifyLinkLayoutShow()
{
    if (!mayEnter())
        return;
    ScreenWindow& main = *ScreenWindow::main();
    LinkWindowFace& link = *Main::linkFace();
    imUI::imAspectSettings1->SaveWindowLink();
    state().IsMaximizedMainWindow = main.IsZoomed();
    // The window is rearranged where it stays on the screen: hidden, it would give the keyboard to the main window
    // beneath, or to the desktop, until it was shown again, and the first letters of a word typed right after the
    // command went there.
    if (!state().IsMaximizedMainWindow)
        main.Maximize();
    link.arrangeForLayouting(true, main.Bounds());
    imUI::imState->SetIsLayoutMode(true);
    markPanelBoxes(link);
    showUnselected(link.overlays());
    showUnselected(link.containerOverlays());
    link.imPagePanelLink->MarkTopPanelOverlays();
    link.Show(imModul::event, false);
    // Showing loads the selected pair's link; the screen is designed empty.
    link.imLinkClearFields();
    link.Maximize();
    main.imWindowLinkIsVisible = true;
    beginEditing();
}

void imModifyLinkLayoutFinish(bool save)
{
    if (!mayLeave(save, false))
        return;
    LinkWindowFace& link = *Main::linkFace();
    endHistory();
    link.Hide();
    imUI::imState->SetIsLayoutMode(false);
    link.imLinkRefreshLayoutIndicator();
    link.imLinkSetButtons();
    imUI::imSetOSXToolbar();
    hideAndDeselect(link.overlays());
    hideAndDeselect(link.containerOverlays());
    link.arrangeForLayouting(false, {});
    imUI::imAspectSettings1->LoadWindowLink();
    LayoutSurface::current->showLinkMenus(true);
    restartIfDue(save);
}

void giveBackMainWindowFocus()
{
    if (const auto main = ScreenWindow::main())
        giveBackFocus(*main, [] {});
}

} // namespace imScreenEditor
