// The sheet in which the user edits one list of further recipients of a compose window as a table of address and
// name. OK hands the table back to the list that the compose window's list button stands for; Cancel and closing
// hand nothing back.
#pragma once

#include "platform/ui/window/window.h"

class DesktopButton;
class DesktopListBox;
class Graphics;
class WindowSendMailClass;

class WindowSendMailBCCClass : public DesktopWindow {
public:
    WindowSendMailBCCClass();

    // Shows the sheet over the compose window on the list of its button, one row per recipient, until it closes.
    static Ref<WindowSendMailBCCClass> openFor(const Ref<WindowSendMailClass>& window);

    WeakRef<WindowSendMailClass> win;

    Ref<DesktopListBox> lbBCC;
    Ref<DesktopButton> pbCancel, pbOK, pbAdd, pbRemove;

private:
    void pbOK_Pressed();
    void pbAdd_Pressed();
    void pbRemove_Pressed();
    bool lbBCC_CellPressed(int row, int column);
    bool lbBCC_PaintCellBackground(Graphics& g, int row);
};
