// Where a field's stored position puts its control.
#pragma once

#include <QString>

struct ScreenFieldRecord;

namespace imUI {

class imField;

// Empty, unless the field is so far out or so large that its window could not make room for it.
QString boundsProblem(const ScreenFieldRecord& field);

// Gives the field's control, which has its parent already, the stored position and size.
void placeControl(const imField& field);

} // namespace imUI
