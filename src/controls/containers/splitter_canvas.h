// A strip of the main window drawn as a splitter's handle. It draws nothing of its own: its host fills it in the
// splitters' colour. Neither a click nor Tab gives it the focus: there is nothing in it to use.
#pragma once

#include "platform/ui/controls/canvas.h"

class imSplitterCanvas : public DesktopCanvas {
public:
    imSplitterCanvas();

    // Kept for the host; the canvas does not read it.
    QString WindowName;
};
