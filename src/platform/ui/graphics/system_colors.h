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
// How far two colours stand apart as the eye reads them, from 1 (the same) to 21 (black and white).
double contrast(const QColor& one, const QColor& other);
// A mark drawn over `fill`, as the frame of a selected row: the highlight where it stands out from the fill as much as
// a mark must (3 to 1), else the nearest shade of it that does.
QColor markOn(const QColor& fill);

} // namespace SystemColors
