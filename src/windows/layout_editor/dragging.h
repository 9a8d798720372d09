// Dragging one selected field into another container, or to another place in its own: while the pointer moves nothing
// of the layout changes, and a preview over the window's screen shows the field's outline where it would land, the
// frame of the container that would take it (green, or grey for its own), the frame of the container it would leave
// (orange) and a hint. A release over a valid target schedules the drop, which runs once the release has been handled:
// it checks that nothing has changed meanwhile and then moves the field, and whatever lies inside it, in the layout
// memory and on the screen inside the savepoint "im_layout_drop", as one step of the history. Esc, losing the focus or
// an invalid target end the drag with no change.
//
// Every drag of the body of a single selected field takes this way. With several fields selected, or a panel box, the
// overlay moves the selection itself (imScreenEditor::DoDragResizeOverlays, moving.h).
//
// The field overlays' events call these functions in this order:
// - mouse-down: imLayoutDragMouseDown first, before the overlay asks imHistoryBusy and selects;
// - mouse-drag: unless the history is busy or the overlay has not been released once since it was selected, and while
//   no handle is held: imLayoutDragMove; True ends the event there;
// - mouse-up: unless the history is busy, imLayoutDragFinish; True ends the event there;
// - key-down: unless the history is busy, imLayoutDragKey; True swallows the key;
// - focus lost: imHistoryEndGesture, then imLayoutCancelDrag; closing: imLayoutPreviewClosed for the preview, then
//   imLayoutCancelDrag for every overlay;
// - paint: for the preview (named kDragPreviewName) only imLayoutPaintDrag.
//
// The drag state is that of editor_state.h.
#pragma once

#include "platform/base/ref.h"

#include <QRect>
#include <QString>

class Graphics;
class LayoutOverlay;
class imOverlay;

namespace imScreenEditor {

// The name of the overlay that floats over a window's screen while a field is dragged, and paints the preview.
inline const QString kDragPreviewName = QStringLiteral("imCvLayoutDragPreview");

void imLayoutDragMouseDown(imOverlay& overlay);
// Starts the drag at the first move of a single selected field, then follows the pointer. True while the event
// belongs to the drag: also for the rest of a cancelled gesture and while a drop is on its way.
bool imLayoutDragMove(imOverlay& overlay);
// True if the release belongs to the drag.
bool imLayoutDragFinish(imOverlay& overlay);
// During a drag, and after a cancel until the release, the dragged overlay takes no key; Esc cancels.
bool imLayoutDragKey(imOverlay& overlay, const QString& key);
// Ends the drag of that overlay without a change, unless its drop is being committed.
void imLayoutCancelDrag(LayoutOverlay& overlay);
// The preview, a transparent overlay over the window's screen that lets the mouse through, made at a window's first
// drag and kept: the outline, the two frames and the hint. Nothing for any other overlay.
void imLayoutPaintDrag(Graphics& g, LayoutOverlay& overlay);
// The row of the preview, in window coordinates, in which the hint stands during a drag: just under the field's
// outline, or over it at the foot of the screen. Empty while no drag runs.
QRect imLayoutDragHintRow();
// A preview closes: the next drag on its window makes a new one; a drag that showed it ends.
void imLayoutPreviewClosed(LayoutOverlay& overlay);

// A drop or a delete is scheduled and has not run yet; the history takes no checkpoint meanwhile.
bool imLayoutHasPendingWork();
// Cancels a scheduled drop or delete.
void imLayoutCancelPendingOperations();
// Cancels what is scheduled, ends the drag and hides the preview. Undo, redo, a restore, leaving layout mode and a new
// delete request call it; it is harmless when nothing runs.
void imLayoutClearDrag();

} // namespace imScreenEditor
