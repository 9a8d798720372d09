// The guides of layout mode are kept per database, in four settings of imDB::imGlobalPrefs: for each window its
// horizontal and vertical positions, comma-separated. The main window's count within its data box, the link window's
// from its page panel, so that they come back at the same place after the window has moved or been resized.
#pragma once

#include <QString>

namespace imScreenEditor {

// Both do nothing outside layout mode; they serve the window that layout mode serves.
void imLayoutGuidesPositionLoad();
// Stores the positions with the database's settings. On the link window the guides are forgotten afterwards.
void imLayoutGuidesPositionSave();
QString imLayoutGuidesPositionsHorizontal();
QString imLayoutGuidesPositionsVertical();

} // namespace imScreenEditor
