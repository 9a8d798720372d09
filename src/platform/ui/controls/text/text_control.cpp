/*
 * Keeps the text and look that the text controls share, while the subclasses put them into their
 * widgets. SetText() goes from the control to the widget through showText(), and noteEdited()
 * brings an edit the other way; m_showing keeps the first from being taken for the second. m_text
 * is always the full text, even where very long lines are shown cut, and in that state edits from
 * the widget are ignored.
 */
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/controls/widget_support.h"

#include <algorithm>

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
    // Read before showText(), as shownText() sets the flag anew.
    const bool wasShortened = m_shortened;
    {
        const ScopedValue showing(m_showing, true);
        showText();
    }
    // The look depends on the shortening, for instance by making the widget read-only, so it is
    // applied again when that begins or ends.
    if (m_shortened != wasShortened)
        showLook(m_look);
    if (m_shortened || wasShortened)
        shorteningShown();
    // The event comes last, when text, look and shortening already agree.
    if (!isClosed())
        onTextChanged();
}

QString DesktopTextControl::shownText(bool breaksLines)
{
    m_shortened = false;
    // A text no longer than one line may be cannot contain a longer line.
    if (m_text.size() <= kLongestShownLine)
        return m_text;
    // Read through a view: a look at a character of the text itself would give the control a copy of its own.
    const QStringView text(m_text);
    const auto lineEnd = [&](qsizetype from) {
        if (!breaksLines)
            return text.size();
        const auto end = std::find_if(text.begin() + from, text.end(), [](QChar c) {
            return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        });
        return qsizetype(end - text.begin());
    };
    QString shown;
    // Each break ends a line and is copied as it is. In "ab\ncd" the lines are 0 to 2 and 3 to 5,
    // and the next start, 6, ends the loop. A \r\n passes as two breaks with an empty line between
    // them.
    for (qsizetype start = 0, end = 0; start <= text.size(); start = ++end) {
        end = lineEnd(start);
        qsizetype length = end - start;
        if (length > kLongestShownLine) {
            m_shortened = true;
            // If the last character kept were the first half of a surrogate pair, the cut falls
            // one earlier, so that no half is shown.
            length = kLongestShownLine - text[start + kLongestShownLine - 1].isHighSurrogate();
        }
        shown += text.sliced(start, length);
        if (length < end - start)
            shown += u'\u2026';
        if (end < text.size())
            shown += text[end];
    }
    return m_shortened ? shown : m_text;
}

void DesktopTextControl::noteEdited(const QString& text)
{
    // A shortened text is never taken over from the widget, as the hidden rest would be lost.
    if (m_showing || m_shortened || text == m_text)
        return;
    // Set directly and not by SetText(), which would show the text anew while the user is editing
    // it.
    m_text = text;
    onTextChanged();
}

void DesktopTextControl::SetReadOnly(bool readOnly)
{
    // The new value is stored before showLook() reads it, and an equal one does not touch the
    // widget.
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
    // Both colours are passed each time, so setting one keeps the other.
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
    // Both colours must be stored before the outcome is tested, so that the widget is coloured
    // once, with the new pair, even if only one of them differs.
    const bool changed = std::exchange(m_look.backgroundColor, background) != background;
    if ((std::exchange(m_look.textColor, text) != text) || changed)
        widgets::setFieldColors(*widget(), m_look.backgroundColor, m_look.textColor);
}
