// Restoring a state of the history: the layout memory is reloaded from the snapshot inside a savepoint, the screen of
// the edited window is closed and built again from it, and the result is verified three times (the rows, the whole
// snapshot, the live editor). On any failure the layout memory is rolled back and the previous screen rebuilt, and
// that return is verified too; the user is told which of these happened.
#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_clearing.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/db/session/session.h"
#include "core/util/messages.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/property_sheets.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/snapshot_text.h"
#include "windows/shell/link_window_face.h"
#include "windows/state/control_enabling.h"

#include <QHash>
#include <QSet>

namespace imScreenEditor {
namespace {

const QString kSavepoint = QStringLiteral("im_layout_history");
const QString kRootPage = QStringLiteral("_root");

using PageMap = QHash<QString, int>;

EditorState& s()
{
    return state();
}

bool isLink(const QString& windowName)
{
    return windowName == kLinkWindowName;
}

Ref<ScreenWindow> windowNamed(const QString& windowName)
{
    return isLink(windowName) ? Ref<ScreenWindow>(Main::linkFace()) : ScreenWindow::main();
}

std::vector<Ref<imPanelBox>> panelBoxesOf(const ScreenWindow& window)
{
    return window.fieldsOf<imPanelBox>();
}

// The pages that the user is looking at, which the rebuilt screen shows again. Panel boxes are known by GUID, which
// outlives their controls.
PageMap notePages(const ScreenWindow& window)
{
    PageMap pages;
    pages.insert(kRootPage, imLayoutRoot(s().mHistoryWindow)->SelectedPanelIndex());
    for (const auto& box : panelBoxesOf(window)) {
        const auto field = box->FldProperties;
        if (!field || !box->PagePanel1)
            throw NilObjectException("A panel box of the screen has lost its pages.");
        pages.insert(field->GUID, box->PagePanel1->SelectedPanelIndex());
    }
    return pages;
}

// How many containers lie around the field's control, up to the screen; 0 where the chain is broken.
int depthOf(const LayoutOverlay& overlay, const DesktopControl& root)
{
    const auto control = overlay.childControl.lock();
    if (!control)
        return 0;
    int depth = 0;
    for (const auto& enclosing : control->withAncestors()) {
        if (enclosing.get() == &root)
            return depth;
        if (dynamic_cast<const FieldControl*>(enclosing.get()))
            ++depth;
    }
    return 0;
}

void closeCovered(LayoutOverlay& overlay)
{
    const auto control = overlay.childControl.lock();
    overlay.childControl.reset();
    if (const auto field = std::exchange(overlay.fld, nullptr)) {
        field->obj.reset();
        field->ov.reset();
    }
    overlay.Close();
    if (control)
        control->Close();
}

void imHistoryDimensions(const SnapshotText& snapshot)
{
    const auto at = [&](int index) { return snapshot.measures.at(index); };
    LayoutSurface::current->setMinimumSize({at(0), at(1)});
    imUI::SetimDataBoxPanelWidth(at(2));
    imUI::SetimDataBoxPanelHeight(at(3));
    imUI::imWindowLinkMinWidth = at(4);
    imUI::imWindowLinkMinHeight = at(5);
}

// What layout mode shows of the rebuilt screen: every overlay of the screen, none selected.
void showOverlays(const QString& windowName)
{
    if (!isLink(windowName)) {
        imShowOverlays();
        LayoutSurface::current->fitScrollBars();
        return;
    }
    const auto link = Main::linkFace();
    link->imPagePanelLink->MarkTopPanelOverlays();
    for (const auto& overlay : link->overlays()) {
        overlay->SetVisible(true);
        overlay->SetSelected(false);
    }
    for (const auto& overlay : link->containerOverlays()) {
        overlay->SetVisible(true);
        overlay->SetSelected(false);
    }
    link->imLinkHandleScrollBars();
}

// The field whose overlay has the keys; the screen made anew has another overlay for it.
QString focusedField(const ScreenWindow& window)
{
    const auto overlay = window.Focus().as<LayoutOverlay>();
    return overlay && overlay->fld ? overlay->GUID : QString();
}

// The keys go back to the field that had them, unselected as every field is after the rebuild, or where that field is
// gone to the screen's first field, so that the next key acts on the screen and not on nothing.
void giveKeysBack(const ScreenWindow& window, const QString& field)
{
    for (const auto& overlay : window.controlsOf<LayoutOverlay>())
        if (overlay->GUID == field && overlay->fld && overlay->Visible())
            return overlay->SetFocus();
    focusDesignedScreen();
}

// The rebuilt fields hold no record: they look as a cleared screen does, disabled, until a record is edited again.
void showEmpty(const ScreenWindow& window)
{
    clearScreen(window);
    if (window.isMain())
        for (const ModuleInfo& info : modules())
            imUI::imCtrlsEnabled[info.module] = false;
}

void imHistoryRebuild(const SnapshotText& snapshot, const PageMap& pages)
{
    const QString windowName = s().mHistoryWindow;
    const bool withinGroupBoxes = s().mSelectOverlaysWithinGroupBox;
    const bool withinPanelBoxes = s().mSelectOverlaysWithinPanelBox;
    imHistoryCloseWindow(windowName);
    // As at the login: a row that cannot be built costs its own field and is named, and the rest is edited on.
    imUI::imDetailScreens().imCreateDetailScreen(windowName, imUI::imDetailScreens::Strictness::lenient);
    imHistoryDimensions(snapshot);

    const auto window = windowNamed(windowName);
    showEmpty(*window);
    imLayoutRoot(windowName)->SetSelectedPanelIndex(pages.value(kRootPage));
    showOverlays(windowName);
    const auto boxes = panelBoxesOf(*window);
    for (const auto& box : boxes) {
        const auto field = box->FldProperties;
        const int page = field ? pages.value(field->GUID, -1) : -1;
        if (page >= 0 && page < box->PagePanel1->PanelCount())
            box->SetPanelTab(page);
    }
    for (const auto& box : boxes)
        box->MarkTopPanelOverlays();
    s().mSelectOverlaysWithinGroupBox = withinGroupBoxes;
    s().mSelectOverlaysWithinPanelBox = withinPanelBoxes;
    applySelectionModes();
}

QString quotedIdentifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', "\"\"") + u'"';
}

// The triggers of the layout memory stamp rows on every change; they are dropped for the reload, so that each row comes
// back exactly as the snapshot holds it, and then made again.
void imHistoryLoadRows(const QStringList& rows)
{
    std::vector<std::pair<QString, QString>> triggers;
    try {
        imDB::imTempTables->ForEachRow(
            "SELECT name,sql FROM sqlite_master WHERE type='trigger' AND "
            "tbl_name='screen_fields' ORDER BY name COLLATE BINARY",
            {}, [&](const RowSet& row) { triggers.emplace_back(row.StringAt(0), row.StringAt(1)); });
    } catch (const DatabaseException&) {
        throw RuntimeException();
    }
    for (const auto& trigger : triggers)
        imHistorySQL("DROP TRIGGER " + quotedIdentifier(trigger.first));
    imHistorySQL("DELETE FROM screen_fields");
    for (const QString& row : rows)
        imHistorySQL(row);
    for (const auto& trigger : triggers)
        imHistorySQL(trigger.second);
}

class Restore {
public:
    explicit Restore(const QByteArray& state) : m_state(state) {}

