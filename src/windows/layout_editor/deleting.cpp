/*
 * Deletes the selected fields of the main or link screen in two rounds through the same entry
 * points. The first call finds mLayoutExecutingDelete unset and only records window, module,
 * screen and a signature of the selection in the shared EditorState, then queues a call. When that
 * call finds them unchanged, it sets the flag and enters again, and now rows, overlays and
 * controls go. Field overlays, group boxes among them, are removed before the container overlays,
 * so the rows of deleted fields are gone when a panel box is asked whether it is empty.
 */
#include "windows/layout_editor/deleting.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/resubmit.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/layout_editor/container_edits.h"
#include "windows/layout_editor/deferred_work.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/property_sheets.h"
#include "windows/shell/link_window_face.h"

#include <ranges>

namespace imScreenEditor {
namespace {

bool isLinkName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName);
}

// Shared by the deletion and the signature, so that both judge a field overlay by the same three
// conditions.
bool countsForDeletion(const LayoutOverlay& overlay)
{
    return overlay.Visible() && overlay.IsOnTopPanel && overlay.Selected();
}

QString listColumnWarning()
{
    return arbStrings::A_listbox_column_field_h() + im::nl2() + im::nl2() + arbStrings::But_the_list_column_inde() +
           " " + arbStrings::Please_correct_as_follow() + " " + im::nl2() + im::nl2() +
           arbStrings::Select_a_field_where() + im::nl2() + arbStrings::Click_on_the_List_co() + im::nl2() +
           arbStrings::Reorder_the_list_and();
}

// The deletion itself, on one window; `module` counts on the main window only.
void deleteSelection(const QString& windowName, imModul module)
{
    const bool isLink = isLinkName(windowName);
    const auto window = isLink ? ScreenWindow::link() : ScreenWindow::main();
    if (!window)
        return;
    const QString modul = isLink ? QString() : moduleInfo(module).word;
    // On the link window the page is whichever one is selected now; on the main window the module
    // fixes it. Only the container pass below compares it.
    const int page = isLink ? window->screenRoot()->SelectedPanelIndex() : moduleInfo(module).detailPage;
    int protectedCount = 0;

    // Gathered before anything is deleted, so GroupBoxIsEmpty sees the rows as they were at the
    // start. A group box selected together with its last field is therefore reported as not empty
    // and stays, while the field goes.
    std::vector<Ref<imOverlay>> fields;
    for (const auto& overlay : imLayoutOverlays(windowName, isLink ? QString() : modul)) {
        if (!countsForDeletion(*overlay))
            continue;
        // The field itself says whether it is protected: the overlay keeps what it was when it was made.
        if (overlay->fld ? overlay->fld->SysRequired : overlay->SysRequired)
            ++protectedCount;
        else if (!overlay->childControl.lock().as<imGroupBox>() || GroupBoxIsEmpty(*overlay))
            fields.push_back(overlay);
    }
    for (const auto& overlay : fields | std::views::reverse) {
        DoDeleteChildControlFromTempTableScreenFields(overlay->fld ? overlay->fld->GUID : overlay->GUID);
        // Runs after the row has gone, so that columns 0, 1, 2 without the middle one become 0, 1
        // instead of keeping a gap. The link window has no module to renumber for.
        if (!isLink && overlay->fld && overlay->fld->IsListField && !imUpdateListFieldColumnIndexes(module))
            im::imMessageBox(listColumnWarning());
        overlay->Close();
        if (const auto main = ScreenWindow::main())
            main->SetChanged(true);
        clearPropertySheet(windowName);
    }

    // Starts only now, when the selected fields have lost their rows: a panel box whose last
    // fields went above can go in the same run.
    std::vector<Ref<imContainerOverlay>> containers;
    for (const auto& overlay : imLayoutContainerOverlays(windowName)) {
        // Besides the three conditions for fields, a container has to lie on the page determined
        // above.
        if (!overlay->Visible() || !overlay->IsOnTopPanel || overlay->PanelIndex() != page || !overlay->Selected())
            continue;
        if (overlay->fld ? overlay->fld->SysRequired : overlay->SysRequired)
            ++protectedCount;
        else if (!overlay->childControl.lock().as<imPanelBox>() || PanelBoxIsEmpty(*overlay))
            containers.push_back(overlay);
    }
    for (const auto& overlay : containers | std::views::reverse) {
        DoDeleteChildControlFromTempTableScreenFields(overlay->fld ? overlay->fld->GUID : overlay->GUID);
        // Closing the overlay closes the box as well, so that nothing of that name is left to be found.
        if (const auto box = overlay->childControl.lock().as<imContainerControl>())
            box->FldProperties = nullptr;
        overlay->Close();
        if (const auto main = ScreenWindow::main())
            main->SetChanged(true);
        clearPropertySheet(windowName);
        if (isLink)
            window->screenRoot()->Refresh(true);
        else
            LayoutSurface::current->repaintScreens();
    }

    if (protectedCount > 0)
        MessageBox(arbStrings::Protected_controls_not_d() + " " + QString::number(protectedCount));
}

} // namespace

