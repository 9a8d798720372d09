/*
 * Reads the theme's colours from the application palette and derives from them the shades that it
 * has no role for. The derived colours are built on the plain ones, so they follow the palette
 * too. Two measures of brightness serve the choices: a quick weighted mean for black or white
 * text, and luminance for marks over a fill.
 */
#include "platform/ui/graphics/system_colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace SystemColors {

namespace {

QColor themed(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    // Read anew at each call, so a changed palette counts from the next call on.
    return QGuiApplication::palette().color(group, role);
}

} // namespace

bool isDark(const QColor& color)
{
    constexpr int kMiddleBrightness = 150;
    // The weights add up to 1000, so the result lies between 0 and 255. Pure green gives 149 after
    // the integer division and is just dark; yellow gives 225 and is light.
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
    // A factor of 135 divides the colour's brightness by 1.35.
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
    // Two parts field to one part highlight: a channel of 255 in the field and 60 in the highlight
    // gives 190.
    return {(2 * field.red() + highlight.red()) / 3, (2 * field.green() + highlight.green()) / 3,
            (2 * field.blue() + highlight.blue()) / 3};
}

QColor textOn(const QColor& background)
{
    return isDark(background) ? Qt::white : Qt::black;
}

double contrast(const QColor& one, const QColor& other)
{
    const auto luminance = [](const QColor& color) {
        // Undoes the sRGB transfer curve, since the weights below hold only for linear light.
        const auto linear = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const auto [dark, light] = std::minmax(luminance(one), luminance(other));
    constexpr double kFlare = 0.05;
    return (light + kFlare) / (dark + kFlare);
}

QColor markOn(const QColor& fill)
{
    constexpr double kMarkContrast = 3;
    constexpr int kStep = 25;
    constexpr int kFurthest = 400;
    // The highlight itself where it stands out, else the nearest shade of it that does, darker before lighter.
    const QColor highlight = HighlightColor();
    // Factor 100 leaves the highlight as it is; the steps then go from 125 to 400, the smallest
    // change first.
    for (int factor = 100; factor <= kFurthest; factor += kStep)
        for (const QColor& shade : {highlight.darker(factor), highlight.lighter(factor)})
            if (contrast(shade, fill) >= kMarkContrast)
                return QColor(shade.rgb());
    // Reached when no shade passes: a black highlight, for one, stays black at every factor.
    return textOn(fill);
}

} // namespace SystemColors
