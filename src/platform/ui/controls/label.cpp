#include "platform/ui/controls/label.h"

#include "platform/ui/controls/widget_support.h"

#include <QLabel>

namespace {

QLabel* labelOf(const DesktopLabel& control)
{
    return static_cast<QLabel*>(control.widget());
}

} // namespace

DesktopLabel::DesktopLabel() : DesktopControl(new QLabel, {})
{
    labelOf(*this)->setTextFormat(Qt::PlainText);
}

void DesktopLabel::SetText(const QString& text)
{
    m_text = text;
    labelOf(*this)->setText(widgets::withLineFeeds(text));
}

void DesktopLabel::SetTextColor(const QColor& color)
{
    if (std::exchange(m_textColor, color) == color)
        return;
    QPalette palette;
    if (color.isValid()) {
        QColor faded = color;
        faded.setAlphaF(color.alphaF() * 0.6F);
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, faded);
    }
    widget()->setPalette(palette);
}

void DesktopLabel::SetTextAlignment(TextAlignments alignment)
{
    m_alignment = alignment;
    labelOf(*this)->setAlignment(toQtAlignment(alignment) | (Multiline() ? Qt::AlignTop : Qt::AlignVCenter));
}

bool DesktopLabel::Multiline() const
{
    return labelOf(*this)->wordWrap();
}

void DesktopLabel::SetMultiline(bool multiline)
{
    labelOf(*this)->setWordWrap(multiline);
    SetTextAlignment(m_alignment);
}
