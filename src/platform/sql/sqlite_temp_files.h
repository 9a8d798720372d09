// A file layer under an engine whose temporary files are closed on a thread of their own. For use inside this folder
// only.
//
// A reader that sorts a million rows writes them to temporary files in sorted parts, which the engine deletes as it
// opens them. Closing such a file hands its hundreds of megabytes back to the system, which takes it tens of
// milliseconds, at times a tenth of a second and more, and the engine closes it as the statement ends, before the
// reader lets go of the file: a write that a reader gives way to waited for that. The layer opens the engine's
// temporary files as the engine would, keeping a descriptor of each of its own, so that the engine's close lets go of
// nothing but a name and the descriptor is closed on another thread. Every other file passes straight to the engine's
// own layer.
#pragma once

#include "platform/sql/sqlite_engine.h"

namespace sql {

// The name under which the layer is known to `engine`, given to its open as the file layer of a connection; it is
// made on the first call. Null where it cannot be made, and the connection then uses the engine's own.
const char* tempFilesClosedAside(const Engine& engine);

// Until every temporary file that the layer has been handed so far is closed.
void awaitTempFilesClosed();

// While one lasts, the temporary files that the layer is handed stay open; then they are closed. For tests.
class TempFileClosesHeld {
public:
    TempFileClosesHeld();
    ~TempFileClosesHeld();
    TempFileClosesHeld(const TempFileClosesHeld&) = delete;
    TempFileClosesHeld& operator=(const TempFileClosesHeld&) = delete;
};

} // namespace sql
