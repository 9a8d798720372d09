// The main window's splitter: the platform's, in the colour of the colour scheme and dimmed while it is disabled.
#pragma once

#include "platform/ui/controls/window_splitter.h"

class imWindowSplitter : public DesktopWindowSplitter {
public:
    void onPaint(Graphics& g) override;
    // The keys move it, so the assistive tools read it as the bar it is, by the name given where it is made.
    AccessibleRole accessibleRole() const override { return AccessibleRole::Separator; }
};
