// The fills that the program's self-drawn widgets share.
#pragma once

#include "platform/base/ref.h"

#include <QColor>
#include <QRect>

class Graphics;
class Picture;

namespace imUI {

// The grey ground of title and tab bars, flat or as a gradient. The inverse marks the active tab.
void BoxTitleBar(Graphics& g, const QRect& area);
void BoxTitleBarInverse(Graphics& g, const QRect& area);

// The ground of a selected row: blue, or grey in a list that is not active.
void imGradient(Graphics& g, bool active = true);
// The ground of any other row.
void fillAlternatingRow(Graphics& g, int row);
// In the middle of a cell. On a selected row it is outlined in the colour of the text, as its own may be that of the
// selection.
void drawRowIcon(Graphics& g, const Ref<Picture>& icon, bool isSelected);

// The grounds of the designed screens, over all of `g`.
void fillTiled(Graphics& g, const Ref<Picture>& tile);
void drawLayoutGrid(Graphics& g, const QColor& color);

// Darkens all that has been painted, for a widget that is disabled.
void dim(Graphics& g);

} // namespace imUI
