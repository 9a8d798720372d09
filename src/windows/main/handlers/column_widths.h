// Keeps the widths that the user has given a list's columns in the personal settings, where
// lists::storedColumnWidths finds them again.
#pragma once

#include <QString>

class DesktopListBox;

namespace mainWindow {

// `table` is a module's table, or a link table with the words of the data box's and the list's module. Nothing is
// stored for an empty list, whose columns may not be set up yet. A failure is only logged.
void storeColumnWidths(const DesktopListBox& list, const QString& table, const QString& modulFrom = {},
                       const QString& modulTo = {});

} // namespace mainWindow
