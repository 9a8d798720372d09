// What the column windows read: the fields that can become columns, and the columns that a list has now. They write
// through imUI::imNamedLists.
#pragma once

#include "controls/fields/lists/row_tag.h"

#include <vector>

namespace listColumns {

// The fields of a module ("address") or a link table in the session's layout, by column name; with a table, only
// those stored in it, not those of the code tables behind its combo boxes. A failure is logged under the class of the
// window that offers them.
std::vector<imRowTag> offeredFields(const QString& windowClass, const QString& modul, const QString& side = {},
                                    const QString& table = {});

// From the personal settings, in their order. A failure is shown.
std::vector<imRowTag> storedColumns(imModul module);
std::vector<imRowTag> storedLinkedColumns(imModul dataBoxModule, imModul listedModule);
// What a module's list shows while no columns are stored for it: its list fields, in the order of their list column
// index. A failure is logged.
std::vector<imRowTag> listedFields(imModul module);

} // namespace listColumns
