// A drawing context: a control being painted, a picture or a printed page. Coordinates are logical
// pixels, the drawing state lasts from call to call, and colours are ordinary QColors.
#pragma once

#include "platform/base/ref.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class Picture;
class QImage;
class QPainter;

class Graphics {
public:
    // Draws through an active painter, whose state is the same after each call as before it.
    Graphics(QPainter& painter, QSizeF size);
    // The same for a part of the painter's surface: `area` becomes the origin, the size and the clip.
    Graphics(QPainter& painter, const QRectF& area);
    // Draws on an image, which stays readable between calls.
    explicit Graphics(QImage& image);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    int Width() const { return int(m_area.width()); }
    int Height() const { return int(m_area.height()); }
    // Always 1: the scaling for dense screens happens beneath this class.
    double ScaleX() const { return 1; }

    QColor DrawingColor() const { return m_state.color; }
    void SetDrawingColor(const QColor& color) { m_state.color = color; }
    double PenSize() const { return m_state.penSize; }
    void SetPenSize(double size) { m_state.penSize = size; }
    // 0 is opaque, 100 invisible.
    double Transparency() const { return m_state.transparency; }
    void SetTransparency(double percent) { m_state.transparency = percent; }
    // Smooths curves, slanted lines and scaled pictures.
    void SetAntiAliased(bool on) { m_state.antiAliased = on; }

    // Names and sizes as in fonts.h.
    QString FontName() const { return m_state.fontName; }
    void SetFontName(const QString& name) { m_state.fontName = name; }
    double FontSize() const { return m_state.fontSize; }
    void SetFontSize(double size) { m_state.fontSize = size; }
    bool Bold() const { return m_state.bold; }
    void SetBold(bool on) { m_state.bold = on; }
    bool Italic() const { return m_state.italic; }
    void SetItalic(bool on) { m_state.italic = on; }
    bool Underline() const { return m_state.underline; }
    void SetUnderline(bool on) { m_state.underline = on; }
    // Extra space after each character, in percent of the font size.
    int CharacterSpacing() const { return m_state.characterSpacing; }
    void SetCharacterSpacing(int percent) { m_state.characterSpacing = percent; }

    // Keep and bring back all of the above, and the transformation and clip below.
    void SaveState();
    void RestoreState();
    void Translate(double dx, double dy);
    void Rotate(double radians);
    void ClipToRectangle(double x, double y, double width, double height);

    // Both end points are drawn.
    void DrawLine(double x1, double y1, double x2, double y2);
    // Outlines lie inside the rectangle given. Corner sizes are diameters.
    void DrawRectangle(double x, double y, double width, double height);
    void FillRectangle(double x, double y, double width, double height);
    // Lines one pixel high across the whole width from the top, the first in the first colour, as FillRectangle
    // would fill them one by one, with the painter made ready once for all of them: a list's selected rows are
    // shaded so in each cell, and making the painter ready for each line was about half of what painting a list cost.
    // At a scale that is not whole, each pixel takes the colour of the line across its middle, unsmoothed.
    void FillLines(std::span<const QColor> colors);
    void DrawRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void FillRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void DrawOval(double x, double y, double width, double height);
    void FillOval(double x, double y, double width, double height);
    void DrawPath(const QPainterPath& path);
    void FillPath(const QPainterPath& path);
    // Makes that part of a picture transparent. A control starts each paint cleared, so nothing happens there.
    void ClearRectangle(double x, double y, double width, double height);

    // A nil picture draws nothing. The second form stretches it, the third a part of it.
    void DrawPicture(const Ref<Picture>& picture, double x, double y);
    void DrawPicture(const Ref<Picture>& picture, double x, double y, double width, double height);
    void DrawPicture(const Ref<Picture>& picture, double x, double y, double width, double height, double sourceX,
                     double sourceY, double sourceWidth, double sourceHeight);

    // `y` is the base line of the first line; CR, LF and CRLF break lines. With a `wrapWidth` the text
    // wraps there, or with `condense` each line is cut short by an ellipsis.
    void DrawText(const QString& text, double x, double y, double wrapWidth = 0, bool condense = false);
    // Turned a quarter to the left, so that it reads upwards from (x, y).
    void DrawTextUpwards(const QString& text, double x, double y);
    double TextWidth(const QString& text) const;
    double TextHeight() const;
    double TextHeight(const QString& text, double wrapWidth) const;
    double FontAscent() const;

    // Print jobs only: the pages that the user asked for, counted from 1, and the start of a new page.
    virtual int FirstPage() const { return 1; }
    virtual int LastPage() const { return 1; }
    virtual void NextPage() {}

    // The last opaque colour that FillRectangle put on the centre, or invalid: what text will have to be legible on.
    QColor backdrop() const { return m_backdrop; }
    // Runs `draw` with a painter that has this context's origin, clip and transparency.
    void withPainter(const std::function<void(QPainter&)>& draw);

private:
    struct State {
        QColor color = Qt::black;
        double penSize = 1;
        double transparency = 0;
        bool antiAliased = true;
        QString fontName;
        double fontSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int characterSpacing = 0;
        QTransform transform;
        std::vector<QPolygonF> clips;
    };

    struct Face;
    // The face of the state, kept across contexts: making a font, its key and its metrics costs more than measuring
    // with them, and a list paints each of its cells in a context of its own.
    const Face& face() const;
    const QFont& font() const;
    const QFontMetricsF& metrics() const;
    double advanceOf(const QString& line) const;
    QStringList layOut(const QString& text, double wrapWidth, bool condense) const;
    QString cutShort(const QString& paragraph, double width) const;
    void prepare(QPainter& painter) const;
    // Draws a line of kept glyphs straight through the painter, where its ink lies inside the area: whether it did.
    bool drawnWithoutClip(const QString& line, double x, double y);
    QRectF insidePen(double x, double y, double width, double height) const;

    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;
    QRectF m_area;
    QColor m_backdrop;
    State m_state;
    mutable std::shared_ptr<const Face> m_face;
    std::vector<State> m_savedStates;
};
