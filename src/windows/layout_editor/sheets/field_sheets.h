// The property sheets of layout mode: for the selected field, the rows of the property list beside the designed screen
// (imSettingsListbox), one sheet for each class of control. Every sheet is a table of rows on one frame: the type
// heading, the identity and position rows, the rows of the type, and the protection rows. A sheet decides which rows
// exist, in which order, under which caption, bound to which column of screen_fields, of which kind and with which
// value and choices; showing, editing and storing them is the property list's work.
//
// A sheet changes nothing but the list and its CurrentImName, with one exception: the text field's sheet first stores
// the database table, column and type that its field lacks, unless the field has no database column.
//
// Positions are shown as the layout stores them: X and Y count from the point of the window from which the layout
// places the field (imUI::storedOrigin), so a typed value puts the field where the row said it was.
#pragma once

#include <QString>

class FieldControl;

namespace imScreenEditor {

// Fills the property list of the control's window with the sheet of its class. False, and the list left as it is, for a
// control that has no sheet (a push button) or whose window has no property list; false, and the list empty, for a
// control without a field.
bool imFillLayoutProperties(FieldControl& control);

// Makes the sheets the layout editor's PropertySheetHost, so that selecting a field in layout mode shows its sheet.
void installPropertySheets();

} // namespace imScreenEditor
