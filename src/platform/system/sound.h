// Sound and speech through the desktop's own players. Without a player or a device they are silent.
#pragma once

#include "platform/base/files/folder_item.h"

namespace sound {

// Neither waits.
void play(const FolderItem& file);
void speak(const QString& text);

} // namespace sound
