#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/controls/widget_support.h"

DesktopTextControl::DesktopTextControl(QWidget* widget, bool scrolls)
    : DesktopControl(widget,
                     {.usesPresses = true, .usesWheel = scrolls, .pressesWhenDisabled = true, .takesText = true})
{
    releaseOnClose(TextChanged);
}

void DesktopTextControl::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    {
        const ScopedValue showing(m_showing, true);
        showText();
    }
    if (!isClosed())
        onTextChanged();
}

void DesktopTextControl::noteEdited(const QString& text)
{
    if (m_showing || text == m_text)
        return;
    m_text = text;
    onTextChanged();
}

void DesktopTextControl::SetReadOnly(bool readOnly)
{
    if (std::exchange(m_look.readOnly, readOnly) != readOnly)
        showLook(m_look);
}

void DesktopTextControl::SetHint(const QString& hint)
{
    if (std::exchange(m_look.hint, hint) != hint)
        showLook(m_look);
}

void DesktopTextControl::SetTextAlignment(TextAlignments alignment)
{
    if (std::exchange(m_look.alignment, alignment) != alignment)
        showLook(m_look);
}

void DesktopTextControl::SetHasBorder(bool hasBorder)
{
    if (std::exchange(m_look.hasBorder, hasBorder) != hasBorder)
        showLook(m_look);
}

void DesktopTextControl::SetFormat(const QString& pattern)
{
    if (std::exchange(m_look.format, pattern) != pattern)
        showLook(m_look);
}

void DesktopTextControl::SetTextColor(const QColor& color)
{
    if (std::exchange(m_look.textColor, color) != color)
        widgets::setFieldColors(*widget(), m_look.backgroundColor, m_look.textColor);
}

void DesktopTextControl::SetBackgroundColor(const QColor& color)
{
    if (std::exchange(m_look.backgroundColor, color) != color)
        widgets::setFieldColors(*widget(), m_look.backgroundColor, m_look.textColor);
}

void DesktopTextControl::SetColors(const QColor& background, const QColor& text)
{
    const bool changed = std::exchange(m_look.backgroundColor, background) != background;
    if ((std::exchange(m_look.textColor, text) != text) || changed)
        widgets::setFieldColors(*widget(), m_look.backgroundColor, m_look.textColor);
}
