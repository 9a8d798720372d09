// Where a field's stored position puts its control.
#pragma once

namespace imUI {

class imField;

// Gives the field's control, which has its parent already, the stored position and size.
void placeControl(const imField& field);

} // namespace imUI
