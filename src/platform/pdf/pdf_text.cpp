/*
 * Turns text into lines of a given width and draws them. breakLines cleans the text, splits it at
 * its line ends and has breakParagraph wrap each piece; drawLine then places one line at a time.
 * Each line carries a mark telling whether it ends its paragraph, which decides if it may be
 * justified.
 */
#include "platform/pdf/pdf_internal.h"

namespace pdf_internal {

namespace {

QString cleaned(const QString& text, bool keepLineEnds)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            if (keepLineEnds)
                result += c;
            else if (!(c == '\n' && i > 0 && text[i - 1] == '\r'))
                result += ' ';
        } else if (c == '\t') {
            // Tabs and line ends are control characters themselves, so they must be handled before
            // the test that drops those.
            result += ' ';
        } else if (c.category() != QChar::Other_Control) {
            result += c;
        }
    }
    return result;
}

// Breaks one paragraph; the last line ends it.
void breakParagraph(const QFontMetricsF& metrics, const QString& paragraph, double width, bool wrap,
                    std::vector<TextLine>& lines)
{
    if (!wrap || metrics.horizontalAdvance(paragraph) <= width) {
        lines.push_back({paragraph, true});
        return;
    }
    QString line;
    double lineWidth = 0;
    const double blank = metrics.horizontalAdvance(' ');
    const auto flush = [&] {
        lines.push_back({line, false});
        line.clear();
        lineWidth = 0;
    };
    for (const QString& word : paragraph.split(' ')) {
        double wordWidth = metrics.horizontalAdvance(word);
        // With a width of 50, a line of 30, a blank of 3 and a word of 20 come to 53, so the word
        // starts a new line.
        if (!line.isEmpty() && lineWidth + blank + wordWidth > width)
            flush();
        if (wordWidth > width) {
            // A word wider than the line is broken between characters.
            QString piece;
            for (const QChar c : word) {
                // A piece takes at least one character even if that alone is too wide, so the loop
                // always gets on.
                if (!piece.isEmpty() && metrics.horizontalAdvance(piece + c) > width) {
                    line = piece;
                    flush();
                    piece.clear();
                }
                piece += c;
            }
            // The rest of the word stays open as the current line, and the next word may still
            // join it.
            line = piece;
            lineWidth = metrics.horizontalAdvance(piece);
            continue;
        }
        if (!line.isEmpty() || lineWidth > 0) {
            line += ' ';
            lineWidth += blank;
        }
        line += word;
        lineWidth += wordWidth;
    }
    lines.push_back({line, true});
}

} // namespace

// Measures against a tiny image of 72 dots per inch, not the screen, so a unit is a point, as in
// the writer that startDrawings sets to 72.
QFontMetricsF metricsOf(const QFont& font)
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        constexpr int kDotsPerMeter = 2835; // 72 dots per inch
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        return image;
    }();
    return QFontMetricsF(font, &device);
}

QString oneLine(const QString& text)
{
    return cleaned(text, false);
}

std::vector<TextLine> breakLines(const QFontMetricsF& metrics, const QString& text, double width, bool wrap)
{
    std::vector<TextLine> lines;
    const QString clean = cleaned(text, true);
    qsizetype start = 0;
    // Runs one step past the end so that the last paragraph is taken too. An empty text therefore
    // gives one empty line, and "a\n" gives two lines.
    for (qsizetype i = 0; i <= clean.size(); ++i) {
        if (i < clean.size() && clean[i] != '\r' && clean[i] != '\n')
            continue;
        breakParagraph(metrics, clean.mid(start, i - start), width, wrap, lines);
        // Steps over the second half of a CR LF pair, which would otherwise add an empty line.
        if (i + 1 < clean.size() && clean[i] == '\r' && clean[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

void drawLine(QPainter& painter, const QFontMetricsF& metrics, const TextLine& line, double x, double baseline,
              double width, int align)
{
    const double lineWidth = metrics.horizontalAdvance(line.text);
    // The last line of a paragraph, or a line of a single word, is not stretched and starts at the
    // left.
    if (align == 3 && !line.endsParagraph) {
        const QStringList words = line.text.split(' ', Qt::SkipEmptyParts);
        if (words.size() > 1) {
            double wordsWidth = 0;
            for (const QString& word : words)
                wordsWidth += metrics.horizontalAdvance(word);
            // Words of 70 in all on a width of 100 leave 30, so three words get two gaps of 15.
            const double gap = (width - wordsWidth) / double(words.size() - 1);
            double position = x;
            for (const QString& word : words) {
                painter.drawText(QPointF(position, baseline), word);
                position += metrics.horizontalAdvance(word) + gap;
            }
            return;
        }
    }
    // The offset is negative for a line wider than its room: 60 centred on 50 starts 5 to the left
    // of x.
    const double offset = align == 1 ? (width - lineWidth) / 2 : align == 2 ? width - lineWidth : 0;
    painter.drawText(QPointF(x + offset, baseline), line.text);
}

} // namespace pdf_internal
