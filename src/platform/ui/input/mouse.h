// The pointer, the screens, tool tips at a point of the screen, and the alert sound.
#pragma once

#include <QRect>
#include <QString>

namespace System {

// On the screen, and in agreement with the event that is being handled.
int MouseX();
int MouseY();
QPoint mousePosition();
// Whether a button is held.
bool MouseDown();
// For the drag machinery, during which no mouse events arrive.
void noteMousePosition(QPoint screenPoint);

// Milliseconds.
int DoubleClickInterval();
void Beep();

} // namespace System

// Whether the press that is being handled is one of the right button.
bool IsContextualClick();

struct DesktopDisplay {
    // Display 0 is the main one.
    static int DisplayCount();
    static DesktopDisplay DisplayAt(int index);

    QRect Bounds;
    // Without the desktop's panels.
    QRect Available;
};

namespace Tooltips {

// Plain text. Without `autoHide` it stays until Hide(). Show takes the pointer's position and puts the tip below it,
// as the desktop does; ShowAt puts the tip's top left corner at the point.
void Show(const QString& text, int screenX, int screenY, bool autoHide = true);
void ShowAt(const QString& text, int screenX, int screenY, bool autoHide = true);
void Hide();
// The text of the tip that is showing, else empty.
QString shown();
// Where on the screen the tip that is showing stands, else empty.
QRect shownBounds();

} // namespace Tooltips
