// What the document shares with its tables: the page being drawn on and the breaking of text into lines.
#pragma once

#include "platform/pdf/pdf_document.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include "platform/pdf/pdf_assembler.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace pdf_internal {

// The codes of the Error event.
enum Code { kNoDocument = 1, kNoPage, kBadArgument, kFile, kFont, kImport, kWrite, kTextCut };

// Coordinates and sizes that a page can hold: finite, and within ten million points.
bool validNumbers(std::initializer_list<double> values);
std::string utf8(const QString& text);

struct TextLine {
    QString text;
    // The last line of a paragraph is never justified.
    bool endsParagraph = false;
};

// Breaks at CR, LF and CRLF and, where `wrap` is set, before a word that would pass `width`; a word longer than the
// width is broken between characters. Tabs become blanks and other control characters are dropped.
std::vector<TextLine> breakLines(const QFontMetricsF& metrics, const QString& text, double width, bool wrap);
// Measured as on the page, at 72 dots per inch, whatever device draws.
QFontMetricsF metricsOf(const QFont& font);
// Control characters dropped, tabs and line ends as blanks.
QString oneLine(const QString& text);
// Draws one line whose base line starts at the device point; justified lines spread their blanks over `width`.
void drawLine(QPainter& painter, const QFontMetricsF& metrics, const TextLine& line, double x, double baseline,
              double width, int align);

} // namespace pdf_internal

struct PdfDocument::State {
    using Page = pdf_internal::Assembler::Page;
    struct Template {
        double width = 0;
        double height = 0;
    };
    struct Font {
        QFont font;
        QString name;
        int style = 0;
    };

    PdfDocument& document;
    explicit State(PdfDocument& owner) : document(owner) {}

    // Reports through the Error event; false for the caller to pass on.
    bool fail(int code, const QString& message, int type = 0) const;
    // A write of the pages as they are drawn that failed for `cause`: what is drawn can no longer be put together
    // whole. Only the first is reported; the document then takes no more pages, drawings or links without a report,
    // so that a script drawing in a loop comes to its end, and its close ends it without a file.
    bool spoil(const QString& cause);
    // The cause of a failed write of the drawings file; empty while it has none.
    QString drawingsFault() const;

    // Whether a page is open to draw on: false after a report where no document or page is, and false without one
    // once the document is spoiled.
    bool onAPage() const;
    // The open page's painter, starting a drawing there if need be; nullptr after a report when no page is open.
    QPainter* canvas();
    // Where the next drawing must start anew: after a template, a change of page size or the end of a page.
    void endDrawing() { drawingOpen = false; }
    // A rectangle given by its corner nearest the origin, in device coordinates of the drawing.
    QRectF deviceRect(double x, double y, double width, double height) const;
    double deviceY(double y) const;
    pdf_internal::Box pageRect(double x, double y, double width, double height) const;
    QFontMetricsF metrics(const QFont& font) const;
    // Ends the drawing and removes the drawings' files.
    void cleanUp();
    // A drawings file, and its writer and painter, for the pages that follow.
    void startDrawings();
    // Ends the drawings file; false, after a report, where it could not be written whole.
    bool endDrawings();
    // Puts the pages so far aside with their drawings, so that the file is put together a batch at a time; false
    // where that could not be written.
    bool endBatch();
    // Removes what was written of the file.
    void abandonClosing();

    // The pages of one drawings file set aside: their outlines (sizes, what is placed on them, links) wait in a file
    // of their own beside it until the close.
    struct Batch {
        // Empty where nothing was drawn on them.
        QString drawingsPath;
        QString outlinePath;
        int pageCount = 0;
    };
    // Past kPagesInAPart pages, Append starts a batch of its own: the file is put together a batch at a time, in
    // memory that does not grow with the number of pages.

    QString path;
    bool open = false;
    std::map<int, QString> info;
    // Those of the last batch; `current` is an index there.
    std::vector<Page> pages;
    // The name of the last batch's files, without their extension.
    QString batchPath;
    std::vector<Batch> batches;
    int pagesBefore = 0;
    int current = -1;
    double formatWidth = 595.276;
    double formatHeight = 841.89;
    bool topDown = false;
    bool optimize = false;
    int colorResolution = 0;

    // Drawings go onto pages of their own, which CloseFile lays onto the real pages with the templates between.
    QString drawingsPath;
    // The writer's file is ours, so that a full disk is seen and its cause known.
    std::unique_ptr<QFile> drawingsFile;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    int drawings = 0;
    bool drawingOpen = false;
    // The drawings file is complete: a close that failed after finishing it leaves it for the next close.
    bool drawingsDone = false;
    double drawingHeight = 0;
    bool spoiled = false;

    // The batches written so far by a close that is under way; the file is `path` with ".part" added until it is
    // whole.
    bool closing = false;
    size_t batchesWritten = 0;
    int pagesWritten = 0;

    std::unique_ptr<pdf_internal::Assembler> assembler;
    std::vector<Template> templates;

    std::vector<Font> fonts;
    int activeFont = -1;
    QColor fill = Qt::black;
    QColor stroke = Qt::black;
    double lineWidth = 1;
    QRectF textRect;
    QPainterPath path_;
    bool transparency = true;
    bool lossless = true;
    int resolution = 300;
    int pictures = 0;
    int links = 0;
};
