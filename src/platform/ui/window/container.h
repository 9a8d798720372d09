// A group of controls with coordinates of its own, placed on a window or in another container: by the host's add(), or
// made with makeRef() and embedded later. It is a DesktopControl too, so code that tells them apart tests for it first.
#pragma once

#include "platform/ui/window/control_host.h"

class DesktopContainer : public ControlHost {
public:
    // The size for which its table of controls is laid out; the locks take it from there.
    explicit DesktopContainer(int width = 300, int height = 300);

    // Puts the container on a window or container, or into a control, and opens it. `left` and `top` count from `host`;
    // afterwards Left and Top count from its Owner, which is `host` or the owner of `host`. -1 keeps the size.
    void EmbedWithin(const Ref<DesktopControl>& host, int left = 0, int top = 0, int width = -1, int height = -1);
    void EmbedWithinPanel(const Ref<DesktopControl>& panel, int page, int left = 0, int top = 0, int width = -1,
                          int height = -1);

    // Whether Tab and a click give it the focus. SetFocus works without.
    bool AllowFocus() const;
    void SetAllowFocus(bool allow);
};
