// A deletion of many records, with a window that shows how far it has come and whose button cancels it. The window is
// modal, so that nothing else is done meanwhile, and its events are handled between the parts of the deletion.
#pragma once

#include "windows/records/module_sql.h"

#include <chrono>

namespace deletionProgress {
using Clock = std::chrono::steady_clock;
// The window shows the state at most every 100 ms by this clock, which a test may set.
inline Clock::time_point (*now)() = &Clock::now;
} // namespace deletionProgress

// Returns once the deletion has ended: committed, or undone whole after a cancel or a failure.
imSQL::Deletion deleteWithProgress(imSQL::Deleting& deleting);
