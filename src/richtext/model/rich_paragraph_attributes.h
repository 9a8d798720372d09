// The attributes of one paragraph, a plain value that is copied whole wherever it goes (undo keeps copies of it).
#pragma once

#include <QColor>
#include <QtGlobal>

// How the lines of a paragraph lie between its margins. Stored documents keep the number.
enum class Alignment_Type : qint64 { None = 0, Left = 1, Center = 2, Right = 3 };

namespace RichUtilities {

// Lengths are inches; layout turns them into points (x 72).
struct ParagraphAttributes {
    Alignment_Type alignment = Alignment_Type::None;
    double lineSpacing = 0;
    qint64 paragraphStyle = 0;
    double afterSpace = 0;
    double beforeSpace = 0;
    double firstIndent = 0;
    double leftMargin = 0;
    double rightMargin = 0;
    // Opaque white means that the paragraph has no colour of its own.
    QColor backgroundColor = QColor(0, 0, 0, 0);
    bool pageBreak = false;

    bool operator==(const ParagraphAttributes&) const = default;
};

// Colours are compared whole, alpha included.
inline bool isNoBackground(const QColor& color)
{
    return color == QColor(255, 255, 255);
}

} // namespace RichUtilities
