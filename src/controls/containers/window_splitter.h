// The main window's splitter: the platform's, in the colour of the colour scheme and dimmed while it is disabled.
#pragma once

#include "platform/ui/controls/window_splitter.h"

class imWindowSplitter : public DesktopWindowSplitter {
public:
    void onPaint(Graphics& g) override;
};
