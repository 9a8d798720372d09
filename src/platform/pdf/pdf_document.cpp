/*
 * Keeps the state of a PDF document while it is built: its pages, the drawings made for them and
 * whether it can still be written. CreateNewPDF comes first, Append then opens a page, and
 * canvas() starts a drawing for that page only when something is to be painted. Errors are
 * reported through the document and returned as false or null. A write error also spoils the
 * document, which from then on refuses pages and drawing without a further report.
 */
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/pdf_internal.h"

#include <QFileInfo>
#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace pdf_internal {

bool validNumbers(std::initializer_list<double> values)
{
    // Infinities and NaN fail as well as large values: 9999999 passes, 1e7 does not. An empty list
    // passes.
    return std::all_of(values.begin(), values.end(),
                       [](double value) { return std::isfinite(value) && std::abs(value) < 1e7; });
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace pdf_internal

using pdf_internal::utf8;
using pdf_internal::validNumbers;
using enum pdf_internal::Code;

namespace {

struct Format {
    double width;
    double height;
};

// In points, portrait.
constexpr Format kFormats[] = {
    {841.89, 1190.55},  {595.276, 841.89},  {419.528, 595.276}, {708.661, 1000.63}, {498.898, 708.661},
    {354.331, 498.898}, {918.425, 1298.27}, {649.134, 918.425}, {459.213, 649.134}, {323.15, 459.213},
    {323.15, 649.134},  {311.811, 623.622}, {790.866, 1133.86}, {439.37, 624.567},  {311.811, 439.37},
    {311.811, 623.622}, {442.205, 623.622}, {311.811, 623.622}, {612, 1008},        {612, 792},
};

} // namespace

// The result is always false, so that a caller can report and return in one statement.
bool PdfDocument::State::fail(int code, const QString& message, int type) const
{
    document.Error(code, message, type);
    return false;
}

bool PdfDocument::State::spoil(const QString& cause)
{
    // Only the first cause is reported; later ones would mostly follow from it.
    if (spoiled)
        return false;
    spoiled = true;
    const QFileInfo file(path);
    return fail(kWrite, "Cannot write " + file.fileName() + " into the folder " + file.path() + ": " + cause +
                            ". Nothing more goes into this document, and its close writes no file.");
}

void PdfDocument::reset()
{
    // Cleans up while the old state is still whole. The new state starts from its defaults, so a
    // page size or coordinate setting made before CreateNewPDF is lost.
    d->cleanUp();
    d = std::make_unique<State>(*this);
}

bool PdfDocument::State::onAPage() const
{
    if (!open)
        return fail(kNoDocument, "No document has been started.");
    // Silent, because spoil has already reported the cause.
    if (spoiled)
        return false;
    if (current < 0)
        return fail(kNoPage, "No page is open.");
    return true;
}

QPainter* PdfDocument::State::canvas()
{
    if (!onAPage())
        return nullptr;
    // A picture or a page may have filled the disk since the last call.
    if (const QString fault = drawingsFault(); !fault.isEmpty()) {
        spoil(fault);
        return nullptr;
    }
    // Further calls for the same page go on painting in the drawing that is already open.
    if (drawingOpen)
        return painter.get();
    if (drawingsDone) {
        fail(kWrite, "After a close that failed, only closing again can write the file.");
        return nullptr;
    }
    Page& page = pages[size_t(current)];
    // The writer takes whole points, so sizes are rounded up: a page of 595.276 by 841.89 gets a
    // drawing of 596 by 842. deviceY makes up for the difference in height.
    drawingHeight = std::ceil(page.height);
    // Has to come before begin or newPage, as the size applies to the page that is started next.
    writer->setPageSize(QPageSize(QSize(int(std::ceil(page.width)), int(drawingHeight)), QPageSize::Point));
    // The first drawing of a file opens it and starts the painter; later ones only add a page to
    // it.
    if (!painter->isActive()) {
        if (!drawingsFile->open(QFile::WriteOnly | QFile::Truncate)) {
            spoil(drawingsFile->errorString());
            return nullptr;
        }
        if (!painter->begin(writer.get())) {
            spoil(drawingsFault().isEmpty() ? "the drawings cannot be started" : drawingsFault());
            return nullptr;
        }
    } else if (!writer->newPage()) {
        spoil(drawingsFault().isEmpty() ? "the drawings cannot be started" : drawingsFault());
        return nullptr;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    drawingOpen = true;
    // The item records the drawing's index in the drawings file. Pages on which nothing is painted
    // take no index, so it can differ from the page number.
    page.items.push_back({drawings++, -1, {}});
    return painter.get();
}

double PdfDocument::State::deviceY(double y) const
{
    const double height = pages[size_t(current)].height;
    // The page's lower edge lies on the drawing's lower edge. With a page height of 841.89 and a
    // drawing height of 842, the top of the page is at 0.11 in both coordinate systems.
    return topDown ? drawingHeight - height + y : drawingHeight - y;
}

QRectF PdfDocument::State::deviceRect(double x, double y, double width, double height) const
{
    // Counting from the bottom, y is the lower edge, so the upper one is y + height. In a page 842
    // high, y 100 and height 50 give a device rectangle from 692 to 742. Negative sizes are put
    // right by normalized.
    const QRectF rect(x, topDown ? y : y + height, width, height);
    return QRectF(rect.x(), deviceY(rect.y()), rect.width(), rect.height()).normalized();
}

pdf_internal::Box PdfDocument::State::pageRect(double x, double y, double width, double height) const
{
    const double pageHeight = pages[size_t(current)].height;
    // The box counts from the bottom in either case and uses the exact page height, not the
    // rounded one. Top down in a page 842 high, y 100 and height 50 give bottom 692 and top 742.
    const double bottom = topDown ? pageHeight - y - height : y;
    return {std::min(x, x + width), std::min(bottom, bottom + height), std::max(x, x + width),
            std::max(bottom, bottom + height)};
}

QFontMetricsF PdfDocument::State::metrics(const QFont& font) const
{
    return pdf_internal::metricsOf(font);
}

PdfDocument::PdfDocument() : d(std::make_unique<State>(*this)) {}

PdfDocument::~PdfDocument()
{
    d->cleanUp();
}

bool PdfDocument::isOpen() const
{
    return d->open;
}

int PdfDocument::pageCount() const
{
    // The list need not hold the whole document, so the pages before it are added.
    return d->pagesBefore + int(d->pages.size());
}

int PdfDocument::pagesWritten() const
{
    return d->pagesWritten;
}

QString PdfDocument::path() const
{
    return d->path;
}

double PdfDocument::pageWidth() const
{
    // With no page open, this is the width that the next page will get.
    return d->current >= 0 ? d->pages[size_t(d->current)].width : d->formatWidth;
}

double PdfDocument::pageHeight() const
{
    return d->current >= 0 ? d->pages[size_t(d->current)].height : d->formatHeight;
}

bool PdfDocument::CreateNewPDF(const QString& path)
{
    // Comes before the path is checked, so even a refused path ends the previous document.
    reset();
    const QFileInfo target(path);
    if (path.isEmpty() || !target.absoluteDir().exists() || target.isDir())
        return d->fail(kFile, "Cannot create the file " + path);
    // Made absolute, so that a later change of the working directory does not move the target.
    d->path = target.absoluteFilePath();
    d->startDrawings();
    d->assembler = std::make_unique<pdf_internal::Assembler>();
    d->open = true;
    return true;
}

bool PdfDocument::SetDocInfo(int key, const QString& value)
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    if (key < 0 || key > 5)
        return d->fail(kBadArgument, QString("There is no document information %1.").arg(key));
    d->info[key] = value;
    return true;
}

bool PdfDocument::Append()
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    if (d->spoiled)
        return false;
    if (d->closing)
        return d->fail(kWrite, "The file is being written.");
    // The previous page needs no EndPage; its drawing is finished here, before a full part is
    // handed to endBatch.
    d->endDrawing();
    if (d->pages.size() >= size_t(kPagesInAPart) && !d->drawingsDone && !d->endBatch())
        return false;
    d->pages.push_back({d->formatWidth, d->formatHeight, {}, {}});
    // An index into the list of pages held now, not a page number in the document.
    d->current = int(d->pages.size()) - 1;
    return true;
}

