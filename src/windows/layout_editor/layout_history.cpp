// Snapshots, checkpoints, steps, gestures, undo and redo. The restore itself is in history_restore.cpp.
#include "windows/layout_editor/layout_history.h"

#include "controls/screens/screen_window.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/snapshot_text.h"

#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/sql/sqlite_database.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/link_window_face.h"

namespace imScreenEditor {
namespace {

constexpr int kDeferral = 1;
// SQLite's number for an error of its own, with which a commit outside a transaction fails.
constexpr qint64 kSQLiteError = 1;

EditorState& s()
{
    return state();
}

// A step that was still to be taken when the program ended finds no main window and is dropped.
bool isRunningInLayoutMode()
{
    return s().mHistoryActive && imUI::isLayouting() && ScreenWindow::main();
}

// For a name in a JSON string: the snapshot's statements carry no other character that needs escaping.
QByteArray jsonEscaped(const QByteArray& text)
{
    QByteArray escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        if (uchar(c) < 0x20)
            escaped += "\\u00" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            escaped += c;
    }
    return escaped;
}

QString quotedIdentifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', "\"\"") + u'"';
}

// The six measures that a snapshot carries before its rows.
std::array<int, 6> measures()
{
    const QSize minimum = LayoutSurface::current->minimumSize();
    return {minimum.width(),
            minimum.height(),
            imUI::imDataBoxPanelWidth(),
            imUI::imDataBoxPanelHeight(),
            imUI::imWindowLinkMinWidth,
            imUI::imWindowLinkMinHeight};
}

void cancelCheckpoint()
{
    s().mCheckpointCall.cancel();
}

// The array of the row statements; empty if the table has no columns. Throws DatabaseException.
QByteArray readRows()
{
    QStringList names;
    imDB::imTempTables->ForEachRow("PRAGMA table_info(screen_fields)", {}, [&](const RowSet& row) {
        names << quotedIdentifier(row.Column("name").StringValue());
    });
    if (names.isEmpty())
        return {};
    // SQLite writes each row's values itself: a text as the hex of its bytes, so that every character comes back
    // exactly, anything else as its own literal.
    QStringList values;
    for (const QString& name : names)
        values << "CASE typeof(" + name + ") WHEN 'text' THEN 'CAST(X'''||hex(" + name +
                      ")||''' AS TEXT)' ELSE quote(" + name + ") END";
    const QByteArray head = jsonEscaped("INSERT INTO screen_fields (" + names.join(',').toUtf8() + ") VALUES (");
    QByteArray rows = "[";
    imDB::imTempTables->ForEachRow("SELECT " + values.join("||','||") +
                                       " FROM screen_fields ORDER BY GUID COLLATE BINARY",
                                   {}, [&](const RowSet& row) {
                                       if (rows.size() > 1)
                                           rows += ',';
                                       rows += '"' + head + row.StringAt(0).toLatin1() + ")\"";
                                   });
    return rows + ']';
}

} // namespace

QByteArray imHistorySnapshot()
{
    try {
        const qint64 changes = layoutChanges();
        if (s().mRowsChanges == changes && s().mRowsOf == imDB::imTempTables.get() && !s().mRows.isEmpty())
            return snapshotOf(s().mRows);
        const QByteArray rows = readRows();
        if (rows.isEmpty())
            return {};
        if (!imDB::imTempTables->InTransaction())
            rememberRows(rows, changes);
        return snapshotOf(rows);
    } catch (const DatabaseException&) {
        return {};
    }
}

qint64 layoutChanges()
{
    return imDB::imTempTables->SelectValue("SELECT total_changes()").IntegerValue();
}

QByteArray snapshotOf(QByteArrayView rows)
{
    QByteArray snapshot = "[";
    for (const int measure : measures())
        snapshot += QByteArray::number(measure) + ',';
    snapshot += rows;
    return snapshot + ']';
}

void rememberRows(QByteArrayView rows, qint64 changes)
{
    s().mRows = rows.toByteArray();
    s().mRowsChanges = changes;
    s().mRowsOf = imDB::imTempTables.get();
}

void imHistorySQL(const QString& sql)
{
    try {
        imDB::imTempTables->ExecuteSQL(sql);
    } catch (const DatabaseException& error) {
        throw RuntimeException("The temporary layout could not be updated.", error.ErrorNumber);
    }
}

