// A small button made of pictures: one at rest, one while it is pressed and one while it is disabled.
#pragma once

#include "platform/ui/controls/canvas.h"

class imButton : public DesktopCanvas {
public:
    imButton();

    // The pictures of that name with "Up", "Down" and "Disabled" behind it, and then the suffix.
    void setPictures(const QString& family, const QString& suffix = {});

    bool imHasBorderTop = true;
    bool imHasBorderBottom = true;

    // Released over the button.
    Event<void()> Pressed;

    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;
    void onMouseUp(int x, int y) override;

    AccessibleRole accessibleRole() const override { return AccessibleRole::PushButton; }
    void pressAccessiblePart(int) override { Pressed(); }

protected:
    // It shows a picture alone.
    QString ownAccessibleName() const override { return Tooltip(); }

private:
    QString m_family;
    QString m_suffix;
    bool m_isDown = false;
};

// The lines along the edges of a button bar and of its buttons.
void paintButtonBorders(Graphics& g, bool top, bool bottom);
