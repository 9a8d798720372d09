#include "controls/chrome/canvas_shadow.h"

#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "platform/base/formats/colors.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"

#include <utility>

Ref<Picture> imCanvasShadow::shadow() const
{
    constexpr const char* kNames[] = {"BoxShadowBC", "BoxShadowTC", "BoxShadowMR", "BoxShadowML"};
    return pictures::named(kNames[int(Placement)]);
}

void imCanvasShadow::onOpening()
{
    if (isUpright())
        SetWidth(shadow()->Width());
    else
        SetHeight(shadow()->Height());
    releaseOnClose(imRulerMouseDown);
    DesktopCanvas::onOpening();
}

void imCanvasShadow::onPaint(Graphics& g)
{
    // A shadow is the same all along its length, so stretching it is as good as repeating it.
    if (imUI::isLayouting() && imUI::imLayoutShowRuler)
        paintRuler(g);
    else
        g.DrawPicture(shadow(), 0, 0, Width(), Height());
}

void imCanvasShadow::paintRuler(Graphics& g) const
{
    constexpr int kStep = 10;
    constexpr int kRoomForNumber = 50;
    g.SetDrawingColor(colors::rgb(255, 255, 255, 80));
    g.FillRectangle(0, 0, Width(), Height());
    g.SetFontSize(8);

    const int start = numberAt(0);
    const int scrolled = scrolledAlong();
    const int length = isUpright() ? Height() : Width();
    const double thickness = isUpright() ? Width() : Height();
    for (int number = (start / kStep + 1) * kStep; number <= length - kStep + scrolled; number += kStep) {
        const bool isFifty = number % 50 == 0;
        const bool isHundred = number % 100 == 0;
        g.SetDrawingColor(isFifty ? QColor(0x0080FF) : QColor(0xFF0000));
        paintTick(g, number - start, isHundred ? thickness : isFifty ? thickness / 2 : thickness / 3 - 1);
        // Scrolled, a number may come to the start, where the ruler across covers it.
        const bool hasRoom =
            number - start >= thickness && (isUpright() || number - scrolled < length - kRoomForNumber);
        if (isHundred && hasRoom)
            paintNumber(g, number - start, number);
    }
}

void imCanvasShadow::setScrolled(QPoint scrolled)
{
    if (std::exchange(m_scrolled, scrolled) != scrolled)
        Refresh();
}

int imCanvasShadow::numberAt(int position) const
{
    return position + (isUpright() ? rulerOffset : 0) + scrolledAlong();
}

// Ticks rise from the edge that touches the detail area.
void imCanvasShadow::paintTick(Graphics& g, int position, double length) const
{
    switch (Placement) {
    case Side::above: return g.DrawLine(position, Height() - length, position, Height());
    case Side::below: return g.DrawLine(position, 0, position, length);
    case Side::left: return g.DrawLine(Width() - length, position, Width(), position);
    case Side::right: return g.DrawLine(0, position, length, position);
    }
}

void imCanvasShadow::paintNumber(Graphics& g, int position, int number) const
{
    const QString digits = QString::number(number);
    if (isUpright())
        g.DrawTextUpwards(digits, Placement == Side::left ? 9 : Width() - 1, position - 1);
    else
        g.DrawText(digits, position + 2, Placement == Side::above ? 8 : Height() - 1);
}

bool imCanvasShadow::onMouseDown(int x, int y)
{
    return imUI::imLayoutShowRuler && !IsContextualClick() ? imRulerMouseDown(x, y) : DesktopCanvas::onMouseDown(x, y);
}