void imCommitLayoutMemory()
{
    try {
        if (imDB::imTempTables->InTransaction())
            imDB::imTempTables->CommitTransaction();
    } catch (const DatabaseException& error) {
        if (error.ErrorNumber == kSQLiteError && error.Message.contains("no transaction is active"))
            return;
        im::logError("[imScreenEditor.imCommitLayoutMemory] SQLite layout commit: " +
                     QString::number(error.ErrorNumber) + " : " + error.Message);
    }
}

bool imHistoryStart()
{
    imHistoryStop();
    s().mHistoryWindow = designedWindowName();
    // Every snapshot holds the room that the link window's screens need, and each step takes it back: screens of that
    // window that are still to be made are made now, so that none made later loses its room to an undo or a cancel.
    if (Main::linkFace())
        Main::linkFace()->buildDeferredScreens();
    QByteArray first = imHistorySnapshot();
    if (first.isEmpty()) {
        im::imMessageBox("The initial layout could not be secured. Please close the editor.");
        return false;
    }
    s().mHistoryStates.push_back(std::move(first));
    s().mHistoryIndex = 0;
    s().mHistoryActive = true;
    imHistorySetDirty(false);
    return true;
}

void imHistoryStop()
{
    EditorState& editor = s();
    cancelCheckpoint();
    editor.mApplyCall.cancel();
    editor.mHistoryActive = editor.mHistoryPending = editor.mHistoryReplaying = false;
    editor.mHistoryBroken = editor.mHistoryGesture = editor.mHistoryCancelAfter = false;
    editor.mHistoryDepth = 0;
    editor.mHistoryStates.clear();
    editor.mHistoryIndex = -1;
    editor.mRows.clear();
    editor.mRowsOf = nullptr;
}

void imHistoryCheckpoint()
{
    EditorState& editor = s();
    cancelCheckpoint();
    if (!isRunningInLayoutMode() || imHistoryBusy() || editor.mHistoryDepth > 0 || editor.mHistoryGesture)
        return;
    if (imLayoutHasPendingWork())
        return;
    QByteArray snapshot = imHistorySnapshot();
    if (snapshot.isEmpty()) {
        editor.mHistoryBroken = true;
        return imHistorySetDirty(true);
    }
    auto& states = editor.mHistoryStates;
    if (snapshot != states.at(editor.mHistoryIndex)) {
        states.resize(editor.mHistoryIndex + 1);
        states.push_back(std::move(snapshot));
        editor.mHistoryIndex = qsizetype(states.size()) - 1;
    }
    imHistorySetDirty(editor.mHistoryBroken || states.at(editor.mHistoryIndex) != states.front());
}

void imHistorySetDirty(bool changed)
{
    if (const auto main = ScreenWindow::main())
        main->SetChanged(changed);
    if (s().mHistoryWindow != kLinkWindowName)
        return;
    if (const auto link = Main::linkFace()) {
        link->SetChanged(changed);
        link->imLinkRefreshLayoutIndicator();
        link->imLinkSetButtons();
        // A step can have moved a field beyond what the scroll bars reach.
        link->imLinkHandleScrollBars();
    }
}

void imHistoryFailed()
{
    if (!s().mHistoryActive || s().mHistoryReplaying)
        return;
    s().mHistoryBroken = true;
    imHistorySetDirty(true);
}

void imHistoryChanged()
{
    if (!s().mHistoryActive || s().mHistoryReplaying || s().mHistoryPending)
        return;
    cancelCheckpoint();
    s().mCheckpointCall = callLater(kDeferral, [] { imHistoryCheckpoint(); });
}

bool imHistoryBusy()
{
    return s().mHistoryPending || s().mHistoryReplaying;
}

void imHistoryBegin()
{
    if (!s().mHistoryActive || imHistoryBusy())
        return;
    if (s().mHistoryDepth == 0)
        imHistoryCheckpoint();
    ++s().mHistoryDepth;
}

void imHistoryEnd()
{
    if (!s().mHistoryActive || imHistoryBusy())
        return;
    s().mHistoryDepth = std::max(s().mHistoryDepth - 1, 0);
    if (s().mHistoryDepth == 0)
        imHistoryCheckpoint();
}

