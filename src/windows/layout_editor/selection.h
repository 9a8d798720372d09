// Which fields of the designed screen are selected: their overlays' Selected flags. Fields are selected by a click on
// their overlay (the overlays' own gestures), by a rubber band dragged over the bare screen, and by the layout
// editor after a drop or a new field. Two switches decide whether clicks and the rubber band reach the fields inside
// group boxes and panel boxes: while one is on, the overlays of that kind of container are hidden.
#pragma once

#include "platform/base/ref.h"

#include <QPoint>
#include <QRect>
#include <QString>

class DesktopControl;
class FieldControl;
class ScreenWindow;
class imOverlay;

namespace imScreenEditor {

// Deselects every field and container overlay of the main window's screen of the active module, and the container
// overlays of all modules, except the overlay named `overlayName` ("imOV_" and a field's name), which keeps its state.
// Empties the property list.
void DoClearOtherSelectedOverlays(const QString& overlayName);
// The same on the link window, where the named overlay is also selected and shown.
void DoClearOtherSelectedOverlaysWindowLink(const QString& overlayName);

// After a field has been dropped into another container: its overlay is the only selection, and the overlays of the
// containers that now hold it are hidden so that clicks reach it; every other container overlay shows exactly when its
// own field can be seen.
void imLayoutRefreshSelection(imOverlay& overlay);

// The control lies inside the rubber band: its left and top edges at or inside the band's, its right and bottom edges
// strictly inside. Never for a control that has no parent or a negative Left.
bool ControlInSelection(const DesktopControl& control, const QRect& band);

// The switches. Setting one shows or hides the overlays of that kind of container on the designed screen.
bool SelectOverlaysWithinGroupBox();
void SetSelectOverlaysWithinGroupBox(bool on);
bool SelectOverlaysWithinPanelBox();
void SetSelectOverlaysWithinPanelBox(bool on);
// Only records the modes, for whoever shows and hides the overlays itself, as a rebuild of the screen does.
void storeSelectionModes(bool withinGroupBoxes, bool withinPanelBoxes);
// Hides the overlay of that field on that window ("WindowMain" or "WindowLink") and turns the group-box switch on.
void HideOverlay(const QString& fieldName, const QString& windowName);

// A press on the bare area of a group box or a panel box whose overlay is hidden: the switch of that kind goes off and
// the container alone is selected, with its properties shown.
void selectContainerItself(FieldControl& container);

// The rubber band over the bare screen of a window in layout mode, in window coordinates. A press without Shift
// deselects everything; with Shift the selection so far stays. Each drag step selects what lies wholly inside the
// band; with Option (read at each step) only fields inside group boxes and panel boxes, else only fields directly on
// the screen and panel boxes.
void imLayoutBandPress(ScreenWindow& window, QPoint point, bool shift);
void imLayoutBandDrag(ScreenWindow& window, QPoint point);
void imLayoutBandRelease(ScreenWindow& window);
// The band of the gesture under way; empty when none.
QRect SelectionRectangle();

} // namespace imScreenEditor