    bool run();

private:
    void replay();
    void recover();
    void restoreScroll();
    Ref<ScreenWindow> window() const { return windowNamed(s().mHistoryWindow); }

    const QByteArray& m_state;
    QByteArray m_current;
    SnapshotText m_target;
    SnapshotText m_previous;
    PageMap m_pages;
    QPoint m_scroll;
    QString m_message;
    bool m_savepointOpen = false;
    bool m_rebuildEntered = false;
    bool m_result = false;
};

bool Restore::run()
{
    m_current = imHistorySnapshot();
    if (m_current.isEmpty()) {
        imHistorySetDirty(true);
        im::imMessageBox("The current layout could not be secured. Undo/Cancel was stopped.");
        return false;
    }
    m_target = readSnapshot(m_state);
    m_previous = readSnapshot(m_current);
    m_scroll = LayoutSurface::current->scrollPosition();
    const auto edited = window();
    const QString focused = edited ? focusedField(*edited) : QString();

    s().mHistoryReplaying = true;
    try {
        replay();
        m_result = true;
    } catch (const RuntimeException&) {
        recover();
    } catch (const std::exception&) {
        recover();
    }
    restoreScroll();
    s().mHistoryReplaying = s().mHistoryPending = s().mHistoryGesture = false;
    s().mHistoryDepth = 0;
    // The rebuild closed the overlay that had the keys.
    if (!focused.isEmpty())
        giveKeysBack(*edited, focused);
    if (!m_message.isEmpty())
        im::imMessageBox(m_message);
    return m_result;
}

void Restore::replay()
{
    m_pages = notePages(*window());
    imLayoutClearDrag();
    if (!isLink(s().mHistoryWindow))
        LayoutSurface::current->setScrollPosition({});

    imHistorySQL("SAVEPOINT " + kSavepoint);
    m_savepointOpen = true;
    imHistoryLoadRows(rowStatements(m_target.rows));
    const qint64 changes = layoutChanges();
    const QByteArray reloaded = imHistorySnapshot();
    if (reloaded.isEmpty() || readSnapshot(reloaded).rows != m_target.rows)
        throw RuntimeException("The rows differ from the state.");

    m_rebuildEntered = true;
    imHistoryRebuild(m_target, m_pages);
    // Rows that nothing has written since they were read are still those rows.
    const QByteArray rebuilt = layoutChanges() == changes ? snapshotOf(m_target.rows) : imHistorySnapshot();
    if (rebuilt != m_state)
        throw RuntimeException("The layout differs from the state.");
    if (!imHistoryLiveValid())
        throw RuntimeException("The screen differs from the layout.");
    imHistorySQL("RELEASE SAVEPOINT " + kSavepoint);
    m_savepointOpen = false;
    if (!imDB::imTempTables->InTransaction() && layoutChanges() == changes)
        rememberRows(m_target.rows, changes);
}

void Restore::recover()
{
    bool verified = false;
    try {
        if (std::exchange(m_savepointOpen, false)) {
            imHistorySQL("ROLLBACK TO SAVEPOINT " + kSavepoint);
            imHistorySQL("RELEASE SAVEPOINT " + kSavepoint);
        }
        if (m_rebuildEntered)
            imHistoryRebuild(m_previous, m_pages);
        verified = imHistorySnapshot() == m_current && imHistoryLiveValid();
    } catch (const std::exception&) {
        verified = false;
    }
    s().mHistoryBroken = !verified;
    m_message = verified ? "Undo/Redo failed. Previous definitions and overlay references were verified."
                         : "Undo/Redo failed; the editor could not be fully verified. Do not save. Cancel can attempt "
                           "to restore the initial layout.";
    try {
        imHistorySetDirty(true);
    } catch (...) {
        restoreScroll();
        s().mHistoryReplaying = s().mHistoryPending = s().mHistoryGesture = false;
        s().mHistoryDepth = 0;
        throw;
    }
}

void Restore::restoreScroll()
{
    if (isLink(s().mHistoryWindow))
        return;
    try {
        LayoutSurface::current->setScrollPosition(m_scroll);
    } catch (const std::exception&) {
        s().mHistoryBroken = true;
        m_message = "Undo/Redo: scroll restoration failed. Do not save.";
        m_result = false;
        imHistorySetDirty(true);
    }
}

} // namespace