bool PdfDocument::EndPage()
{
    if (!d->onAPage())
        return false;
    d->endDrawing();
    // The page stays in the list, but nothing more can be painted until Append opens another.
    d->current = -1;
    return true;
}

bool PdfDocument::SetPageFormat(int format)
{
    if (format < 0 || format >= int(std::size(kFormats)))
        return d->fail(kBadArgument, QString("There is no page format %1.").arg(format));
    // The format number is the index in the table, so the order of its entries must not change.
    return SetPageSize(kFormats[format].width, kFormats[format].height);
}

bool PdfDocument::SetPageSize(double width, double height)
{
    // validNumbers is needed besides the limits, because NaN compares false with each of them.
    if (!validNumbers({width, height}) || width < 1 || height < 1 || width > 14400 || height > 14400)
        return d->fail(kBadArgument, QString("A page cannot be %1 by %2 points.").arg(width).arg(height));
    d->formatWidth = width;
    d->formatHeight = height;
    if (d->current >= 0) {
        // The open drawing was started at the old size. Ending it makes the next canvas() start
        // another one at the new size, as a further item of the same page.
        d->endDrawing();
        d->pages[size_t(d->current)].width = width;
        d->pages[size_t(d->current)].height = height;
    }
    return true;
}

bool PdfDocument::SetPageCoords(int coords)
{
    if (coords != 0 && coords != 1)
        return d->fail(kBadArgument, QString("There are no page coordinates %1.").arg(coords));
    d->topDown = coords == 1;
    return true;
}

bool PdfDocument::Optimize(int flags, int colorResolution)
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    // Any value but 0 switches it on; single bits are not told apart here.
    d->optimize = flags != 0;
    d->colorResolution = colorResolution;
    return true;
}