void DoDelete(imModul module)
{
    // Without the flag the call is a request and is queued; imLayoutApplyPendingDelete sets the
    // flag and calls again to have it carried out.
    if (!state().mLayoutExecutingDelete)
        return imLayoutScheduleDelete(kMainWindowName, module);
    deleteSelection(kMainWindowName, module);
}

void DoDeleteOnWindowLink()
{
    // The module passed here has no effect: for the link window the active module's name is
    // compared instead, and deleteSelection ignores the value.
    if (!state().mLayoutExecutingDelete)
        return imLayoutScheduleDelete(kLinkWindowName, imModul::address);
    deleteSelection(kLinkWindowName, imModul::address);
}

void DoDeleteChildControlFromTempTableScreenFields(const QString& guid)
{
    if (guid.isEmpty())
        return;
    const QString statement = "DELETE FROM screen_fields WHERE GUID = ?";
    try {
        imDB::imTempTables->ExecuteSQL(statement, {guid});
        im::logEvent("[imScreenEditor.DoDeleteChildControlFromTempTableScreenFields] SQL : " + statement + " (" + guid +
                     ")");
        imCommitLayoutMemory();
        imHistoryChanged();
    } catch (const DatabaseException& error) {
        // The exception stops here, so callers learn of the failure only through the history.
        imHistoryFailed();
        im::logError("[imScreenEditor.DoDeleteChildControlFromTempTableScreenFields] imTempTables.ErrorMessage: " +
                     error.Message);
        im::logError("[imScreenEditor.DoDeleteChildControlFromTempTableScreenFields] SQL : " + statement + " (" + guid +
                     ")");
    }
}

bool GroupBoxIsEmpty(const imOverlay& overlay)
{
    const auto control = overlay.childControl.lock();
    if (!overlay.Parent() || !control || !control->Parent())
        return false;
    const auto group = control.as<imGroupBox>();
    const QString name = group ? group->imName : QString();
    // An empty name would match the rows with an empty ParentName instead of this box's children,
    // so it is refused before the query.
    if (name.isEmpty())
        return false;
    const QString query = "SELECT GUID FROM screen_fields WHERE ParentName=?";
    try {
        const auto rows = imDB::imTempTables->SelectSQL(query, {name});
        // No result counts as not empty, like a failed query: the box stays when the question
        // cannot be answered.
        if (!rows)
            return false;
        if (rows->RowCount() == 0)
            return true;
        im::imMessageBox(name + " : " + arbStrings::GroupBox_is_not_empty() + "\n\n" +
                         arbStrings::You_must_remove_all_cont());
        return false;
    } catch (const DatabaseException& error) {
        im::logError("[imScreenEditor.GroupBoxIsEmpty] imTempTables.ErrorMessage: " + error.Message);
        im::logError("[imScreenEditor.GroupBoxIsEmpty] " + query);
        return false;
    }
}

