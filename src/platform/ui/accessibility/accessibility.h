// The way from the drawn controls to the desktop's assistive tools: the interfaces by which the tools read them, made
// by a factory that Qt asks for every widget before its own.
#pragma once

#include "platform/ui/accessibility/accessible_part.h"

#include <QString>

#include <functional>

class DesktopControl;
class DesktopListBox;
class QAccessibleInterface;
class QWidget;

namespace accessibility {

// For translating: how the tools are told an item's level in a tree, "{level}" its level from 1; the names of an
// empty row of a pop-up menu's list and of an empty cell of a list, which would be read as nothing; whether a button
// that stays pressed in is in or out; and what a list of choices without a row tells as it is asked to open.
struct Texts {
    QString level = "level {level}";
    QString emptyRow = "blank";
    QString emptyCell = "blank";
    QString pressed = "pressed";
    QString notPressed = "not pressed";
    QString emptyList = "The list is empty.";
};
Texts& texts();

// The description of a part, with its level where it stands in a tree.
QString describedWithLevel(const QString& description, int level);
// The description of a part as the tools read it: a button that stays pressed in tells first whether it is, since the
// desktop's bridge reads it as a plain button, of which a screen reader speaks no state; then its level in a tree.
QString describedPart(const AccessiblePart& part);

// Installs the factory; once is enough, and more does nothing.
void install();
// Whether a tool listens, without which nothing need be announced.
bool listening();
// Qt's role for ours.
int qtRole(AccessibleRole role);
// The row of a list that the tools read as having the focus while the list has it: the current row while it is
// selected, or else the row selected, as the first hit of a search that the list shows; none while no row is, when
// the list itself has the focus.
int listFocusRow(const DesktopListBox& box);
// The child of a list that is a cell, or for -1 the cell of the row that the row's focus goes to; -1 where there is
// none, and while no tool listens.
int listCellChild(const DesktopListBox& box, int row, int column = -1);
// Left and Right in a list whose rows do not open, which move nothing that is seen: the cell that the tools are told
// has the focus moves along the row, so that a screen reader tells it with its column's heading, which it leaves out
// where it reads the row whole, as when the row changes.
void moveListFocusCell(const DesktopListBox& box, int step);
// The same to the cell at that row and column of the list, where the row has the focus.
void moveListFocusCellTo(const DesktopListBox& box, int row, int column);
// The focus that a control's parts take when the control gets it: after the toolkit's own word that the control has
// the focus, which would otherwise be the last that the tools hear.
void announceFocusLater(const DesktopControl& control, std::function<int(const DesktopControl&)> part);
// A text that its window's description tells already, as a message's: read as a paragraph, which a screen reader reads
// when asked to, where a loose label is told once more after the description as the window comes.
void readAsParagraph(QWidget& label);

} // namespace accessibility
