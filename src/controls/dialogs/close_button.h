// The one button of a window that only shows something.
#pragma once

#include "platform/ui/window/window.h"

class DesktopButton;

enum class ClosingKeys { returnOnly, returnAndEscape };

Ref<DesktopButton> addCloseButton(DesktopWindow& window, const ControlDesign& design,
                                  ClosingKeys keys = ClosingKeys::returnAndEscape);
