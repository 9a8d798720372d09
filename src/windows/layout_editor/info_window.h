// The small window of an overlay's information menu: what identifies the field under it, in a text that can be read
// and copied. Nothing typed there is kept.
#pragma once

#include <QPoint>
#include <QString>

namespace imScreenEditor {

// Modal, with its top left corner at a point of the screen.
void showInformation(const QString& text, QPoint screenPoint);

} // namespace imScreenEditor
