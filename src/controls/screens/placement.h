// Where a field's stored position puts its control.
#pragma once

#include <QPoint>
#include <QString>

class DesktopControl;
struct ScreenFieldRecord;

namespace imUI {

class imField;

// Empty, unless the field is so far out or so large that its window could not make room for it.
QString boundsProblem(const ScreenFieldRecord& field);

// The point of the window from which the stored X and Y of `field` count while it lies in `host` (a group box, a tab
// panel, the page panel of a panel box, or the page panel of a window's screens). The builder, the layout editor's
// moves, drops and keys, the property sheet and typed values all measure from here. It follows the scrolling of the
// window's screens, so that a field keeps its stored place whatever part of the screen is shown.
QPoint storedOrigin(const imField& field, const DesktopControl& host);

// Gives the field's control, which has its parent already, the stored position and size.
void placeControl(const imField& field);

} // namespace imUI
