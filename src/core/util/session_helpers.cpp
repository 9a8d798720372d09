/*
 * Guards the steps around a session: a restart that can be stopped at several points, a check of
 * the database host, and a test for empty controls. Each function returns at the first condition
 * that settles the answer.
 */
#include "core/util/session_helpers.h"

#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/app/helper_link.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "db/session/session.h"
#include "db/sqlite/sqlite_backend.h"
#include "platform/system/host.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/ui.h"

namespace im {

void restart(bool ask)
{
    if (!App().windows().editsMayBeDiscarded())
        return;
    App().IsFirstStart = false;
    // The box has only an OK button, but closing it without that button gives kCancel, which calls
    // the restart off.
    if (ask && imMessageBox(App().kAppName + ' ' + arbStrings::will_restart_now(), kOkOnly) != kOk)
        return;

    logEvent("[im.restart] sending JSON : " + hlp::commandJSON("RESTART"));
    if (!App().requestRestart()) {
        imMessageBox(App().kAppName + " could not restart itself.\r\rPlease quit the program and start it again.",
                     kStopIcon);
    }
}

bool CheckServerConnection()
{
    // A local database settles this first, so no name is looked up for it.
    return imDB::imDatabase.as<imDB_SQLITE>() || !host::LookupIPAddress(imDB::SUPRT->DBHost).isEmpty();
}

bool imEmpty(const DesktopControl* control)
{
    if (const auto* field = dynamic_cast<const DesktopTextControl*>(control))
        return field->Text().isEmpty();
    if (const auto* list = dynamic_cast<const DesktopListBox*>(control))
        return list->RowCount() == 0;
    if (const auto* combo = dynamic_cast<const DesktopComboBox*>(control))
        return combo->Text().isEmpty();
    if (const auto* popup = dynamic_cast<const DesktopPopupMenu*>(control))
        return popup->SelectedRowText().isEmpty();
    if (const auto* label = dynamic_cast<const DesktopLabel*>(control))
        return label->Text().isEmpty();
    // An unchecked box is a valid answer and counts as filled; only the indeterminate state is
    // empty.
    if (const auto* box = dynamic_cast<const DesktopCheckBox*>(control))
        return box->VisualState() == DesktopCheckBox::VisualStates::Indeterminate;
    if (const auto* panel = dynamic_cast<const DesktopPagePanel*>(control))
        return panel->PanelCount() == 0;
    if (const auto* tree = dynamic_cast<const DesktopTreeView*>(control))
        return tree->RootNodeCount() == 0;
    // A null control ends here too, since each dynamic_cast of null gives null.
    return false;
}

} // namespace im
