/*
 * Fills the splitter with the scheme's colour, dims that fill while disabled, then lets the
 * platform paint over it.
 */
#include "controls/containers/window_splitter.h"

#include "controls/chrome/painting.h"
#include "core/app/ui_constants.h"
#include "platform/ui/graphics/graphics.h"

void imWindowSplitter::onPaint(Graphics& g)
{
    g.SetDrawingColor(imUI::imSplitterColor);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    if (!Enabled())
        imUI::dim(g);
    DesktopWindowSplitter::onPaint(g);
}
