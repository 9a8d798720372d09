// The state of the layout editor: one editing session at a time, on the main window or on the link window, with at most
// one history, one drag into another container, one deferred drop and one deferred delete. It lives as long as the
// program; each member is set and cleared by the operations named beside it, and some keep a stale value between uses
// that nothing reads before writing it again.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"
#include "platform/base/timer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DesktopControl;
class LayoutOverlay;
class imOverlay;
class imSelectionRect;

namespace imUI {
class imField;
}

namespace imScreenEditor {

struct EditorState {
    // The layout history (layout_history.h).

    // Snapshots, oldest first; the first is the layout when the history started.
    std::vector<QByteArray> mHistoryStates;
    // The snapshot that the layout memory holds now; -1 while no history runs.
    qsizetype mHistoryIndex = -1;
    // kMainWindowName or kLinkWindowName (controls/screens/field.h), as it was when the history started; kept after
    // the stop.
    QString mHistoryWindow;
    bool mHistoryActive = false;
    // The layout memory may no longer match the history: saving, undo and redo are refused.
    bool mHistoryBroken = false;
    // Open steps, never below 0; only the outermost takes checkpoints.
    int mHistoryDepth = 0;
    bool mHistoryGesture = false;
    // A restore is queued and has not begun; which one, and whether it is the cancel of layout mode.
    bool mHistoryPending = false;
    qsizetype mHistoryTarget = 0;
    bool mHistoryCancelAfter = false;
    // Only while the history runs the cancel command after the restore of a cancel.
    bool mHistoryAllowFinish = false;
    // A restore runs: the changes that the rebuild makes are not edits.
    bool mHistoryReplaying = false;
    // The rows of the last snapshot taken outside a transaction, and the layout memory's change stamp then.
    QByteArray mRows;
    qint64 mRowsChanges = -1;
    const void* mRowsOf = nullptr;
    // The deferred checkpoint and the queued restore, cancelled by name.
    PendingCall mCheckpointCall;
    PendingCall mApplyCall;

    // The drag of a field into another container (the drag of the layout editor).

    // The overlay whose field is dragged; nil when no drag runs.
    Ref<imOverlay> mLayoutDragSource;
    // The overlay whose drag was cancelled: the rest of its gesture is ignored. Nil once layout mode ends.
    Ref<imOverlay> mLayoutCancelledSource;
    // The preview of the running drag, and that of each window, made once and reused.
    Ref<imOverlay> mLayoutPreview;
    Ref<imOverlay> mLayoutPreviewMain;
    Ref<imOverlay> mLayoutPreviewLink;
    // Window coordinates: where the dragged control was when the drag began, and where it would be now.
    int mLayoutDragStartX = 0;
    int mLayoutDragStartY = 0;
    int mLayoutDragX = 0;
    int mLayoutDragY = 0;
    // A drop now would be accepted, and the hint drawn on the preview.
    bool mLayoutDragValid = false;
    QString mLayoutDragHint;
    // The chosen container, nil for the window's screen itself; the control that becomes the parent; the new
    // ParentName (empty without a target) and page.
    Ref<imUI::imField> mLayoutTarget;
    Ref<DesktopControl> mLayoutTargetParent;
    QString mLayoutTargetName;
    int mLayoutTargetPanel = 0;
    // The target's content rectangle, and the point from which the dropped field's X and Y count; window coordinates.
    int mLayoutTargetX = 0;
    int mLayoutTargetY = 0;
    int mLayoutTargetWidth = 0;
    int mLayoutTargetHeight = 0;
    int mLayoutTargetOriginX = 0;
    int mLayoutTargetOriginY = 0;

    // The deferred drop and delete.

    bool mLayoutPendingDrop = false;
    // The scheduled drop and delete, cancelled by these.
    PendingCall mDropCall;
    PendingCall mDeleteCall;
    // The size of the dragged control at the drop.
    int mLayoutPendingWidth = 0;
    int mLayoutPendingHeight = 0;
    // The scheduled drop is being committed; a cancel of the drag is ignored meanwhile.
    bool mLayoutCommitting = false;
    bool mLayoutPendingDelete = false;
    // The delete routines delete only while this is true.
    bool mLayoutExecutingDelete = false;
    QString mLayoutDeleteWindow;
    imModul mLayoutDeleteModul = imModul::address;
    // A module name ("address") or a link table ("link_adr_evt").
    QString mLayoutDeleteContext;
    // Empty when none is scheduled.
    QString mLayoutDeleteSignature;

    // Selection.

    // Clicks inside group boxes, respectively panel boxes, select the fields in them, and the overlays of those
    // containers are hidden meanwhile. They keep their values across layout modes.
    bool mSelectOverlaysWithinGroupBox = false;
    bool mSelectOverlaysWithinPanelBox = false;
    // The rubber band being drawn on the main window's detail screen or on the link window, the corner where it began
    // (window coordinates), and the overlays that were selected when it began with Shift held.
    Ref<imSelectionRect> SelectionRectangle;
    int DragXStart = 0;
    int DragYStart = 0;
    std::vector<WeakRef<LayoutOverlay>> PreviouslySelected;

    // The link window.

    // The main window was zoomed already when layout mode on the link window began.
    bool IsMaximizedMainWindow = false;

    // Where the keyboard was on the main window when layout mode began, and that control's name, by which a cancel
    // that changed nothing finds the field again where the history has made the screen anew.
    WeakRef<DesktopControl> mFocusBeforeLayout;
    QString mFocusNameBeforeLayout;
    // The GUIDs of the fields in each module's list, from the left, when layout mode began; nullopt where they could
    // not be read. A save realigns the stored column widths with them.
    PerModule<std::optional<QStringList>> mListColumnsBeforeLayout;
};

EditorState& state();

// kLinkWindowName while the link window is shown over the main window, else kMainWindowName: the window that layout
// mode serves or would serve.
QString designedWindowName();
bool isDesigningLinkWindow();

} // namespace imScreenEditor
