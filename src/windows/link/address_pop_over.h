// The bubble that shows the label of a listed address, and whether this year's membership fee is paid.
#pragma once

#include "platform/base/ref.h"

class imListbox;

// In place of the current one. An address of which there is nothing to tell gets none.
void showAddressPopOver(const Ref<imListbox>& list, int row, int column);
void imCloseCurrentPopOver();
