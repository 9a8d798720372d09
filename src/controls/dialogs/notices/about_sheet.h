// The about box. A click on the background or the text, Return, Enter and Escape close it.
#pragma once

#include "platform/ui/window/window.h"

class WindowAboutSheet : public DesktopWindow {
public:
    WindowAboutSheet();

    static QString AboutText();

protected:
    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;
    bool onKeyDown(const QString& key) override;

private:
    void addLogo();
    void addLink(const ControlDesign& design, const QString& address);
};
