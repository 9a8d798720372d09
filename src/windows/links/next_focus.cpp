/*
 * Passes the tab position to the controller of the selected panel, a module's in the main window
 * and a link's in others, and does nothing where no controller is found.
 */
#include "windows/links/next_focus.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "windows/links/link_controller.h"
#include "windows/records/module_controller.h"

namespace imUI {

void imSetNextFocus(int tabPosition, const ScreenWindow& window)
{
    const int page = window.screenRoot()->SelectedPanelIndex();
    if (window.isMain()) {
        const ModuleInfo* info = moduleByPage(page);
        if (const auto controller = info ? imDB::moduleControllers[info->module] : nullptr)
            controller->SetNextFocus(tabPosition);
    } else if (page >= 0 && page < kLinkKindCount) {
        // The page number is itself the index here, so the range test has to come first.
        if (const auto controller = imDB::linkControllers[page])
            controller->SetNextFocus(tabPosition);
    }
}

} // namespace imUI
