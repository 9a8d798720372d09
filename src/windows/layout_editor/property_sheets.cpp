#include "windows/layout_editor/property_sheets.h"

#include "controls/screens/field.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/main_window_face.h"

namespace imScreenEditor {

void showPropertySheet(FieldControl& control)
{
    if (PropertySheetHost::current)
        PropertySheetHost::current->showSheetOf(control);
}

void clearPropertySheet(const QString& windowName)
{
    const bool isLink = windowName == kLinkWindowName;
    if (isLink ? !Main::linkFace() : !Main::face())
        return;
    (isLink ? Main::linkFace()->imSettingsListbox1 : Main::face()->folderTree(2)->imSettingsListbox1)->RemoveAllRows();
    if (PropertySheetHost::current)
        PropertySheetHost::current->clear(windowName);
}

} // namespace imScreenEditor
