// Check boxes in dialogs that stand for a personal setting.
#pragma once

class DesktopCheckBox;
class imSupport;

enum class Tick { switchesOn, switchesOff };

// From now on every change of the box is saved at once, however its dialog ends.
void saveOnChange(DesktopCheckBox& box, bool imSupport::*setting, Tick tick);
