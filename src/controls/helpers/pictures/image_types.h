// The picture files that a picture field can load.
#pragma once

#include "platform/ui/dialogs/file_dialogs.h"

namespace ImageTypes {

// The filter for a file dialog.
inline std::vector<FileType> All()
{
    return {{"image/jpeg", {"jfif", "jpe", "jpg", "jpeg"}}, {"imag/png", {"png"}}, {"image/tiff", {"tif", "tiff"}}};
}

} // namespace ImageTypes
