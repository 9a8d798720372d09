/*
 * Sends each picked colour to the target control and, as text, to the display control, both held
 * weakly so that the panel keeps no closed window alive.
 */
#include "controls/helpers/color_panel.h"

#include "core/util/conversions.h"
#include "platform/ui/ui.h"

imColorPanel::imColorPanel()
{
    ColorChanged.connect([this] { applyColor(); });
}

void imColorPanel::ClearPreview()
{
    m_target.reset();
    m_display.reset();
    m_colorString.clear();
}

void imColorPanel::applyColor()
{
    const auto target = m_target.lock();
    if (const auto window = target.as<DesktopWindow>())
        window->SetBackgroundColor(Color());
    else if (const auto field = target.as<DesktopTextField>())
        field->SetBackgroundColor(Color());
    else if (const auto rectangle = target.as<DesktopRectangle>())
        rectangle->SetFillColor(Color());

    // Kept even if no target or display is left, so GetColorString still gives the last pick.
    m_colorString = im::imColorToString(Color());
    const auto display = m_display.lock();
    if (const auto field = display.as<DesktopTextField>())
        field->SetText(m_colorString);
    else if (const auto label = display.as<DesktopLabel>())
        label->SetText(m_colorString);
}
