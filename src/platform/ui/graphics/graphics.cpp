#include "platform/ui/graphics/graphics.h"

#include "platform/base/text.h"
#include "platform/pdf/pdf_fonts.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/picture.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

// Measuring and drawing both go through here, so they agree on line breaks and tabs.
QStringList paragraphsOf(const QString& text)
{
    // Most texts, as those of a list's cells, are one line without tabs, and are taken as they are.
    if (std::ranges::none_of(text, [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; }))
        return {text};
    return text::replaceLineEndings(text, "\n").replace(u'\t', u"    "_qs).split(u'\n');
}

QStringList wrapped(const QString& paragraph, const QFont& font, double width)
{
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QStringList lines;
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The lines measured and drawn last on this thread, by face. A list measures the text of every cell it paints, to know
// whether to cut it short, and paints the same cells again and again (a selection, a scroll by a row, the next search
// for the same letters): shaping each text anew, for its width, its cut and its glyphs, was most of what a cell cost.
class KeptLines {
public:
    struct Line {
        double width = 0;
        // The texts shown where the line is cut short, by the width that it is cut to.
        std::vector<std::pair<double, QString>> cuts;
        // The glyphs as the painter places them from the start of the base line, made once the line is drawn a second
        // time at a device's resolution and density (most lines are drawn once, and laying one out costs more than
        // drawing its text); where glyphs would not look the same, the painter draws the text itself.
        std::pair<int, double> resolution;
        int draws = 0;
        bool drawnAsGlyphs = false;
        QList<QGlyphRun> glyphs;
        // Where the glyphs' ink lies from the start of the base line.
        QRectF ink;
    };

    // The reference holds until the next call.
    Line& of(quint64 face, const QString& line, const QFontMetricsF& metrics)
    {
        auto& lines = m_faces[face];
        if (const auto known = lines.find(line); known != lines.end())
            return *known;
        if (++m_count > kKept) {
            m_faces.clear();
            m_count = 1;
            return *m_faces[face].insert(line, {metrics.horizontalAdvance(line)});
        }
        return *lines.insert(line, {metrics.horizontalAdvance(line)});
    }

private:
    // A few screens of cells, in about a megabyte with their glyphs.
    static constexpr int kKept = 4096;
    QHash<quint64, QHash<QString, Line>> m_faces;
    int m_count = 0;
};

thread_local KeptLines keptLines;

// The glyphs of one line as the painter would place them drawing the text from (0, 0) on its base line, in the
// direction of its first letter; none where a glyph run would look otherwise: an underline is drawn a pixel lower and
// longer, and a line or paragraph separator breaks the line.
std::optional<QList<QGlyphRun>> glyphsOf(const QString& line, const QFont& font, const QPaintDevice* device)
{
    if (font.underline())
        return std::nullopt;
    QTextLayout layout(line, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid())
        first.setNumColumns(int(line.size()));
    const bool whole = !first.isValid() || first.textLength() == line.size();
    layout.endLayout();
    if (!whole)
        return std::nullopt;
    QList<QGlyphRun> runs = layout.glyphRuns();
    const double ascent = first.isValid() ? first.ascent() : 0;
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position.ry() -= ascent;
        run.setPositions(positions);
    }
    return runs;
}

// The glyph runs' own rectangles are those of the line that they were laid out in, not of their ink.
QRectF inkOf(const QList<QGlyphRun>& runs)
{
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype glyph = 0; glyph < glyphs.size() && glyph < positions.size(); ++glyph)
            ink |= font.boundingRect(glyphs[glyph]).translated(positions[glyph]);
    }
    return ink;
}

QPainterPath roundRectangle(const QRectF& rectangle, double arcWidth, double arcHeight)
{
    QPainterPath path;
    if (rectangle.width() > 0 && rectangle.height() > 0)
        path.addRoundedRect(rectangle, arcWidth / 2, arcHeight / 2);
    return path;
}

QPainterPath oval(const QRectF& rectangle)
{
    QPainterPath path;
    if (rectangle.width() > 0 && rectangle.height() > 0)
        path.addEllipse(rectangle);
    return path;
}

} // namespace

