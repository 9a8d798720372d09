// A piece of plain text. CR and LF both break lines.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>

class DesktopLabel : public DesktopControl {
public:
    DesktopLabel();

    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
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

private:
    QString m_text;
    QColor m_textColor;
    TextAlignments m_alignment = TextAlignments::Default;
};
