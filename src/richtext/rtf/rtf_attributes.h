// The records that carry formatting from the RTF reader to the code that builds a document: the character attributes
// of the text being read, the paragraph attributes, the page of the document and a font of the font table.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

struct RTFFont {
    // -1: the font names no character set.
    qint64 characterSet = -1;
    QString font;

    bool hasCharSet() const { return characterSet >= 0; }
    void reset() { *this = RTFFont(); }
    bool operator==(const RTFFont&) const = default;
};

// A run's shadow, as the reader takes it and the writer gives it. Points; the opacity from 0 to 255.
struct RTFShadow {
    bool shadow = false;
    double shadowBlur = 0;
    QColor shadowColor = QColor(0, 0, 0);
    double shadowOffset = 0;
    qint64 shadowOpacity = 0;

    bool operator==(const RTFShadow&) const = default;
};

struct RTFStyleAttributes : RTFShadow {
    QColor backgroundColor = QColor(0, 0, 0);
    bool bold = false;
    // Hidden text is not shown.
    bool hidden = false;
    qint64 characterSpacing = 0;
    qint64 characterStyle = 0;
    RTFFont font;
    // Points.
    qint64 fontSize = 0;
    QString hyperlink;
    bool italic = false;
    // 1 superscript, -1 subscript.
    qint64 scriptLevel = 0;
    bool strikeThrough = false;
    QColor textColor = QColor(0, 0, 0);
    bool underline = false;
    // The fallback characters that follow a Unicode escape.
    qint64 unicodeSkipCount = 1;
    bool useBackgroundColor = false;
    bool useForegroundColor = false;

    bool operator==(const RTFStyleAttributes&) const = default;
    // Plain text; the script level and the fallback count stay.
    void reset();
    // Everything of `source` but the script level.
    void setStyle(const RTFStyleAttributes& source);
};

struct RTFParagraphAttributes {
    // The codes of `alignment`.
    enum RTFAlignment : qint64 { Left = 0, Center = 1, Right = 2, Full = 3, NotSet = 4 };
    enum Tab_Leader_Type : qint64 { None = 0, Dot = 1, Underline = 2, Hyphen = 3, MiddleDot = 4 };

    // Twips.
    double afterspace = 0;
    qint64 alignment = Left;
    QColor backgroundColor = Qt::white;
    double beforeSpace = 0;
    // Inches; negative for a hanging indent.
    double firstIndent = 0;
    qint64 Leader = None;
    double leftMargin = 0;
    // Twips, never negative.
    double lineSpacing = 0;
    bool pageBreak = false;
    double rightMargin = 0;
    // "leader;position in twips", one for each stop.
    QStringList tabStops;

    // The leader of the stop being defined stays.
    void reset();
};

// Twips.
struct RTFDocumentAttributes {
    qint64 bottomMargin = 1440;
    qint64 leftMargin = 1440;
    qint64 pageHeight = 15840;
    qint64 pageWidth = 12240;
    qint64 rightMargin = 1440;
    qint64 topMargin = 1440;
};

namespace RTFUtilities {
inline double TWIPSToInches(qint64 twips)
{
    return double(twips) / 1440.0;
}

// Bounds of what a document can show, so that a wild number in the RTF cannot make its layout fail.
constexpr double kMaxInches = 200;
constexpr qint64 kMaxFontSize = 1000;
inline double boundedInches(double inches)
{
    return inches < -kMaxInches ? -kMaxInches : inches > kMaxInches ? kMaxInches : inches;
}
} // namespace RTFUtilities
