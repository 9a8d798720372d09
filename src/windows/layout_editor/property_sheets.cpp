#include "windows/layout_editor/property_sheets.h"

#include "controls/screens/field.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/link/link_window.h"
#include "windows/main/boxes/tree_box.h"
#include "windows/main/main_window.h"

namespace imScreenEditor {

void showPropertySheet(FieldControl& control)
{
    if (PropertySheetHost::current)
        PropertySheetHost::current->showSheetOf(control);
}

void clearPropertySheet(const QString& windowName)
{
    const bool isLink = windowName == kLinkWindowName;
    if (isLink ? !Main::WindowLink : !Main::WindowMain)
        return;
    (isLink ? Main::WindowLink->imSettingsListbox1 : Main::WindowMain->imTreeViewBox2->imSettingsListbox1)
        ->RemoveAllRows();
    if (PropertySheetHost::current)
        PropertySheetHost::current->clear(windowName);
}

} // namespace imScreenEditor
