// The see-through window that stands on the screen while the login connects: logo, status light and the current step.
// Show it with showAtOnce(); the setters repaint at once, since connecting blocks the event loop.
#pragma once

#include "platform/ui/window/window.h"

class DesktopLabel;

class WindowSplashScreen : public DesktopWindow {
public:
    WindowSplashScreen();

    // "Connecting …" until the first step is told; the line under the logo stays empty until then.
    const QString& imMessage() const { return m_text; }
    void SetimMessage(const QString& message);
    // "windowlogin" shows a green light, "imui" a red one, anything else none.
    const QString& IsOrigin() const { return m_origin; }
    void SetIsOrigin(const QString& origin);

protected:
    void onOpening() override;
    void onClosing() override;
    void onPaint(Graphics& g) override;

private:
    void paintStatus(Graphics& g) const;

    Ref<DesktopLabel> m_message;
    QString m_text = "Connecting …";
    QString m_origin;
};
