// Where the layout editor shows the properties of the field that is selected: the property list beside the designed
// screen. The sheets themselves are the inspector's, which installs itself here; until then showing a sheet does
// nothing, and the list stays empty.
#pragma once

#include "platform/base/hook.h"

#include <QString>

class FieldControl;

namespace imScreenEditor {

class PropertySheetHost {
public:
    virtual ~PropertySheetHost() = default;

    // Fills the property list of the window ("WindowMain" or "WindowLink") with the sheet of this field's control,
    // chosen by its class; a control without a sheet leaves the list as it is.
    virtual void showSheetOf(FieldControl& control) = 0;
    // Empties the property list of that window.
    virtual void clear(const QString& windowName) = 0;

    static constexpr HookedObject<"imScreenEditor::PropertySheetHost::current", PropertySheetHost> current{};
};

// Through the installed host, if any.
void showPropertySheet(FieldControl& control);
void clearPropertySheet(const QString& windowName);

} // namespace imScreenEditor
