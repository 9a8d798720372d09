/*
 * Draws plain text, keeping short texts as ready pictures in the pixmap cache. DesktopLabel holds
 * the text, colour and alignment as its callers gave them, and its setters pass them on to the Qt
 * label in the form that needs. The vertical alignment hangs on the word wrap, so a change of
 * either sets the alignment anew.
 */
#include "platform/ui/controls/label.h"

#include "platform/ui/controls/widget_support.h"

#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

namespace {

// Keeps the picture of a short text, such as a symbol: the toolkit decodes a colour emoji's bitmap afresh at every
// paint, which costs more than all the rest of a window's labels.
class ShortTextLabel : public QLabel {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        constexpr int kShortText = 8;
        // The size counts UTF-16 units, so an emoji of two units fits four times. Wrapped,
        // indented or framed labels go to QLabel, as the drawing below heeds just margin and
        // alignment; QLabel's default indent of -1 passes.
        if (text().isEmpty() || text().size() > kShortText || wordWrap() || indent() > 0 ||
            frameShape() != QFrame::NoFrame) {
            QLabel::paintEvent(event);
            return;
        }
        const qreal density = devicePixelRatioF();
        const auto group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QString key =
            QStringLiteral("label\n%1\n%2\n%3\n%4x%5@%6 %7 %8")
                .arg(text(), font().key(), palette().color(group, foregroundRole()).name(QColor::HexArgb))
                .arg(width())
                .arg(height())
                .arg(density)
                .arg(int(alignment()))
                .arg(margin());
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            // At density 1.5 a label of 20 by 16 gets 30 by 24 pixels; with the ratio set,
            // painting still uses the label's own coordinates.
            picture = QPixmap(size() * density);
            picture.setDevicePixelRatio(density);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setFont(font());
            const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
            style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                                  palette(), isEnabled(), text(), foregroundRole());
            painter.end();
            QPixmapCache::insert(key, picture);
        }
        QPainter(this).drawPixmap(0, 0, picture);
    }
};

QLabel* labelOf(const DesktopLabel& control)
{
    return static_cast<QLabel*>(control.widget());
}

} // namespace

DesktopLabel::DesktopLabel() : DesktopControl(new ShortTextLabel, {})
{
    labelOf(*this)->setTextFormat(Qt::PlainText);
}

void DesktopLabel::SetText(const QString& text)
{
    if (text == m_text)
        return;
    // Stored before the calls below, since labelText() and ownAccessibleName() read it.
    m_text = text;
    labelOf(*this)->setText(widgets::withLineFeeds(text));
    accessibleTextChanged();
    TextChanged();
}

int DesktopLabel::TextHeight() const
{
    const QLabel& label = *labelOf(*this);
    return label.wordWrap() ? label.heightForWidth(Width()) : label.sizeHint().height();
}

void DesktopLabel::SetTextColor(const QColor& color)
{
    if (std::exchange(m_textColor, color) == color)
        return;
    // A fresh palette sets no colours, so an invalid colour brings the theme's back.
    QPalette palette;
    if (color.isValid()) {
        QColor faded = color;
        faded.setAlphaF(color.alphaF() * 0.6F);
        palette.setColor(QPalette::WindowText, color);
        // Must follow the line above, which sets the colour for all groups, Disabled included.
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
