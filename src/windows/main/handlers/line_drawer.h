// The dotted line that follows a linking drag across the main window. It lies above the boxes, hidden between drags,
// and lets mouse and drag events through. Set lastMouseX, lastMouseY and StartBox at the press; then, at each
// drag-over, set DragOverBox and call imDrawLine.
#pragma once

#include "platform/base/timer.h"
#include "platform/ui/controls/canvas.h"

#include <QColor>

namespace imUI {
enum class imBox;
}

class imLineDrawer : public DesktopCanvas {
public:
    enum class Box { FolderTree, DataBox, LinkedDataBox, LinkBox, NoBox, LinkedFolders };
    using StartBoxIs = Box;
    using DragOverBoxIs = Box;

    imLineDrawer();

    // To a point of the window. With `keepTreeColour` the line does not tell whether the data box has records to link
    // to.
    void imDrawLine(int x, int y, bool keepTreeColour);
    // StartBox as the edit state names it.
    imUI::imBox DragFromBox() const;

    int lastMouseX = 0;
    int lastMouseY = 0;
    Box StartBox = Box::NoBox;
    Box DragOverBox = Box::NoBox;

    void onPaint(Graphics& g) override;

protected:
    MouseRole mouseRole() const override { return MouseRole::Absent; }

private:
    QColor dotColor(bool keepTreeColour) const;
    void hideIfReleased();

    QPoint m_end;
    QColor m_color;
    // Ends the line when the button is released where no box hears of it.
    Timer m_releaseWatcher{500};
};
