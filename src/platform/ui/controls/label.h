// A piece of plain text. CR and LF both break lines.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>

class DesktopLabel : public DesktopControl {
public:
    DesktopLabel();

    const QString& Text() const { return m_text; }
    // Raises TextChanged when the text is another.
    void SetText(const QString& text);
    Event<void()> TextChanged;
    // The height that shows the whole text at the label's width: that of its wrapped lines where it is multiline.
    int TextHeight() const;
    // An invalid colour, the default, is the theme's.
    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor& color);
    TextAlignments TextAlignment() const { return m_alignment; }
    void SetTextAlignment(TextAlignments alignment);
    // Wraps at the right edge and starts at the top; a single line is centred vertically.
    bool Multiline() const;
    void SetMultiline(bool multiline);

protected:
    void setInitialText(const QString& text) override { SetText(text); }
    QString labelText() const override { return m_text; }
    QString ownAccessibleName() const override { return m_text.simplified(); }

private:
    QString m_text;
    QColor m_textColor;
    TextAlignments m_alignment = TextAlignments::Default;
};
