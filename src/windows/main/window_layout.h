// Where the boxes of the main window lie: the dividers' positions are the state, and everything else follows from them.
// The other windows ask for this through the face (MainWindowFace::positionControls and the calls beside it).
#pragma once

#include "core/app/ui_constants.h"
#include "windows/shell/main_window_face.h"

namespace imUI {

// Places boxes and splitters, by the window's size and the splitters' positions.
void imPositionControls();

// Moves the splitters around the data box until it has its minimum size again.
void imLockDatabox(imRepositionedControl moved);
// Before that, for a drag of the right splitter that opens the linked tags where the screen holds the data box beside
// one pane only: closes the folder tree, so that they then open as the tree does.
void imMakeRoomForTheLinkedTags();

// A folder tree narrower than this cannot show its title: where the data box or a smaller window would leave it so,
// it is closed instead.
inline constexpr int imLeastOpenTreeWidth = imTreeView1Width / 2;

// Whether the pane is wide or high enough to be of use.
bool isPaneOpen(Pane pane);
// Whether the splitter of the pane is docked, at either side: the linked data docked at the top hide the boxes above
// them, and a click on their segment brings the boxes back, as it does for closed ones.
bool isPaneDocked(Pane pane);
// Hides the pane with that number if it is open, else shows it.
void imSetPanel(int pane);

// MainWindowFace::placeDividers and arrangeForLayoutMode.
void placeDividers(const DividerPlaces& stored);
void arrangeForLayoutMode();

// A box that is lower than this is hidden.
int imBoxMinimumVisibleHeight();

} // namespace imUI
