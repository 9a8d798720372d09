// The short guide for new users. Shared: implicitInstance<WindowFirstSteps>()->Show(). Files that wait to be imported
// are released when the user closes it.
#pragma once

#include "platform/ui/window/window.h"

class WindowFirstSteps : public DesktopWindow {
public:
    WindowFirstSteps();

protected:
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;

private:
    bool m_closedByUser = false;
};
