// Files that are handed to the program from outside, by a scanner for instance.
#pragma once

#include <functional>

class FolderItem;

namespace imUI {

// Attaches the file to the record or link that is being edited. While browsing it starts to edit the link that is
// shown, or else a new info record; saving is left to the user. False if the user still has to be told that it failed.
// A mail being composed takes the file first.
bool imImportFile(const FolderItem& file);

// The windows floor sets what hands a file to an open compose window, and answers whether there was one.
void setMailAttachmentTarget(std::function<bool(const FolderItem&)> target);

} // namespace imUI
