#include "core/app/app_windows.h"

// Out of line, so that the table of the class's virtual functions is made once, here, and not in every file that
// derives from the class or deletes through it.
AppWindows::~AppWindows() = default;
