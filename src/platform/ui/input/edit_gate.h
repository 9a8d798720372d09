// Lets the owner of a control decide on changes that raise no KeyDown, before they happen: the edit commands of menus,
// the toolkit's own editing keys, composed characters and a paste by the middle button.
#pragma once

#include <functional>

class DesktopControl;
enum class EditCommand;

namespace editGate {

// `allows` is asked before each such change, for the life of the control.
void install(DesktopControl& control, std::function<bool()> allows);

// Carries out a command of the user's. One that changes the text needs the gate's consent and a usable control.
void perform(DesktopControl& control, EditCommand command);

} // namespace editGate