void imHistoryBeginGesture()
{
    if (!s().mHistoryActive || imHistoryBusy())
        return;
    // A gesture whose release never came becomes a state of its own.
    s().mHistoryGesture = false;
    imHistoryCheckpoint();
    s().mHistoryGesture = true;
}

void imHistoryEndGesture()
{
    if (!s().mHistoryActive || s().mHistoryReplaying)
        return;
    s().mHistoryGesture = false;
    // Later, so that what the release does after this call belongs to the same state.
    imHistoryChanged();
}

bool imHistoryCanSave()
{
    return !imHistoryBusy() && !s().mHistoryBroken;
}

namespace {

bool mayMove()
{
    return isRunningInLayoutMode() && !imHistoryBusy() && !s().mHistoryBroken;
}

void moveBy(int step)
{
    if (!s().mHistoryActive || imHistoryBusy())
        return;
    imLayoutClearDrag();
    // An edit not yet recorded becomes the newest state, so that undo goes back to before it and redo brings it back.
    s().mHistoryGesture = false;
    imHistoryCheckpoint();
    if (step < 0 ? imHistoryCanUndo() : imHistoryCanRedo())
        imHistoryQueue(s().mHistoryIndex + step, false);
}

} // namespace

bool imHistoryCanUndo()
{
    return mayMove() && s().mHistoryIndex > 0;
}

bool imHistoryCanRedo()
{
    return mayMove() && s().mHistoryIndex < qsizetype(s().mHistoryStates.size()) - 1;
}

void imHistoryUndo()
{
    moveBy(-1);
}

void imHistoryRedo()
{
    moveBy(+1);
}

bool imHistoryCancelRequest()
{
    if (s().mHistoryAllowFinish || !s().mHistoryActive)
        return false;
    if (imHistoryBusy())
        return true;
    imLayoutClearDrag();
    s().mHistoryGesture = false;
    imHistoryCheckpoint();
    imHistoryQueue(0, true);
    return true;
}

void imHistoryQueue(qsizetype target, bool cancelAfter)
{
    EditorState& editor = s();
    if (target < 0 || target >= qsizetype(editor.mHistoryStates.size()))
        return;
    cancelCheckpoint();
    editor.mHistoryTarget = target;
    editor.mHistoryCancelAfter = cancelAfter;
    editor.mHistoryPending = true;
    editor.mApplyCall.cancel();
    editor.mApplyCall = callLater(kDeferral, [] { imHistoryApplyPending(); });
}

namespace {

// The screen as it stands shows the state already, as after a cancel with nothing edited, or a step taken back by
// hand: a restore would close every control of the screen and make it again, each told to a screen reader as it
// goes and as it comes, while the reader falls behind the keys typed meanwhile. Only where nothing of the layout is
// pending, nothing has failed and the screen is found as its rows give it.
bool showsAlready(const QByteArray& wanted)
{
    const EditorState& editor = s();
    return !editor.mHistoryBroken && !editor.mHistoryGesture && !imLayoutHasPendingWork() &&
           imHistorySnapshot() == wanted && imHistoryLiveValid();
}

} // namespace

void imHistoryApplyPending()
{
    EditorState& editor = s();
    if (!std::exchange(editor.mHistoryPending, false))
        return;
    if (!isRunningInLayoutMode() || (editor.mHistoryWindow == kLinkWindowName) != isDesigningLinkWindow())
        return;
    const qsizetype target = editor.mHistoryTarget;
    const bool isCancel = std::exchange(editor.mHistoryCancelAfter, false);
    // A copy: a restore that fails may be followed by anything that changes the states.
    const QByteArray wanted = editor.mHistoryStates.at(target);
    if (!showsAlready(wanted) && !imHistoryRestore(wanted))
        return;
    editor.mHistoryIndex = target;
    editor.mHistoryBroken = false;
    imHistorySetDirty(wanted != editor.mHistoryStates.front());
    if (!isCancel)
        return;
    editor.mHistoryAllowFinish = true;
    try {
        imMenuToolbarActions::imModifyLayoutCancel();
    } catch (...) {
        editor.mHistoryAllowFinish = false;
        throw;
    }
    editor.mHistoryAllowFinish = false;
}

} // namespace imScreenEditor
