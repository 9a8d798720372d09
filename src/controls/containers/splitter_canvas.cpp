/*
 * Switches off focus, focus ring and tab stop on construction.
 */
#include "controls/containers/splitter_canvas.h"

imSplitterCanvas::imSplitterCanvas()
{
    SetAllowFocus(false);
    SetAllowFocusRing(false);
    AllowTabStop = false;
}
