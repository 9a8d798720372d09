#include "windows/shell/boxes/data/minimum_area_lines.h"

#include "controls/screens/overlay.h"
#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window.h"
#include "windows/shell/boxes/box.h"
#include "windows/shell/boxes/data/line_canvas.h"

#include <algorithm>

namespace {

// Whether a field of layout mode lies under a point of the line, as its overlay shows.
bool liesOverAField(const imLineCanvas& line, int x, int y)
{
    const auto window = line.Window();
    if (!window)
        return false;
    const auto beneath = window->controlsAt(line.originInWindow() + QPoint(x, y));
    return std::ranges::any_of(beneath, [](const Ref<DesktopControl>& control) {
        return dynamic_cast<const LayoutOverlay*>(control.get()) != nullptr;
    });
}

} // namespace

MinimumAreaLines::MinimumAreaLines(Box& box) : m_box(box)
{
    imLineVertical = addLine("imLineVertical", Qt::Vertical, arbStrings::Databox_Minimum_Display_2());
    imLineHorizontal = addLine("imLineHorizontal", Qt::Horizontal, arbStrings::Databox_Minimum_Display());
    seeThroughUnlessDrawn();
}

Ref<imLineCanvas> MinimumAreaLines::addLine(const QString& name, Qt::Orientation orientation, const QString& tooltip)
{
    const auto added = m_box.add<imLineCanvas>({.name = name, .tooltip = tooltip, .visible = false}, orientation);
    imLineCanvas& line = *added;
    line.place(m_box.contentBounds(), 0);
    line.Paint.connect([this, orientation](Graphics& g) { paint(g, orientation); });
    line.MouseDown.connect([this, &line](int x, int y) {
        // A line that is not drawn leaves the press to the field that is seen where it lies.
        if (IsContextualClick() || IsHistoryBusy() || (!m_drawn && liesOverAField(line, x, y)))
            return false;
        DragBegan();
        return true;
    });
    line.MouseDrag.connect([this, &line](int x, int y) {
        if (IsHistoryBusy())
            return;
        line.dragTo(line.Bounds().topLeft() + QPoint(x, y), m_box.contentBounds());
        // Each line changes colour where the other crosses it.
        repaint();
    });
    line.MouseUp.connect([this](int, int) { DragEnded(); });
    return added;
}

int MinimumAreaLines::BoxMinWidth() const
{
    return imLineVertical->position();
}

int MinimumAreaLines::BoxMinHeight() const
{
    return imLineHorizontal->position();
}

void MinimumAreaLines::setMinimum(QSize size)
{
    imLineVertical->moveTo(size.width());
    imLineHorizontal->moveTo(size.height());
    repaint();
}

void MinimumAreaLines::setActive(bool active)
{
    imLineVertical->SetVisible(active);
    imLineHorizontal->SetVisible(active);
}

void MinimumAreaLines::SetShowDelimiter(bool show)
{
    m_drawn = show;
    seeThroughUnlessDrawn();
    repaint();
}

// A line that is not drawn is still dragged, but not where a field lies under it: the click there is the field's.
void MinimumAreaLines::seeThroughUnlessDrawn()
{
    imLineVertical->SetSeeThrough(!m_drawn);
    imLineHorizontal->SetSeeThrough(!m_drawn);
}

void MinimumAreaLines::repaint()
{
    imLineVertical->Refresh();
    imLineHorizontal->Refresh();
}

void MinimumAreaLines::paint(Graphics& g, Qt::Orientation orientation) const
{
    if (!m_drawn)
        return;
    const bool isHorizontal = orientation == Qt::Horizontal;
    const imLineCanvas& line = isHorizontal ? *imLineHorizontal : *imLineVertical;
    const int crossing = isHorizontal ? BoxMinWidth() - line.Left() : BoxMinHeight() - line.Top();
    line.drawLine(g, crossing, line.length(), SystemColors::DisabledTextColor());
    line.drawLine(g, 0, crossing + 1, imUI::imLineCanvasColor);
}
