#include "platform/ui/graphics/system_colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace SystemColors {

namespace {

QColor themed(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return QGuiApplication::palette().color(group, role);
}

} // namespace

bool isDark(const QColor& color)
{
    constexpr int kMiddleBrightness = 150;
    return (299 * color.red() + 587 * color.green() + 114 * color.blue()) / 1000 < kMiddleBrightness;
}

QColor TextColor()
{
    return themed(QPalette::WindowText);
}
QColor DisabledTextColor()
{
    return themed(QPalette::WindowText, QPalette::Disabled);
}
QColor HighlightColor()
{
    return themed(QPalette::Highlight);
}
QColor HighlightedTextColor()
{
    return themed(QPalette::HighlightedText);
}
QColor FillColor()
{
    return themed(QPalette::Window);
}
QColor FieldColor()
{
    return themed(QPalette::Base);
}
QColor FrameColor()
{
    return FillColor().darker(135);
}
QColor DarkTingeColor()
{
    return themed(QPalette::Dark);
}
QColor LightTingeColor()
{
    return themed(QPalette::Light);
}

QColor InactiveHighlightColor()
{
    const QColor field = FieldColor();
    const QColor highlight = HighlightColor();
    return {(2 * field.red() + highlight.red()) / 3, (2 * field.green() + highlight.green()) / 3,
            (2 * field.blue() + highlight.blue()) / 3};
}

QColor textOn(const QColor& background)
{
    return isDark(background) ? Qt::white : Qt::black;
}

} // namespace SystemColors
