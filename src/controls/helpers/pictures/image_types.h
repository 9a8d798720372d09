// The picture files that a picture field can load.
#pragma once

#include "platform/ui/dialogs/file_dialogs.h"

namespace ImageTypes {

inline FileType ImageJpeg()
{
    return {"image/jpeg", {"jfif", "jpe", "jpg", "jpeg"}};
}

// The name is spelt so; a filter finds its types by name.
inline FileType ImagPng()
{
    return {"imag/png", {"png"}};
}

inline FileType ImageTiff()
{
    return {"image/tiff", {"tif", "tiff"}};
}

// The filter for a file dialog: the three above, in this order.
inline std::vector<FileType> All()
{
    return {ImageJpeg(), ImagPng(), ImageTiff()};
}

} // namespace ImageTypes
