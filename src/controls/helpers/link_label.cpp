/*
 * Gives the link its look and raises Clicked on the mouse press, without waiting for the release.
 */
#include "controls/helpers/link_label.h"

LinkLabel::LinkLabel()
{
    SetTextColor(QColor(0, 0, 128));
    SetFontName("Times New Roman");
    SetFontSize(12);
    SetMouseCursor(MouseCursor::FingerPointer);
    releaseOnClose(Clicked);
}

bool LinkLabel::onMouseDown(int, int)
{
    Clicked();
    return true;
}
