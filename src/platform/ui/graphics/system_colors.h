// The desktop theme's colours, for code that paints by itself. They are always light: see app/style.cpp.
#pragma once

#include <QColor>

namespace SystemColors {

QColor TextColor();
QColor DisabledTextColor();
QColor HighlightColor();
QColor HighlightedTextColor();
// The selection of a control that does not have the focus.
QColor InactiveHighlightColor();
// The background of windows, and that of fields and lists.
QColor FillColor();
QColor FieldColor();
QColor FrameColor();
QColor DarkTingeColor();
QColor LightTingeColor();

bool isDark(const QColor& color);
// Black or white, whichever is legible on `background`.
QColor textOn(const QColor& background);

} // namespace SystemColors
