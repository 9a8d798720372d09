// What the overlays of layout mode do with the mouse and the keys: a click selects (with Shift, adds or removes), a
// drag of the body moves the selection or hands the field over to the drag into another container, a drag of a handle
// resizes, the arrows move by 1 or (with Shift) 10, Backspace and Delete delete the selection. A click on a group box
// or panel box selects the field inside it under the pointer. Each mouse gesture is one step of the history.
#pragma once

class LayoutOverlay;
class imContainerOverlay;
class imOverlay;

namespace imScreenEditor {

// Makes the layout editor the one that the screens and their overlays ask (LayoutEditing::current).
void installLayoutEditing();

// Fills the property list with the sheet of the overlay's field; nothing outside layout mode.
void ShowProperties(const LayoutOverlay& overlay);
// The click-through at (x, y) of the overlay: true when a field inside the container was hit and selected.
bool SelectObjectWithinGroupBox(imOverlay& overlay, int x, int y);
bool SelectObjectWithinPanelBox(imContainerOverlay& overlay, int x, int y);

} // namespace imScreenEditor
