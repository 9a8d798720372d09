// A deletion of many records, with a window that shows how far it has come and whose button cancels it. The window is
// modal, so that nothing else is done meanwhile, and its events are handled between the parts of the deletion.
#pragma once

#include "windows/records/module_sql.h"

// Returns once the deletion has ended: committed, or undone whole after a cancel or a failure.
imSQL::Deletion deleteWithProgress(imSQL::Deleting& deleting);
