// Never shown: label printing asks its text area into how many lines a text wraps. Shared:
// implicitInstance<WindowLabel>().
#pragma once

#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/window/window.h"

class WindowLabel : public DesktopWindow {
public:
    WindowLabel();

    Ref<DesktopTextArea> TextArea1 = add<DesktopTextArea>({"TextArea1", {20, 44, 514, 263}, Lock::All});
};
