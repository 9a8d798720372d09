// The strip at the bottom of the main window that shows one line of text.
#pragma once

#include "platform/ui/window/container.h"

class DesktopLabel;

class imStatusBar : public DesktopContainer {
public:
    imStatusBar();

    QString Text1() const;
    void SetText1(const QString& text);

private:
    Ref<DesktopLabel> Label1;
};
