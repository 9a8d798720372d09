// Linked into every test and benchmark of the whole program: it gets its windows and its script engine before any test
// runs, as the program does at the start of main().
#include "windows/program_windows.h"

namespace {

const bool installed = (installProgramWindows(), true);

} // namespace