bool imHistoryRestore(const QByteArray& state)
{
    return Restore(state).run();
}

void imHistoryCloseWindow(const QString& windowName)
{
    clearPropertySheet(windowName);
    const auto window = windowNamed(windowName);
    if (!isLink(windowName))
        LayoutSurface::current->resetDetailWidths();

    const Ref<DesktopControl> root = window->screenRoot();
    struct Covered {
        Ref<LayoutOverlay> overlay;
        int depth;
        bool isContainer;
    };
    std::vector<Covered> covered;
    int deepest = 0;
    for (const auto& overlay : window->controlsOf<LayoutOverlay>()) {
        if (overlay->GUID.isEmpty() || !overlay->fld)
            continue;
        const int depth = depthOf(*overlay, *root);
        deepest = std::max(deepest, depth);
        covered.push_back({overlay, depth, bool(overlay.as<imContainerOverlay>())});
    }
    // Inside out, so that no container closes with fields still in it; within a level plain fields first.
    for (int depth = deepest; depth >= 0; --depth)
        for (const bool containers : {false, true})
            for (auto entry = covered.rbegin(); entry != covered.rend(); ++entry)
                if (entry->depth == depth && entry->isContainer == containers)
                    closeCovered(*entry->overlay);
}

bool imHistoryLiveValid()
{
    if (!imUI::isLayouting())
        return false;
    const QString windowName = s().mHistoryWindow;
    const auto window = windowNamed(windowName);
    const QString activeLayout =
        isLink(windowName) ? Main::linkFace()->imLinkGetActiveModulName() : LayoutSurface::current->shownScreen();
    const Ref<DesktopControl> root = imLayoutRoot(windowName);
    const int shownPage = imLayoutRoot(windowName)->SelectedPanelIndex();

    QSet<QString> seen;
    for (const auto& overlay : window->controlsOf<LayoutOverlay>()) {
        if (overlay->GUID.isEmpty())
            continue;
        const auto control = overlay->childControl.lock();
        if (!overlay->fld || !control)
            return false;
        const auto fieldControl = overlay->fld->obj.lock();
        if (!fieldControl || &fieldControl->control() != control.get())
            return false;
        if (seen.contains(overlay->GUID))
            return false;
        seen.insert(overlay->GUID);
        if (!text::same(overlay->imModul, activeLayout) || overlay->Parent() != root)
            continue;
        const bool hidden = overlay.as<imContainerOverlay>()
                                ? control.as<imPanelBox>() && s().mSelectOverlaysWithinPanelBox
                                : control.as<imGroupBox>() && s().mSelectOverlaysWithinGroupBox;
        if (overlay->Visible() == hidden || !overlay->Enabled() || !overlay->IsOnTopPanel ||
            overlay->PanelIndex() != shownPage)
            return false;
    }

    qsizetype rows = 0;
    bool allSeen = true;
    try {
        imDB::imTempTables->ForEachRow("SELECT GUID FROM screen_fields WHERE WindowName=?", {windowName},
                                       [&](const RowSet& row) {
                                           allSeen = allSeen && seen.contains(row.StringAt(0));
                                           ++rows;
                                       });
    } catch (const DatabaseException&) {
        return false;
    }
    return allSeen && rows == seen.size();
}

} // namespace imScreenEditor
