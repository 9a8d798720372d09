// Entering and leaving layout mode, in which an administrator designs the detail screens: those of the main window's
// data box, with the toolbox on the left and the property list on the right, or the link window's, in the link window
// itself. Saving writes the layout memory into the database, whose tables then follow it, and restarts the program
// through the helper; cancelling first lets the history bring back the layout of the start.
#pragma once

namespace imScreenEditor {

// The main window: zoomed and laid out in three columns, every field of the module shown under its overlay, the
// minimum-size lines and the guides shown, the history started. Nothing in layout, edit or insert mode.
void imModifyScreenLayoutShow();
// Remembers where the keyboard is on the main window, before the search is cleared on the way into layout mode, or
// before layout mode on the link window takes the toolbar's search field out of use; a cancel that changed nothing
// gives it back there.
void rememberFocus();
// Saves (true) or cancels (false). A save that fails, or is refused while the history is busy or broken, leaves layout
// mode on as it was, after a message. Otherwise the menus of the main window are back before the restart is announced.
void imModifyScreenLayoutFinish(bool save);
// Shows the overlays of the module that the data box shows, none selected, and hides all others.
void imShowOverlays();
// Hides the shown overlays of group boxes and panel boxes again while clicks are to reach the fields inside them: those
// switches outlast layout mode and a rebuild of the screen, the overlays do not.
void applySelectionModes();

// The keyboard goes to the designed screen: to a selected field, else to the field at the top left of the page shown,
// unselected, so that keys and the menu key reach the editor before anything was clicked.
void focusDesignedScreen();

// The same for the link window.
void imModifyLinkLayoutShow();
void imModifyLinkLayoutFinish(bool save);
// Once a cancel has ended layout mode on the link window and the window has gone: the main window's keyboard goes back
// where it was as the mode began, or to the toolbar's search field where that control is gone or takes no typing.
// Layout mode took the search field out of use, and with it the keyboard, which then rested on no control.
void giveBackMainWindowFocus();

// Before the program or the session ends while layout mode is on: a layout that differs from the one at the start is
// not lost unasked. The user saves it, as Save does but without starting the program again, discards it, as Cancel
// does, or stays; an unchanged layout ends as Cancel ends it. True unless layout mode stays on with the changes.
bool imLayoutRequestDiscard();

} // namespace imScreenEditor
