// The commands of the administration menu that export, import and reset the layout. They ask and report by themselves.
#pragma once

#include "core/modules.h"

namespace imDB {

void imExportScreenSettingsDatabase();
void imExportScreenSettingsDatabaseForModul(imModul module);

// Both make a backup first, and restart the program after a success. A failure changes nothing.
void imImportScreenFieldDefaultsToDB();
void imImportScreenFieldDefaultsToDBAfterRESET();

} // namespace imDB
