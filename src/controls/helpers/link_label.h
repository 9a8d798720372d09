// A line of text that acts as a link, anywhere in its rectangle.
#pragma once

#include "platform/ui/controls/label.h"

class LinkLabel : public DesktopLabel {
public:
    LinkLabel();

    Event<void()> Clicked;

protected:
    bool onMouseDown(int x, int y) override;
};
