// Moving and resizing the selected fields of the screen that is designed, with the arrow keys and with the mouse on
// their overlays. Each field stays within its container; the overlay moves first, and the field's control and its
// stored X, Y, Width and Height follow: at once for a key, at the release for a mouse gesture. The stored position
// counts from the origin that the screen builder uses (imUI::storedOrigin), also while the data box is scrolled.
// Sizes never fall below 1.
#pragma once

class imOverlay;

namespace imScreenEditor {

// One press of an arrow key (1 point, 10 with Shift), for all selected fields; one step of the history.
void DoMoveOverlays(int dx, int dy);

// One step of a mouse gesture: the left and top edges of every selected overlay move by dx, dy and its size changes by
// dw, dh (the overlay's handle decides which, as the overlay computes them). With `finishing`, at the release, the
// controls take the overlays' frames and the layout memory their X, Y, Width and Height; True if any field was
// written, and the caller then shows the pressed field's properties. The history gesture around it is the caller's.
bool DoDragResizeOverlays(int dx, int dy, int dw, int dh, bool finishing);

// For a field inside a group box or panel box whose handle is held: the overlay's frame changed by the four values
// and kept 3 points inside the container. False for any other field, which is then left to the caller.
bool imLayoutResizeWithinParent(imOverlay& overlay, int dLeft, int dTop, int dWidth, int dHeight);

} // namespace imScreenEditor
