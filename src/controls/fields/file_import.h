// Files that are handed to the program from outside, by a scanner for instance.
#pragma once

class FolderItem;

namespace imUI {

// Attaches the file to the record or link that is being edited. While browsing it starts to edit the link that is
// shown, or else a new info record; saving is left to the user. False if the user still has to be told that it failed.
bool imImportFile(const FolderItem& file);

} // namespace imUI
