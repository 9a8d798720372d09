/*
 * Writes a check box's state into one boolean setting and saves it on each change; with
 * switchesOff, a tick stores false.
 */
#include "controls/dialogs/setting_check_box.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/ui/controls/buttons.h"

void saveOnChange(DesktopCheckBox& box, bool imSupport::*setting, Tick tick)
{
    box.ValueChanged.connect([&box, setting, tick] {
        (*imDB::SUPRT).*setting = box.Value() == (tick == Tick::switchesOn);
        imDB::SUPRT->SaveBesideEvents();
    });
}
