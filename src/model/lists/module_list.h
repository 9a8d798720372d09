// A list of a module's records. It sorts a column by the type that the column's tag names: "TEXT" without regard to
// case and accents, "NUMBER" by value with anything else last, and any other as every list does.
#pragma once

#include "controls/fields/lists/list_field.h"

class ModuleList : public imListbox {
public:
    RowOrder rowOrder(int column) override;
};
