// The warning before an attached file is opened, which the user can switch off for good.
#pragma once

#include "platform/ui/window/window.h"

class DesktopTextArea;

class WindowDialogSheet : public DesktopWindow {
public:
    WindowDialogSheet();
    // Beeps; the caller shows the sheet.
    void Prompt(const QString& message);

    // "OK" if that button closed the sheet.
    QString ReturnString;

private:
    Ref<DesktopTextArea> m_message;
};
