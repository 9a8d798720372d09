// The kinds of file that the program's dialogs offer. Its own three are declared to the desktop in resources/desktop.
#pragma once

#include "platform/ui/dialogs/file_dialogs.h"

namespace FileTypes1 {

inline const FileType KVAdb = {"Kalvora Pro Database", {"kvadb"}};
inline const FileType KVAdblink = {"Kalvora Pro Database Link", {"kvadblink"}};
inline const FileType KVAdbscript = {"Kalvora Pro Script", {"kvadbscript"}};

inline const FileType Jpeg = {"image/jpeg", {"jpg", "jpeg", "jpe", "jfif"}};
inline const FileType Png = {"image/png", {"png"}};
inline const FileType Rtf = {"application/rtf", {"rtf", "doc"}};
inline const FileType Rsd = {"database/rsd", {"rsd", "db"}};
inline const FileType AppleScript = {"AppleScript", {"scpt", "applescript", "scptd", "app"}};

} // namespace FileTypes1
