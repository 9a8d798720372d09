#include "controls/chrome/painting.h"

#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/system_colors.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace imUI {

namespace {

QRect whole(const Graphics& g)
{
    return {0, 0, g.Width(), g.Height()};
}

void fill(Graphics& g, const QRect& area, const QBrush& brush)
{
    g.withPainter([&](QPainter& painter) { painter.fillRect(area, brush); });
}

void fillGradient(Graphics& g, const QRect& area, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(0, area.top(), 0, area.top() + area.height());
    gradient.setStops({{0, top}, {1, bottom}});
    fill(g, area, gradient);
}

} // namespace

void BoxTitleBar(Graphics& g, const QRect& area)
{
    if (App().imFlatView())
        fill(g, area, imTabBarBackColor);
    else
        fillGradient(g, area, BoxBarEndColor, BoxBarStartColor);
}

void BoxTitleBarInverse(Graphics& g, const QRect& area)
{
    if (App().imFlatView())
        fill(g, area, imTabBarBackColorInverse);
    else
        fillGradient(g, area, BoxBarStartColor, BoxBarEndColor);
}

void imGradient(Graphics& g, bool active)
{
    struct Shades {
        QColor top, bottom, topLine;
    };
    static const Shades kActive{{80, 171, 233}, {0, 117, 215}, {15, 145, 224}};
    static const Shades kInactive{{168, 168, 168}, {121, 121, 121}, {145, 145, 145}};
    const Shades& shades = active ? kActive : kInactive;
    const int height = g.Height();
    const auto channel = [height](int top, int bottom, int y) {
        return height == 0 ? top : (top * (height - y) + bottom * y) / height;
    };
    // Filled a row at a time, so that the row across the middle becomes the backdrop that the list picks a legible
    // text colour for.
    std::vector<QColor> lines;
    lines.reserve(size_t(std::max(height + 1, 1)));
    for (int y = 0; y <= height; ++y) {
        const QColor& top = shades.top;
        const QColor& bottom = shades.bottom;
        lines.push_back(y == 0 ? shades.topLine
                               : QColor(channel(top.red(), bottom.red(), y), channel(top.green(), bottom.green(), y),
                                        channel(top.blue(), bottom.blue(), y)));
    }
    g.FillLines(lines);
    g.SetDrawingColor(shades.topLine);
}

void fillAlternatingRow(Graphics& g, int row)
{
    fill(g, whole(g), row % 2 == 0 ? imDataBoxListBoxRowColor : imDataBoxListBoxRowOddColor);
}

void drawRowIcon(Graphics& g, const Ref<Picture>& icon, bool isSelected)
{
    const int left = (g.Width() - icon->Width()) / 2;
    const int top = (g.Height() - icon->Height()) / 2;
    // A module's colour may be that of the selection: there the icon keeps its own colours inside an outline in the
    // colour of the selected text. Filled in that colour instead, an icon whose shape is a block, as the calendar of
    // the events, would read as a white patch.
    if (isSelected) {
        const auto outline = makeRef<Picture>(icon->tinted(SystemColors::HighlightedTextColor()));
        for (const int dx : {-1, 0, 1})
            for (const int dy : {-1, 0, 1})
                if (dx != 0 || dy != 0)
                    g.DrawPicture(outline, left + dx, top + dy);
    }
    g.DrawPicture(icon, left, top);
}

void fillTiled(Graphics& g, const Ref<Picture>& tile)
{
    for (int x = 0; x < g.Width(); x += tile->Width())
        for (int y = 0; y < g.Height(); y += tile->Height())
            g.DrawPicture(tile, x, y);
}

void drawLayoutGrid(Graphics& g, const QColor& color)
{
    constexpr int kStep = 10;
    g.SetDrawingColor(color);
    for (int x = kStep; x <= g.Width() - kStep; x += kStep)
        g.DrawLine(x, 0, x, g.Height());
    for (int y = kStep; y <= g.Height() - kStep; y += kStep)
        g.DrawLine(0, y, g.Width(), y);
}

void dim(Graphics& g)
{
    QColor veil = imColorDisabledFront;
    veil.setAlpha(255 - qGray(imColorDisabledMask.rgb()));
    fill(g, whole(g), veil);
}

} // namespace imUI
