// The toolbox of layout mode: a two-column list of the seventeen control types under five headings, from which the
// user drags a new field onto a screen. A row's tag is the class name of the control type ("imTextField"); headings
// are tagged "title" and spacers "empty". A drag carries the tag as its only text. Both windows have one, in the main
// window's first tree box and beside the link window's screen; layout mode shows and hides them. The keyboard chooses a
// row and adds its field without a drag.
#pragma once

#include "platform/base/ref.h"

#include <QString>

class DesktopListBox;
class Graphics;
class DragItem;

class imLayoutControls {
public:
    // Keeps the list, which its window owns, and sets nothing on it.
    explicit imLayoutControls(DesktopListBox& box);

    // Gives the list its two columns, its tool tip and row dragging, connects its painting and dragging to the toolbox
    // and fills it; for the owner, once when the list is made.
    static Ref<imLayoutControls> attach(DesktopListBox& box);

    // Appends the 26 rows: five headings, four spacers, seventeen control types.
    void AddControlsToListbox();
    // Always True: headings are a blue band, spacers white, and a control type gets its icon in the first column and
    // no selection highlight.
    bool ListBackgroundPaint(Graphics& g, int row, int column);
    // Always False, so that the list draws the caption: white on headings and spacers.
    bool ListCellTextPaint(Graphics& g, int row, int column, int x, int y);
    // Puts the row's tag into the drag; True unless the row is a heading or a spacer.
    bool ListDragRow(DragItem& drag, int row);
    // The keyboard's way to what a drag does: the up and down arrows choose a control type, passing over headings and
    // spacers; Return, Enter or Space adds a field of that type to the designed screen, which then has the keyboard;
    // Tab goes on to the property list, Shift+Tab and Escape back to the screen. True for the keys it takes.
    bool ListKeyDown(const QString& key);

    // The name of the picture of a control type's row; empty for headings, spacers and unknown tags.
    static QString iconOf(const QString& tag);

    DesktopListBox& lbox;
};

namespace imScreenEditor {

// Tab goes round the columns of layout mode: from the designed screen to the toolbox, to the property list and back to
// the screen; Shift+Tab the other way. The property list is passed over while it shows nothing.

// The keyboard goes to the toolbox of the window in layout mode, a control type chosen.
void focusToolbox();
// The keyboard goes to the property list of the window in layout mode, a property chosen; false, and the keyboard
// stays, while the list shows nothing.
bool focusPropertyList();

} // namespace imScreenEditor
