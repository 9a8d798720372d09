/*
 * Paints a button from pictures picked by name for its present state, and raises Pressed when the
 * mouse is released within its bounds. The edge lines are painted last, over the picture.
 */
#include "controls/chrome/picture_button.h"

#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"

imButton::imButton()
{
    releaseOnClose(Pressed);
}

void imButton::setPictures(const QString& family, const QString& suffix)
{
    m_family = family;
    m_suffix = suffix;
    Refresh();
}

void imButton::onPaint(Graphics& g)
{
    // Disabled wins over pressed. Family imBoxBarHelp with suffix 32, held down, asks for
    // imBoxBarHelpDown32, or for imBoxBarHelpUp32 if there is no such picture.
    const QString name = m_family + (!isUsable() ? "Disabled" : m_isDown ? "Down" : "Up") + m_suffix;
    if (!m_family.isEmpty())
        g.DrawPicture(pictures::named(pictures::exists(name) ? name : m_family + "Up" + m_suffix), 0, 0);
    paintButtonBorders(g, imHasBorderTop, imHasBorderBottom);
}

bool imButton::onMouseDown(int, int)
{
    m_isDown = !IsContextualClick();
    Refresh();
    return m_isDown;
}

void imButton::onMouseUp(int x, int y)
{
    // Cleared before Pressed runs, also when the release lies outside and raises nothing.
    m_isDown = false;
    Refresh();
    if (QRect(0, 0, Width(), Height()).contains(x, y))
        Pressed();
}

void paintButtonBorders(Graphics& g, bool top, bool bottom)
{
    if (bottom) {
        g.SetDrawingColor(imUI::imBoxButtonsBorderBottomColor);
        g.DrawLine(0, g.Height() - 1, g.Width(), g.Height() - 1);
    }
    if (top) {
        g.SetDrawingColor(imUI::imBoxButtonsBorderTopColor);
        g.DrawLine(0, 0, g.Width(), 0);
    }
}
