// The record that the data box shows: from a module's list to its detail screen and back, and the loading of the
// selected record into that screen. The rest of what the main window shows is in windows/state/view_state.h.
#pragma once

#include <QString>

namespace imUI {

// From the list to the selected record, or back. Whether that is allowed is for the caller to say.
void imSwitchDetailAndListView();

// These load the first selected record into its detail screen, and leave only that one selected. Without a selection
// the screen is emptied. The first is for the list page that is shown, the second for the active tab.
void imLoadDetailRecord();
void imLoadDetailAfterTabSwitch();
// Takes the first row if none is selected. Gives the record's id, empty if the list is.
QString imLoadDetailRecordAfterAspectSettingsSwitch();

} // namespace imUI
