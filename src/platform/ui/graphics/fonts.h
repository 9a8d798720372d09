// Fonts by the names that layouts and settings store. Sizes are logical pixels, and 0 is the default size.
#pragma once

#include <QFont>
#include <QStringList>

namespace Fonts {

// "System" and the empty name are the application's font, "SmallSystem" a smaller one; common
// families that are not installed get their usual substitute.
QFont make(const QString& name, double size, bool bold = false, bool italic = false, bool underline = false);

// Fills the toolkit's font database and finds the application's font, which the first window with a text would
// otherwise wait for. For a start that waits for something else meanwhile; the fonts of the process come first.
void prepare();

} // namespace Fonts
