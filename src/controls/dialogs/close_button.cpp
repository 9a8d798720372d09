/*
 * Adds a button that closes its window: Return presses it, and Escape too when the keys ask for
 * that.
 */
#include "controls/dialogs/close_button.h"

#include "platform/ui/controls/buttons.h"

Ref<DesktopButton> addCloseButton(DesktopWindow& window, const ControlDesign& design, ClosingKeys keys)
{
    const auto button = window.add<DesktopButton>(design);
    button->SetDefault(true);
    button->SetCancel(keys == ClosingKeys::returnAndEscape);
    button->Pressed.connect([&window] { window.Close(); });
    return button;
}
