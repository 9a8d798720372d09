// The program's one colour panel, App().colPanel. Each colour that the user picks goes at once to a target control, and
// as text ("&cRRGGBB00") to a text field or label.
#pragma once

#include "platform/ui/dialogs/color_panel.h"

class DesktopControl;

class imColorPanel : public ColorPanel {
public:
    imColorPanel();

    // Windows and text fields take the colour as their background, rectangles as their fill.
    void SetColorObject(const Ref<DesktopControl>& target) { m_target = target; }
    void SetShowColorStringToField(const Ref<DesktopControl>& display) { m_display = display; }
    // Forgets both, and the text.
    void ClearPreview();
    const QString& GetColorString() const { return m_colorString; }

private:
    void applyColor();

    WeakRef<DesktopControl> m_target;
    WeakRef<DesktopControl> m_display;
    QString m_colorString;
};
