// What the main window shows: which module, its list or one record, and where the boxes lie. All of these need the main
// window. Its toolbar is brought up to date by windows/shell/toolbar/main_toolbar.h.
#pragma once

#include "core/app/ui_constants.h"

namespace imUI {

// Shows the page and the folder trees of the module on that tab of the data box, which must be the active tab already.
// An index without a tab shows the addresses, and activates their tab.
void imSetDataBoxView(int tabIndex);
// Empties the fields, lists, linked folders and linked lists of all modules.
void imClearData(bool refreshToolbar);

// Places boxes and splitters, by the window's size and the splitters' positions.
void imPositionControls();

enum class imRepositionedControl { SplitVerticalLeft, SplitVerticalTopRight, SplitHorizontRight, Window };
// Moves the splitters around the data box until it has its minimum size again.
void imLockDatabox(imRepositionedControl moved);
// Before that, for a drag of the right splitter that opens the linked tags where the screen holds the data box beside
// one pane only: closes the folder tree, so that they then open as the tree does.
void imMakeRoomForTheLinkedTags();

// A folder tree narrower than this cannot show its title: where the data box or a smaller window would leave it so,
// it is closed instead.
inline constexpr int imLeastOpenTreeWidth = imTreeView1Width / 2;

// The panes around the data box, in the order of the toolbar's segments.
enum class Pane { tags, linkedTags, linkedData };
// Whether the pane is wide or high enough to be of use.
bool isPaneOpen(Pane pane);
// Whether the splitter of the pane is docked, at either side: the linked data docked at the top hide the boxes above
// them, and a click on their segment brings the boxes back, as it does for closed ones.
bool isPaneDocked(Pane pane);
// Hides the pane with that number if it is open, else shows it.
void imSetPanel(int pane);

// A box that is lower than this is hidden.
int imBoxMinimumVisibleHeight();
// The room above the boxes. A new height lays the window out again.
int imToolbarHeight();
void SetimToolbarHeight(int height);

// Applies imColorSchemeIdx to the drawn toolbar and the splitters.
void imToolbarColorChange();

} // namespace imUI
