// A list of a module's records. It sorts a column by the type that the column's tag names: "TEXT" without regard to
// case and accents, "NUMBER" by value with anything else last, and any other as every list does.
#pragma once

#include "controls/fields/lists/list_field.h"

class ModuleList : public imListbox {
public:
    RowOrder rowOrder(int column) override;
};

namespace lists {

// For rows that came in the order of the list's own sort of a "NUMBER" column from the engine: the warning that the
// sort gives, once in a run, when a cell shows no number. Such cells come after all numbers, so the last row tells,
// or the first when the column is sorted descending.
void warnOfCellsThatShowNoNumber(const DesktopListBox& list, int column, bool descending);

} // namespace lists
