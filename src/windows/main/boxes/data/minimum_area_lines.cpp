/*
 * Lays a vertical and a horizontal line over a box's content, which the user drags to set the
 * box's minimum width and height. The lines' own positions hold these values: the getters read
 * them and setMinimum moves the lines. Being active decides whether the lines are visible, while
 * being drawn decides whether they paint and take the mouse.
 */
#include "windows/shell/boxes/data/minimum_area_lines.h"

#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/mouse.h"
#include "windows/shell/boxes/box.h"
#include "windows/shell/boxes/data/line_canvas.h"

MinimumAreaLines::MinimumAreaLines(Box& box) : m_box(box)
{
    imLineVertical = addLine("imLineVertical", Qt::Vertical, arbStrings::Databox_Minimum_Display_2());
    imLineHorizontal = addLine("imLineHorizontal", Qt::Horizontal, arbStrings::Databox_Minimum_Display());
    // Needs both lines to exist, as it sets each of them.
    passMouseUnlessDrawn();
}

Ref<imLineCanvas> MinimumAreaLines::addLine(const QString& name, Qt::Orientation orientation, const QString& tooltip)
{
    const auto added = m_box.add<imLineCanvas>({.name = name, .tooltip = tooltip, .visible = false}, orientation);
    imLineCanvas& line = *added;
    line.place(m_box.contentBounds(), 0);
    line.Paint.connect([this, orientation](Graphics& g) { paint(g, orientation); });
    line.MouseDown.connect([this](int, int) {
        // Declines the press before DragBegan is called.
        if (IsContextualClick() || IsHistoryBusy())
            return false;
        DragBegan();
        return true;
    });
    line.MouseDrag.connect([this, &line](int x, int y) {
        if (IsHistoryBusy())
            return;
        // x and y count from the line's own corner, so that corner is added: a line at left 200
        // dragged to x = 5 goes to 205.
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
    // Set first, since both calls below depend on it.
    m_drawn = show;
    passMouseUnlessDrawn();
    repaint();
}

// A line that is not drawn would take the clicks meant for the fields that are seen where it lies.
void MinimumAreaLines::passMouseUnlessDrawn()
{
    imLineVertical->SetPassesMouse(!m_drawn);
    imLineHorizontal->SetPassesMouse(!m_drawn);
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
    // Where the other line crosses, counted from this line's start: with a minimum width of 300
    // and a horizontal line starting at 20, it is 280. The first call then covers 280 to the
    // line's end and the second 0 to 281, so the crossing itself takes the second colour.
    const int crossing = isHorizontal ? BoxMinWidth() - line.Left() : BoxMinHeight() - line.Top();
    line.drawLine(g, crossing, line.length(), SystemColors::DisabledTextColor());
    line.drawLine(g, 0, crossing + 1, imUI::imLineCanvasColor);
}
