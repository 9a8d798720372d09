// Writes a list as it is shown into an Excel workbook.
#pragma once

#include "platform/base/ref.h"

class DesktopListBox;

namespace imUI {

// Asks for a file, writes it and opens it; nothing happens without a list or rows. Cells whose tag is "integer" or
// "double" become numbers. A failure is shown and leaves an existing file as it was.
void imListboxExportToExcelSheet(const Ref<DesktopListBox>& list, const QString& title);

} // namespace imUI
