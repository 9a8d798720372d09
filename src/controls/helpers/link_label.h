// A line of text that acts as a link, anywhere in its rectangle.
#pragma once

#include "platform/ui/controls/label.h"

class LinkLabel : public DesktopLabel {
public:
    LinkLabel();

    Event<void()> Clicked;

    // The tools read it as a button, and press it as a click does.
    AccessibleRole accessibleRole() const override { return AccessibleRole::PushButton; }
    void pressAccessiblePart(int) override { Clicked(); }

protected:
    bool onMouseDown(int x, int y) override;
};
