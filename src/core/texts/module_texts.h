// The names of the modules in the user's language.
#pragma once

#include "core/modules.h"

namespace moduleTexts {

// "ADDRESS"
QString singular(imModul module);
// "ADDRESSES", as on the tabs.
QString plural(imModul module);

} // namespace moduleTexts
