/*
 * Forwards requests to show or empty a property sheet to the installed host, and empties the
 * window's list itself before the host hears of it.
 */
#include "windows/layout_editor/property_sheets.h"

#include "controls/screens/field.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/link_window_face.h"

namespace imScreenEditor {

void showPropertySheet(FieldControl& control)
{
    if (PropertySheetHost::current)
        PropertySheetHost::current->showSheetOf(control);
}

void clearPropertySheet(const QString& windowName)
{
    const bool isLink = windowName == kLinkWindowName;
    // Without the list's owner the call ends here, and the host is not told to clear either.
    if (isLink ? !Main::linkFace() : !FolderPanes::current->propertyList())
        return;
    (isLink ? Main::linkFace()->imSettingsListbox1 : FolderPanes::current->propertyList())->RemoveAllRows();
    if (PropertySheetHost::current)
        PropertySheetHost::current->clear(windowName);
}

} // namespace imScreenEditor
