/*
 * Draws a row of dots from the point of the press to the pointer while a drag is under way. Each
 * imDrawLine fits the control around the line, keeps its end and colour, and asks for a repaint,
 * in which onPaint turns window coordinates into the control's own. Each call also starts a timer,
 * which hides the line once it finds the mouse button up.
 */
#include "windows/main/handlers/line_drawer.h"

#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"

namespace {

// Has to be at least half a dot, 2.5 here, or the dots at the ends of the line would be cut off by
// the control's edge.
constexpr int kMargin = 4;
constexpr double kDotSize = 5, kDotSpacing = 9;

bool dataBoxHasRecords()
{
    return Main::WindowMain && Main::WindowMain->imDataBox1->imHasRecords();
}

} // namespace

imLineDrawer::imLineDrawer()
{
    m_releaseWatcher.Action.connect([this] { hideIfReleased(); });
}

imUI::imBox imLineDrawer::DragFromBox() const
{
    // LinkedFolders falls to the default and gives noBox, as NoBox does.
    switch (StartBox) {
    case Box::FolderTree: return imUI::imBox::treeBox1;
    case Box::DataBox: return imUI::imBox::dataBox;
    case Box::LinkedDataBox: return imUI::imBox::linkedDataBox;
    case Box::LinkBox: return imUI::imBox::linkBox;
    default: return imUI::imBox::noBox;
    }
}

void imLineDrawer::imDrawLine(int x, int y, bool keepTreeColour)
{
    SetVisible(true);
    if (QPoint(x, y) == QPoint(lastMouseX, lastMouseY)) {
        // Nothing to draw yet; the end and colour of the last line stay for the next one.
        SetBounds({0, 0, 0, 0});
    } else {
        // The drag may go in any direction, so the corner is the smaller of each coordinate. From
        // (100, 80) to (40, 120) the line's rectangle is 60 by 40 at (40, 80), and with the margin
        // 68 by 48 at (36, 76).
        const QRect line(std::min(x, lastMouseX), std::min(y, lastMouseY), std::abs(x - lastMouseX),
                         std::abs(y - lastMouseY));
        SetBounds(line.adjusted(-kMargin, -kMargin, kMargin, kMargin));
        m_end = {x, y};
        m_color = dotColor(keepTreeColour);
    }
    Refresh();
    m_releaseWatcher.SetRunMode(Timer::RunModes::Multiple);
}

QColor imLineDrawer::dotColor(bool keepTreeColour) const
{
    // A drag that stays within the folder tree does not concern the data box, so its records are
    // not asked for.
    if (keepTreeColour || (StartBox == Box::FolderTree && DragOverBox == Box::FolderTree))
        return imUI::imDotLineDrawerColorTreeBox;
    return dataBoxHasRecords() ? imUI::imDotLineDrawerColorDataBox : imUI::imDotLineDrawerColorInvalidDrop;
}

void imLineDrawer::onPaint(Graphics& g)
{
    const QLineF line = QLineF(QPointF(lastMouseX, lastMouseY), m_end).translated(-Left(), -Top());
    const double length = line.length();
    g.SetDrawingColor(m_color);
    for (double distance = 0; length > 0 && distance <= length; distance += kDotSpacing) {
        const QPointF centre = line.pointAt(distance / length);
        g.FillOval(centre.x() - kDotSize / 2, centre.y() - kDotSize / 2, kDotSize, kDotSize);
    }
}

void imLineDrawer::hideIfReleased()
{
    if (System::MouseDown())
        return;
    SetVisible(false);
    m_releaseWatcher.SetRunMode(Timer::RunModes::Off);
}
