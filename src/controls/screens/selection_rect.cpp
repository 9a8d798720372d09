#include "controls/screens/selection_rect.h"

#include "core/app/ui_constants.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"

namespace {

// The fill lets 60 % of what lies beneath show through.
constexpr int kFillAlpha = 102;

} // namespace

imSelectionRect::imSelectionRect() = default;

void imSelectionRect::onPaint(Graphics& g)
{
    QColor colour = SystemColors::HighlightColor();
    if (imUI::imLayoutLassoHasContents) {
        QColor fill = colour;
        fill.setAlpha(kFillAlpha);
        g.SetDrawingColor(fill);
        g.FillRectangle(0, 0, Width(), Height());
    }
    g.SetDrawingColor(colour);
    g.DrawRectangle(0, 0, Width(), Height());
    DesktopCanvas::onPaint(g);
}
