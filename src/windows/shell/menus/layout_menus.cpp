/*
 * Appends to a contextual menu, in layout mode only, the fields on the top panel, gathered from
 * the module's overlays and the containers' overlays and sorted together without regard to case.
 */
#include "windows/shell/menus/layout_menus.h"

#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/shell/menus/menu_bars.h"

namespace imPopUp {

void imPopupSelectOverlay(DesktopMenuItem& menu, const ScreenWindow& window, const QString& modul)
{
    if (!imUI::isLayouting())
        return;
    QStringList names;
    // Cuts off the first five characters, so that "imOV_Street" is listed as "Street".
    const auto collect = [&](const auto& overlays) {
        for (const auto& overlay : overlays)
            if (overlay->IsOnTopPanel)
                names << overlay->imName.mid(QStringLiteral("imOV_").size());
    };
    collect(window.overlays(modul));
    collect(window.containerOverlays());
    names.sort(Qt::CaseInsensitive);
    for (const QString& name : names)
        menu.addItem(name, MenuItem::ModifyScreenLayoutSelectOne);
}

} // namespace imPopUp
