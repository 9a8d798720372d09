// The rubber band with which several fields are selected at once in layout mode: a translucent fill in the selection
// colour inside a 1-pixel border of the same colour. Its window sizes it while the mouse drags and closes it on
// release.
#pragma once

#include "platform/ui/controls/canvas.h"

class imSelectionRect : public DesktopCanvas {
public:
    imSelectionRect();

    void onPaint(Graphics& g) override;
};
