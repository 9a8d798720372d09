// The undo history of layout mode. While layout mode is on, every edit changes the layout memory (screen_fields of
// imDB::imTempTables) and the live screen; the history keeps complete snapshots of that table and of the six measures
// of the screens, compared byte for byte. Undo, redo and the cancel of layout mode queue the restore of a snapshot,
// which runs after the event that asked for it: the layout memory is reloaded inside a savepoint, the screen of the
// edited window is closed and built again, and both are verified; a failure rolls back and rebuilds what was there.
//
// Edits are bracketed: a step by imHistoryBegin and imHistoryEnd (on every path; HistoryStep does it), a mouse gesture
// by imHistoryBeginGesture and imHistoryEndGesture. Editing entry points first ask imHistoryBusy and do nothing while
// it answers true.
#pragma once

#include <QByteArray>
#include <QString>

namespace imScreenEditor {

// Snapshots and checkpoints.

// A JSON array: the data box's two minimum-size lines, the detail panel's width and height, the link window's minimum
// width and height, and one INSERT statement per row of the layout memory in GUID order, every text as hex. Empty if
// the layout memory could not be read.
QByteArray imHistorySnapshot();
// Runs one statement on the layout memory. Throws RuntimeException "The temporary layout could not be updated." with
// the database's error number.
void imHistorySQL(const QString& sql);
// Commits the open transaction of the layout memory, if there is one. A failure is logged, not passed on.
void imCommitLayoutMemory();
// Starts a history at the layout now, for the window that layout mode serves. False, after a message, if the first
// snapshot could not be taken.
bool imHistoryStart();
void imHistoryStop();
// Records the layout as a new state unless a step, a gesture, a restore or a deferred drop or delete is open, or it
// equals the current state. A newer state discards the states that redo would reach.
void imHistoryCheckpoint();
// The windows' Changed mark, which says that the layout differs from the one at the start.
void imHistorySetDirty(bool changed);
// A write into the layout memory failed: saving, undo and redo are refused until a restore succeeds.
void imHistoryFailed();
// The layout changed: a checkpoint follows once the event has returned, however many changes it made.
void imHistoryChanged();

// Steps, gestures, undo and redo.

// A restore is queued or runs.
bool imHistoryBusy();
void imHistoryBegin();
void imHistoryEnd();
void imHistoryBeginGesture();
void imHistoryEndGesture();
// Not busy and not broken; also while no history runs.
bool imHistoryCanSave();
bool imHistoryCanUndo();
bool imHistoryCanRedo();
void imHistoryUndo();
void imHistoryRedo();
// True when the history takes the cancel of layout mode over (or refuses it while busy): it restores the layout of the
// start and then runs the cancel command again. False when the caller may leave layout mode now.
bool imHistoryCancelRequest();
// Queues the restore of a state; an index out of range is ignored.
void imHistoryQueue(qsizetype target, bool cancelAfter);
// Runs the queued restore; from the call-later timer.
void imHistoryApplyPending();

// Restoring.

// Puts a snapshot into the layout memory, the measures and the live screen, and verifies all three. False, after a
// message, when that failed; the previous state is then back, or the history is marked broken.
bool imHistoryRestore(const QByteArray& state);
// True when every overlay of the edited window stands for one row of that window in the layout memory and every row has
// one overlay, each overlay covering its field's control, and the top-level overlays of the screen shown are shown as
// layout mode shows them.
bool imHistoryLiveValid();
// Closes the designed screen of a window, innermost fields first, with their overlays.
void imHistoryCloseWindow(const QString& windowName);

// One step of the history for the time of a scope; it closes also when the edit throws.
class [[nodiscard]] HistoryStep {
public:
    HistoryStep() { imHistoryBegin(); }
    HistoryStep(const HistoryStep&) = delete;
    HistoryStep& operator=(const HistoryStep&) = delete;
    ~HistoryStep() { imHistoryEnd(); }
};

} // namespace imScreenEditor