Graphics::Graphics(QPainter& painter, QSizeF size) : Graphics(painter, QRectF(QPointF(), size)) {}

Graphics::Graphics(QPainter& painter, const QRectF& area) : m_painter(&painter), m_area(area) {}

Graphics::Graphics(QImage& image) : m_image(&image), m_area(QPointF(), image.deviceIndependentSize()) {}

Graphics::~Graphics() = default;

void Graphics::withPainter(const std::function<void(QPainter&)>& draw)
{
    if (m_image) {
        QPainter painter(m_image);
        prepare(painter);
        draw(painter);
        return;
    }
    m_painter->save();
    const auto restore = qScopeGuard([this] { m_painter->restore(); });
    m_painter->setClipRect(m_area, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter->translate(m_area.topLeft());
    prepare(*m_painter);
    draw(*m_painter);
}

void Graphics::prepare(QPainter& painter) const
{
    for (const auto& clip : m_state.clips) {
        QPainterPath path;
        path.addPolygon(clip);
        painter.setClipPath(path, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    painter.setTransform(m_state.transform, true);
    painter.setOpacity(1 - std::clamp(m_state.transparency, 0.0, 100.0) / 100);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform, m_state.antiAliased);
    painter.setPen(QPen(m_state.color, m_state.penSize, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
}

void Graphics::SaveState()
{
    m_savedStates.push_back(m_state);
}

void Graphics::RestoreState()
{
    if (m_savedStates.empty())
        return;
    m_state = m_savedStates.back();
    m_savedStates.pop_back();
}

void Graphics::Translate(double dx, double dy)
{
    m_state.transform.translate(dx, dy);
}

void Graphics::Rotate(double radians)
{
    m_state.transform.rotateRadians(radians);
}

void Graphics::ClipToRectangle(double x, double y, double width, double height)
{
    m_state.clips.push_back(m_state.transform.map(QPolygonF(QRectF(x, y, width, height))));
}

QRectF Graphics::insidePen(double x, double y, double width, double height) const
{
    const double half = m_state.penSize / 2;
    return QRectF(x, y, width, height).adjusted(half, half, -half, -half);
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2)
{
    const double pen = m_state.penSize;
    if (x1 == x2 || y1 == y2) {
        FillRectangle(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + pen, std::abs(y2 - y1) + pen);
        return;
    }
    withPainter([&](QPainter& painter) { painter.drawLine(QLineF(x1, y1, x2, y2).translated(pen / 2, pen / 2)); });
}

void Graphics::DrawRectangle(double x, double y, double width, double height)
{
    const double pen = m_state.penSize;
    if (width <= 2 * pen || height <= 2 * pen) {
        FillRectangle(x, y, width, height);
        return;
    }
    QPainterPath frame;
    frame.addRect(x, y, width, height);
    frame.addRect(x + pen, y + pen, width - 2 * pen, height - 2 * pen);
    FillPath(frame);
}

void Graphics::FillRectangle(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    const QRectF rectangle(x, y, width, height);
    // Where the part of the rectangle inside the area covers whole pixels of the device, filling that part is all that
    // the clip leaves of filling the rectangle, smoothed or not: a list fills each of its cells so, and making the
    // painter ready for each fill and putting it back was a tenth of what painting the list cost.
    const QRectF part = rectangle.translated(m_area.topLeft()) & m_area;
    const QTransform device = m_painter ? m_painter->deviceTransform() : QTransform();
    const QRectF pixels = device.mapRect(part);
    const auto whole = [](double value) { return value == std::floor(value); };
    if (m_painter && m_state.clips.empty() && m_state.transform.isIdentity() && device.type() <= QTransform::TxScale &&
        whole(pixels.left()) && whole(pixels.top()) && whole(pixels.right()) && whole(pixels.bottom())) {
        if (!part.isEmpty()) {
            const double opacity = m_painter->opacity();
            m_painter->setOpacity(1 - std::clamp(m_state.transparency, 0.0, 100.0) / 100);
            m_painter->fillRect(part, m_state.color);
            m_painter->setOpacity(opacity);
        }
    } else {
        withPainter([&](QPainter& painter) { painter.fillRect(rectangle, m_state.color); });
    }
    if (m_state.color.alpha() == 255 && m_state.transparency == 0 && rectangle.contains(Width() / 2.0, Height() / 2.0))
        m_backdrop = m_state.color;
}

void Graphics::FillLines(std::span<const QColor> colors)
{
    const double width = Width();
    if (width <= 0 || colors.empty())
        return;
    withPainter([&](QPainter& painter) {
        // Smoothed, a line ending in the middle of a pixel, as every other line does at a scale of 1.5, covers half of
        // that pixel and the next line the other half of what is left, so that a quarter of what lay behind shows
        // through as a pale stripe; unsmoothed, each pixel takes the colour of the one line that holds its middle.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (size_t y = 0; y < colors.size(); ++y)
            painter.fillRect(QRectF(0, double(y), width, 1), colors[y]);
    });
    if (m_state.transparency != 0)
        return;
    for (size_t y = 0; y < colors.size(); ++y)
        if (colors[y].alpha() == 255 && QRectF(0, double(y), width, 1).contains(width / 2, Height() / 2.0))
            m_backdrop = colors[y];
}

void Graphics::DrawRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight)
{
    const double pen = m_state.penSize;
    DrawPath(roundRectangle(insidePen(x, y, width, height), arcWidth - pen, arcHeight - pen));
}

void Graphics::FillRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight)
{
    FillPath(roundRectangle(QRectF(x, y, width, height), arcWidth, arcHeight));
}

void Graphics::DrawOval(double x, double y, double width, double height)
{
    DrawPath(oval(insidePen(x, y, width, height)));
}

void Graphics::FillOval(double x, double y, double width, double height)
{
    FillPath(oval(QRectF(x, y, width, height)));
}

void Graphics::DrawPath(const QPainterPath& path)
{
    if (m_state.penSize > 0)
        withPainter([&](QPainter& painter) { painter.drawPath(path); });
}

void Graphics::FillPath(const QPainterPath& path)
{
    withPainter([&](QPainter& painter) { painter.fillPath(path, m_state.color); });
}

void Graphics::ClearRectangle(double x, double y, double width, double height)
{
    // On a window this would also wipe out the controls that show through a transparent canvas.
    if (!m_image)
        return;
    withPainter([&](QPainter& painter) {
        painter.setOpacity(1);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(x, y, width, height), Qt::black);
    });
}

void Graphics::DrawPicture(const Ref<Picture>& picture, double x, double y)
{
    if (picture)
        DrawPicture(picture, x, y, picture->Width(), picture->Height());
}

void Graphics::DrawPicture(const Ref<Picture>& picture, double x, double y, double width, double height)
{
    if (picture)
        DrawPicture(picture, x, y, width, height, 0, 0, picture->Width(), picture->Height());
}

void Graphics::DrawPicture(const Ref<Picture>& picture, double x, double y, double width, double height, double sourceX,
                           double sourceY, double sourceWidth, double sourceHeight)
{
    if (!picture || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    QImage image = picture->image();
    const double ratio = image.devicePixelRatio();
    QRectF source(sourceX * ratio, sourceY * ratio, sourceWidth * ratio, sourceHeight * ratio);
    const QRectF target(x, y, width, height);

    withPainter([&](QPainter& painter) {
        // The painter samples only four pixels, which makes a much reduced photo grainy.
        const QSize pixels = painter.deviceTransform().mapRect(target).size().toSize().expandedTo({1, 1});
        if (m_state.antiAliased && source.width() > 2 * pixels.width() && source.height() > 2 * pixels.height()) {
            image = image.copy(source.toRect()).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            source = image.rect();
        }
        painter.drawImage(target, image, source);
    });
}

struct Graphics::Face {
    bool isOf(const State& s) const
    {
        return name == s.fontName && size == s.fontSize && bold == s.bold && italic == s.italic &&
               underline == s.underline && characterSpacing == s.characterSpacing;
    }

    // What it is made of: the state's part, the device and the application's font, from which a face takes its
    // family and its size where the state names none.
    QString name;
    double size = 0;
    bool bold = false, italic = false, underline = false;
    int characterSpacing = 0;
    bool printed = false;
    QFont applicationFont;

    quint64 serial = 0;
    QFont font;
    QFontMetricsF metrics;
    double height = 0;
    double ascent = 0;
};

const Graphics::Face& Graphics::face() const
{
    const State& s = m_state;
    if (m_face && m_face->isOf(s))
        return *m_face;
    // Printed, as to a PDF file, what the font lacks comes from fonts of outlines.
    const bool printed = m_painter && m_painter->device() && m_painter->device()->devType() == QInternal::Printer;
    const QFont application = QGuiApplication::font();
    // The faces asked for last on this thread, the latest first.
    constexpr size_t kKeptFaces = 8;
    thread_local std::vector<std::shared_ptr<const Face>> kept;
    const auto known = std::ranges::find_if(kept, [&](const auto& face) {
        return face->isOf(s) && face->printed == printed && face->applicationFont == application;
    });
    if (known != kept.end()) {
        std::rotate(kept.begin(), known, known + 1);
        m_face = kept.front();
        return *m_face;
    }
    QFont font = Fonts::make(s.fontName, s.fontSize, s.bold, s.italic, s.underline);
    if (printed)
        pdf_fonts::addOutlineFallbacks(font);
    if (s.characterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, font.pixelSize() * s.characterSpacing / 100.0);
    static std::atomic<quint64> faces;
    const QFontMetricsF metrics(font);
    const auto made = std::make_shared<const Face>(Face{s.fontName, s.fontSize, s.bold, s.italic, s.underline,
                                                        s.characterSpacing, printed, application, ++faces, font,
                                                        metrics, std::ceil(metrics.height()), metrics.ascent()});
    kept.insert(kept.begin(), made);
    if (kept.size() > kKeptFaces)
        kept.pop_back();
    m_face = made;
    return *m_face;
}

const QFont& Graphics::font() const
{
    return face().font;
}

const QFontMetricsF& Graphics::metrics() const
{
    return face().metrics;
}

double Graphics::advanceOf(const QString& line) const
{
    const Face& kind = face();
    return keptLines.of(kind.serial, line, kind.metrics).width;
}

QStringList Graphics::layOut(const QString& text, double wrapWidth, bool condense) const
{
    const auto paragraphs = paragraphsOf(text);
    if (wrapWidth <= 0)
        return paragraphs;

    QStringList lines;
    for (const auto& paragraph : paragraphs) {
        if (advanceOf(paragraph) <= wrapWidth)
            lines << paragraph;
        else if (condense)
            lines << cutShort(paragraph, wrapWidth);
        else
            lines << wrapped(paragraph, font(), wrapWidth);
    }
    return lines;
}

QString Graphics::cutShort(const QString& paragraph, double width) const
{
    const Face& kind = face();
    auto& cuts = keptLines.of(kind.serial, paragraph, kind.metrics).cuts;
    if (const auto known = std::ranges::find(cuts, width, &std::pair<double, QString>::first); known != cuts.end())
        return known->second;
    return cuts.emplace_back(width, kind.metrics.elidedText(paragraph, Qt::ElideRight, width)).second;
}

bool Graphics::drawnWithoutClip(const QString& line, double x, double y)
{
    if (!m_painter || !m_state.clips.empty() || !m_state.transform.isIdentity())
        return false;
    QPainter& painter = *m_painter;
    if (painter.paintEngine()->type() != QPaintEngine::Raster || painter.deviceTransform().type() > QTransform::TxScale)
        return false;
    const Face& kind = face();
    const std::pair resolution(painter.device()->logicalDpiY(), painter.device()->devicePixelRatio());
    auto& kept = keptLines.of(kind.serial, line, kind.metrics);
    if (kept.resolution != resolution || !kept.drawnAsGlyphs || kept.draws < 2)
        return false;
    // The glyphs are smoothed into the pixels around their ink, which stay inside the area by this margin too.
    constexpr double kSmoothing = 2;
    const QPointF start(std::trunc(x * 64) / 64, y);
    if (!QRectF(QPointF(), m_area.size())
             .adjusted(kSmoothing, kSmoothing, -kSmoothing, -kSmoothing)
             .contains(kept.ink.translated(start)))
        return false;
    ++kept.draws;
    const QPen pen = painter.pen();
    const double opacity = painter.opacity();
    constexpr QPainter::RenderHints kSmoothed = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
    const QPainter::RenderHints hints = painter.renderHints() & kSmoothed;
    painter.setOpacity(1 - std::clamp(m_state.transparency, 0.0, 100.0) / 100);
    painter.setRenderHints(kSmoothed, m_state.antiAliased);
    painter.setPen(QPen(m_state.color, m_state.penSize, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    for (const QGlyphRun& run : kept.glyphs)
        painter.drawGlyphRun(start + m_area.topLeft(), run);
    painter.setPen(pen);
    painter.setRenderHints(kSmoothed, false);
    painter.setRenderHints(hints);
    painter.setOpacity(opacity);
    return true;
}

void Graphics::DrawText(const QString& text, double x, double y, double wrapWidth, bool condense)
{
    const auto lines = layOut(text, wrapWidth, condense);
    // A line whose glyphs lie well inside the area, as most texts of a list's cells, needs no clip, whose setting and
    // undoing for each cell cost as much as drawing the glyphs of a short text.
    if (lines.size() == 1 && drawnWithoutClip(lines.front(), x, y))
        return;
    const double lineHeight = TextHeight();
    withPainter([&](QPainter& painter) {
        // Kept glyphs are placed as the painter places those of a text on a raster device, from the same start in
        // its fixed point; a device that keeps the characters, as a PDF file, or a turned line gets the text itself.
        if (painter.paintEngine()->type() == QPaintEngine::Raster &&
            painter.deviceTransform().type() <= QTransform::TxScale) {
            const Face& kind = face();
            const std::pair resolution(painter.device()->logicalDpiY(), painter.device()->devicePixelRatio());
            QPointF start(std::trunc(x * 64) / 64, y);
            for (const auto& line : lines) {
                auto& kept = keptLines.of(kind.serial, line, kind.metrics);
                if (kept.resolution != resolution)
                    kept = {kept.width, std::move(kept.cuts), resolution};
                if (++kept.draws == 2) {
                    auto glyphs = glyphsOf(line, kind.font, painter.device());
                    kept.drawnAsGlyphs = glyphs.has_value();
                    kept.glyphs = glyphs.value_or(QList<QGlyphRun>());
                    kept.ink = inkOf(kept.glyphs);
                }
                if (kept.drawnAsGlyphs) {
                    for (const QGlyphRun& run : kept.glyphs)
                        painter.drawGlyphRun(start, run);
                } else {
                    painter.setFont(kind.font);
                    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
                    painter.drawText(start, line);
                }
                start.ry() += lineHeight;
            }
            return;
        }
        painter.setFont(font());
        // Each line reads in the direction of its own first letter, as a text field shows it: in a program laid out
        // right to left, a phone number "044 355" would otherwise read "355 044", and "Meier." ".Meier".
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        for (const auto& line : lines) {
            painter.drawText(QPointF(x, y), line);
            y += lineHeight;
        }
    });
}

void Graphics::DrawTextUpwards(const QString& text, double x, double y)
{
    SaveState();
    Translate(x, y);
    Rotate(-std::numbers::pi / 2);
    DrawText(text, 0, 0);
    RestoreState();
}

double Graphics::TextWidth(const QString& text) const
{
    if (!text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'\t'))
        return advanceOf(text);
    double widest = 0;
    for (const auto& line : paragraphsOf(text))
        widest = std::max(widest, advanceOf(line));
    return widest;
}

double Graphics::TextHeight() const
{
    return face().height;
}

double Graphics::TextHeight(const QString& text, double wrapWidth) const
{
    return double(layOut(text, wrapWidth, false).size()) * TextHeight();
}

double Graphics::FontAscent() const
{
    return face().ascent;
}
