// The thin bar of picture buttons under a list. What the buttons mean is for its owner to say.
#pragma once

#include "platform/ui/window/container.h"

class imButton;

namespace imUI {

// The positions, from left to right.
enum class imBoxButton { Plus, Minus, Action, Edit, Help };

// The edit position can also show save or help, and the action position escape.
enum class imBtnStatus {
    PlusEnabled,
    PlusDisabled,
    MinusEnabled,
    MinusDisabled,
    ActionEnabled,
    ActionDisabled,
    EditEnabled,
    EditDisabled,
    SaveEnabled,
    EscapeEnabled,
    HelpEnabled,
    HelpDisabled,
    NoButton,
};

} // namespace imUI

class imBoxButtons : public DesktopContainer {
public:
    imBoxButtons();

    // The buttons take the line over with their next status.
    bool imButtonBoxHasLineTop = false;

    void imSetButton(imUI::imBtnStatus minus, imUI::imBtnStatus plus, imUI::imBtnStatus action, imUI::imBtnStatus edit,
                     imUI::imBtnStatus help);
    Ref<imButton> button(imUI::imBoxButton position) const { return m_buttons[int(position)]; }

    Event<void(imUI::imBoxButton position)> ButtonClick;

    void onPaint(Graphics& g) override;

private:
    void show(imUI::imBoxButton position, imUI::imBtnStatus status);

    std::vector<Ref<imButton>> m_buttons;
};
