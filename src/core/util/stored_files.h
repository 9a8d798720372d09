// The two forms in which whole files are kept in text columns. None of these functions throws: a file that cannot be
// read gives an empty text, as does an empty one, and writing leaves the target either complete or as it was.
#pragma once

#include <QString>

class FolderItem;

namespace im {

// Attachments: Base64 in one line.
QString GetStringFromFolderItem(const FolderItem& file);
bool GetFolderitemFromString(const QString& stored, const FolderItem& file);

// Templates and AppleScripts: bzip2, then Base64.
QString GetFolderItemAsCompressedString(const FolderItem& file);
// Where given, `unusableLibrary` gets the loader's reason when the compression library cannot be loaded, so that a
// failure of the installation is not told as a damaged file.
bool SaveCompressedStringAsFolderItem(const QString& stored, const FolderItem& file,
                                      QString* unusableLibrary = nullptr);

} // namespace im
