// The way from the drawn controls to the desktop's assistive tools: the interfaces by which the tools read them, made
// by a factory that Qt asks for every widget before its own.
#pragma once

#include "platform/ui/accessibility/accessible_part.h"

#include <functional>

class DesktopControl;
class DesktopListBox;
class QAccessibleInterface;
class QWidget;

namespace accessibility {

// Installs the factory; once is enough, and more does nothing.
void install();
// Whether a tool listens, without which nothing need be announced.
bool listening();
// Qt's role for ours.
int qtRole(AccessibleRole role);
// The child of a list that is a cell, or for -1 the cell of the row that the row's focus goes to; -1 where there is
// none, and while no tool listens.
int listCellChild(const DesktopListBox& box, int row, int column = -1);
// The focus that a control's parts take when the control gets it: after the toolkit's own word that the control has
// the focus, which would otherwise be the last that the tools hear.
void announceFocusLater(const DesktopControl& control, std::function<int(const DesktopControl&)> part);

} // namespace accessibility