QString imLayoutDeleteSelection(const QString& windowName, const QString& modul)
{
    const auto entry = [](const imUI::imField& field) { return field.GUID + ":" + field.ParentName + ";"; };
    // A field G1 in panel P and a field G2 with no parent, without any container, give
    // "G1:P;G2:;|". Since the parent is part of it, a field that was moved meanwhile changes the
    // signature, and so does another order of the overlays.
    QString signature;
    for (const auto& overlay : imLayoutOverlays(windowName, modul))
        if (countsForDeletion(*overlay) && overlay->fld)
            signature += entry(*overlay->fld);
    signature += "|";
    for (const auto& overlay : imLayoutContainerOverlays(windowName))
        if (countsForDeletion(*overlay) && overlay->fld)
            signature += entry(*overlay->fld);
    return signature;
}

void imLayoutScheduleDelete(const QString& windowName, imModul module)
{
    // Also withdraws a drop or delete still waiting, so that two requests in a row leave one
    // queued call.
    imLayoutClearDrag();
    const auto main = ScreenWindow::main();
    if (!imUI::isLayouting() || !main)
        return;
    EditorState& editor = state();
    editor.mLayoutDeleteWindow = windowName;
    editor.mLayoutDeleteModul = module;
    const bool linkShown = main->imWindowLinkIsVisible;
    QString context;
    if (isLinkName(windowName)) {
        if (!linkShown || !Main::linkFace())
            return;
        context = Main::linkFace()->imLinkGetActiveModulName();
    } else {
        const LayoutSurface& surface = *LayoutSurface::current;
        if (linkShown || surface.shownModule() != module)
            return;
        context = surface.shownScreen();
    }
    editor.mLayoutDeleteContext = context;
    editor.mLayoutDeleteSignature = imLayoutDeleteSelection(windowName, context);
    if (editor.mLayoutDeleteSignature == "|")
        return;
    editor.mLayoutPendingDelete = true;
    editor.mDeleteCall = callLater(1, imLayoutApplyPendingDelete);
}

void imLayoutApplyPendingDelete()
{
    EditorState& editor = state();
    if (imHistoryBusy())
        return;
    // Lives until the function returns, so the removed rows and the renumbering fall into one
    // step. It is declared before the ScopeExit below and so outlives it.
    const HistoryStep step;
    const auto main = ScreenWindow::main();
    // Takes the mark before the other tests, so that a request is spent even if one of them
    // refuses it.
    if (!std::exchange(editor.mLayoutPendingDelete, false) || !imUI::isLayouting() || !main)
        return;
    const bool linkShown = main->imWindowLinkIsVisible;
    const bool isLink = isLinkName(editor.mLayoutDeleteWindow);
    if (isLink) {
        if (!linkShown || !Main::linkFace() ||
            !text::same(Main::linkFace()->imLinkGetActiveModulName(), editor.mLayoutDeleteContext))
            return;
    } else {
        const LayoutSurface& surface = *LayoutSurface::current;
        if (linkShown || surface.shownModule() != editor.mLayoutDeleteModul ||
            !text::same(surface.shownScreen(), editor.mLayoutDeleteContext))
            return;
    }
    if (!text::same(imLayoutDeleteSelection(editor.mLayoutDeleteWindow, editor.mLayoutDeleteContext),
                    editor.mLayoutDeleteSignature))
        return;
    // Resets the flag on an exception too; left set, the next request would delete at once instead
    // of being queued.
    const ScopeExit done([&editor] {
        editor.mLayoutExecutingDelete = false;
        editor.mLayoutDeleteSignature.clear();
    });
    editor.mLayoutExecutingDelete = true;
    if (isLink)
        DoDeleteOnWindowLink();
    else
        DoDelete(editor.mLayoutDeleteModul);
}

} // namespace imScreenEditor
