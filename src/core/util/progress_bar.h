// The passive window with a message, a counter and a bar, for long work that also the database layer shows, such as
// writing the fields of a layout. The other windows that show long work are in controls/dialogs/progress_windows.h.
#pragma once

#include "platform/ui/controls/label.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/window/window.h"

// A message, a counter and a bar.
class ProgressBarWindow : public DesktopWindow {
public:
    Ref<DesktopLabel> LabelMessage = add<DesktopLabel>({"LabelMessage", {20, 35, 402, 20}, Lock::LTR});
    Ref<DesktopLabel> LabelCounter = add<DesktopLabel>({"LabelCounter", {20, 61, 402, 20}, Lock::LTR});
    Ref<DesktopProgressBar> ProgressBar1 = add<DesktopProgressBar>({"ProgressBar1", {20, 97, 402, 20}, Lock::LTR});

protected:
    explicit ProgressBarWindow(int height);
};

// Shared: implicitInstance<WindowProgressBar>().
class WindowProgressBar : public ProgressBarWindow {
public:
    WindowProgressBar();
};
