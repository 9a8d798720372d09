#include "platform/pdf/pdf_document.h"

#include "platform/pdf/pdf_fonts.h"
#include "platform/pdf/pdf_internal.h"
#include "platform/pdf/pdf_table.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

enum Code { kNoDocument = 1, kNoPage, kBadArgument, kFile, kFont, kImport, kWrite, kTextCut };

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

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A link's address as a PDF keeps it: seven-bit ASCII, with every other byte of its UTF-8, blanks and control
// characters percent-encoded. A "%" stays, for an address that is encoded already.
std::string uriOf(const QString& address)
{
    std::string uri;
    for (const char c : address.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F)
            uri += c;
        else
            uri += QString::asprintf("%%%02X", byte).toStdString();
    }
    return uri;
}

bool validNumbers(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(),
                       [](double value) { return std::isfinite(value) && std::abs(value) < 1e7; });
}

using Page = pdf_internal::Assembler::Page;

QDataStream& operator<<(QDataStream& out, const pdf_internal::Box& box)
{
    return out << box.left << box.bottom << box.right << box.top;
}

QDataStream& operator>>(QDataStream& in, pdf_internal::Box& box)
{
    return in >> box.left >> box.bottom >> box.right >> box.top;
}

// Why a write to the file failed; empty while none has.
QString faultOf(QFile& file)
{
    if (file.error() == QFileDevice::NoError)
        return {};
    // A write cut short, as the disk fills, leaves Qt without a cause. The system tells it for the next byte, written
    // at the end of a file that is lost anyway.
    if (file.isOpen() && ::write(file.handle(), "", 1) < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return file.errorString();
}

// The cause of a failure; empty when the outline is written.
QString writeOutline(const QString& path, const std::vector<Page>& pages)
{
    QFile file(path);
    if (!file.open(QFile::WriteOnly))
        return file.errorString();
    QDataStream out(&file);
    for (const auto& page : pages) {
        out << page.width << page.height << quint32(page.items.size()) << quint32(page.links.size());
        for (const auto& item : page.items)
            out << qint32(item.drawing) << qint32(item.templateHandle) << item.box;
        for (const auto& link : page.links)
            out << link.box << QByteArray::fromStdString(link.url);
    }
    if (out.status() == QDataStream::Ok && file.flush())
        return {};
    const QString fault = faultOf(file);
    return fault.isEmpty() ? QString("the data could not be written") : fault;
}

std::vector<Page> readOutline(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QDataStream in(&file);
    std::vector<Page> pages(size_t(std::max(count, 0)));
    for (auto& page : pages) {
        quint32 items = 0;
        quint32 links = 0;
        in >> page.width >> page.height >> items >> links;
        // Counts past these are no page's but a damaged file's, whose pages must not come out blank.
        if (items > 100000 || links > 100000)
            in.setStatus(QDataStream::ReadCorruptData);
        if (in.status() != QDataStream::Ok)
            break;
        page.items.resize(items);
        for (auto& item : page.items) {
            qint32 drawing = 0;
            qint32 templateHandle = 0;
            in >> drawing >> templateHandle >> item.box;
            item.drawing = drawing;
            item.templateHandle = templateHandle;
        }
        page.links.resize(links);
        for (auto& link : page.links) {
            QByteArray url;
            in >> link.box >> url;
            link.url = url.toStdString();
        }
    }
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("the pages in " + path.toStdString() + " are damaged");
    return pages;
}

} // namespace

bool PdfDocument::State::fail(int code, const QString& message, int type) const
{
    document.Error(code, message, type);
    return false;
}

bool PdfDocument::State::spoil(const QString& cause)
{
    if (spoiled)
        return false;
    spoiled = true;
    const QFileInfo file(path);
    return fail(kWrite, "Cannot write " + file.fileName() + " into the folder " + file.path() + ": " + cause +
                            ". Nothing more goes into this document, and its close writes no file.");
}

QString PdfDocument::State::drawingsFault() const
{
    return drawingsFile ? faultOf(*drawingsFile) : QString();
}

void PdfDocument::State::cleanUp()
{
    abandonClosing();
    if (painter && painter->isActive())
        painter->end();
    painter.reset();
    writer.reset();
    drawingsFile.reset();
    if (!drawingsPath.isEmpty())
        QFile::remove(drawingsPath);
    drawingsPath.clear();
    for (const auto& batch : batches) {
        if (!batch.drawingsPath.isEmpty())
            QFile::remove(batch.drawingsPath);
        QFile::remove(batch.outlinePath);
    }
    batches.clear();
}

void PdfDocument::State::startDrawings()
{
    // A name of its own: another document for the same file may still be drawing beside this one.
    batchPath = path + "." + QUuid::createUuid().toString(QUuid::Id128).left(12);
    drawingsPath = batchPath + ".drawing";
    painter.reset();
    writer.reset();
    drawingsFile = std::make_unique<QFile>(drawingsPath);
    writer = std::make_unique<QPdfWriter>(drawingsFile.get());
    writer->setResolution(72);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    painter = std::make_unique<QPainter>();
    drawings = 0;
    drawingOpen = false;
    drawingsDone = false;
}

bool PdfDocument::State::endDrawings()
{
    if (!painter->isActive())
        return true;
    painter->end();
    // The writer's end says nothing of the disk: the file tells whether all of it is there.
    drawingsFile->flush();
    const QString fault = drawingsFault();
    drawingsFile->close();
    return fault.isEmpty() || spoil(fault);
}

bool PdfDocument::State::endBatch()
{
    endDrawing();
    if (!endDrawings())
        return false;
    const QString outline = batchPath + ".pages";
    if (const QString fault = writeOutline(outline, pages); !fault.isEmpty()) {
        QFile::remove(outline);
        return spoil(fault);
    }
    pagesBefore += int(pages.size());
    batches.push_back({drawings > 0 ? drawingsPath : QString(), outline, int(pages.size())});
    pages.clear();
    current = -1;
    startDrawings();
    return true;
}

void PdfDocument::State::abandonClosing()
{
    if (!closing)
        return;
    closing = false;
    assembler->abandonWrite();
    QFile::remove(path + ".part");
}

void PdfDocument::reset()
{
    d->cleanUp();
    d = std::make_unique<State>(*this);
}

QPainter* PdfDocument::State::canvas()
{
    if (!open) {
        fail(kNoDocument, "No document has been started.");
        return nullptr;
    }
    if (spoiled)
        return nullptr;
    if (current < 0) {
        fail(kNoPage, "No page is open.");
        return nullptr;
    }
    // A picture or a page may have filled the disk since the last call.
    if (const QString fault = drawingsFault(); !fault.isEmpty()) {
        spoil(fault);
        return nullptr;
    }
    if (drawingOpen)
        return painter.get();
    if (drawingsDone) {
        fail(kWrite, "After a close that failed, only closing again can write the file.");
        return nullptr;
    }
    Page& page = pages[size_t(current)];
    drawingHeight = std::ceil(page.height);
    writer->setPageSize(QPageSize(QSize(int(std::ceil(page.width)), int(drawingHeight)), QPageSize::Point));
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
    page.items.push_back({drawings++, -1, {}});
    return painter.get();
}

double PdfDocument::State::deviceY(double y) const
{
    const double height = pages[size_t(current)].height;
    return topDown ? drawingHeight - height + y : drawingHeight - y;
}

QRectF PdfDocument::State::deviceRect(double x, double y, double width, double height) const
{
    const QRectF rect(x, topDown ? y : y + height, width, height);
    return QRectF(rect.x(), deviceY(rect.y()), rect.width(), rect.height()).normalized();
}

pdf_internal::Box PdfDocument::State::pageRect(double x, double y, double width, double height) const
{
    const double pageHeight = pages[size_t(current)].height;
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
    return d->current >= 0 ? d->pages[size_t(d->current)].width : d->formatWidth;
}

double PdfDocument::pageHeight() const
{
    return d->current >= 0 ? d->pages[size_t(d->current)].height : d->formatHeight;
}

bool PdfDocument::CreateNewPDF(const QString& path)
{
    reset();
    const QFileInfo target(path);
    if (path.isEmpty() || !target.absoluteDir().exists() || target.isDir())
        return d->fail(kFile, "Cannot create the file " + path);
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
    d->endDrawing();
    if (d->pages.size() >= size_t(kPagesInAPart) && !d->drawingsDone && !d->endBatch())
        return false;
    d->pages.push_back({d->formatWidth, d->formatHeight, {}, {}});
    d->current = int(d->pages.size()) - 1;
    return true;
}

bool PdfDocument::EndPage()
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    if (d->spoiled)
        return false;
    if (d->current < 0)
        return d->fail(kNoPage, "No page is open.");
    d->endDrawing();
    d->current = -1;
    return true;
}

bool PdfDocument::SetPageFormat(int format)
{
    if (format < 0 || format >= int(std::size(kFormats)))
        return d->fail(kBadArgument, QString("There is no page format %1.").arg(format));
    return SetPageSize(kFormats[format].width, kFormats[format].height);
}

bool PdfDocument::SetPageSize(double width, double height)
{
    if (!validNumbers({width, height}) || width < 1 || height < 1 || width > 14400 || height > 14400)
        return d->fail(kBadArgument, QString("A page cannot be %1 by %2 points.").arg(width).arg(height));
    d->formatWidth = width;
    d->formatHeight = height;
    if (d->current >= 0) {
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
    d->optimize = flags != 0;
    d->colorResolution = colorResolution;
    return true;
}

// Templates

bool PdfDocument::SetImportFlags(quint32)
{
    return true;
}

bool PdfDocument::OpenImportFile(const QString& path, int, const QString& password)
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    CloseImportFile();
    if (!QFileInfo(path).isFile())
        return d->fail(kImport, "There is no file " + path);
    try {
        d->assembler->openImport(QFile::encodeName(path).toStdString(), utf8(password));
    } catch (const std::exception& error) {
        return d->fail(kImport, "Cannot read the PDF file " + path + ": " + QString::fromUtf8(error.what()));
    }
    return true;
}

int PdfDocument::ImportPage(int page)
{
    if (!d->open || !d->assembler->importing()) {
        d->fail(kImport, "No file is open for importing.");
        return -kImport;
    }
    try {
        State::Template size;
        // A page imported again is the same template.
        const int handle = d->assembler->importPage(page, size.width, size.height);
        if (handle >= int(d->templates.size()))
            d->templates.resize(size_t(handle) + 1);
        d->templates[size_t(handle)] = size;
        return handle;
    } catch (const std::exception& error) {
        d->fail(kImport, "Cannot import the page: " + QString::fromUtf8(error.what()));
        return -kImport;
    }
}

bool PdfDocument::CloseImportFile()
{
    if (d->assembler)
        d->assembler->closeImport();
    return true;
}

bool PdfDocument::PlaceTemplateEx(int templateHandle, double x, double y, double width, double height)
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    if (d->spoiled)
        return false;
    if (d->current < 0)
        return d->fail(kNoPage, "No page is open.");
    if (templateHandle < 0 || templateHandle >= int(d->templates.size()))
        return d->fail(kBadArgument, QString("There is no template %1.").arg(templateHandle));
    if (!validNumbers({x, y, width, height}))
        return d->fail(kBadArgument, "The template's place is no number.");
    const auto& form = d->templates[size_t(templateHandle)];
    if (width <= 0 && height <= 0) {
        width = form.width;
        height = form.height;
    } else if (width <= 0) {
        width = form.height > 0 ? height * form.width / form.height : height;
    } else if (height <= 0) {
        height = form.width > 0 ? width * form.height / form.width : width;
    }
    d->endDrawing();
    d->pages[size_t(d->current)].items.push_back({-1, templateHandle, d->pageRect(x, y, width, height)});
    return true;
}

// Fonts

int PdfDocument::AddFontSearchPath(const QString& folder, bool recursive)
{
    return pdf_fonts::addSearchPath(folder, recursive);
}

int PdfDocument::EnumHostFonts()
{
    const auto fonts = pdf_fonts::hostFonts();
    for (const auto& font : fonts)
        EnumHostFont(font.family, font.postScriptName, ((font.weight & 0x3FF) << 20) | (font.italic ? 1 : 0));
    return int(fonts.size());
}

int PdfDocument::SetFont(const QString& name, int style, double size, bool, int)
{
    if (!d->open) {
        d->fail(kNoDocument, "No document has been started.");
        return -kNoDocument;
    }
    const auto font = pdf_fonts::find(name, style, size);
    if (!font) {
        d->fail(kFont, !(size > 0) || size > 10000 ? QString("A font cannot be %1 points large.").arg(size)
                                                   : "The font is not available: " + name);
        return -kFont;
    }
    for (size_t i = 0; i < d->fonts.size(); ++i)
        if (d->fonts[i].font == *font) {
            d->activeFont = int(i);
            return d->activeFont;
        }
    d->fonts.push_back({*font, name, style});
    d->activeFont = int(d->fonts.size()) - 1;
    return d->activeFont;
}

bool PdfDocument::ChangeFontSize(double size)
{
    if (d->activeFont < 0)
        return d->fail(kFont, "No font is set.");
    const auto& active = d->fonts[size_t(d->activeFont)];
    return SetFont(active.name, active.style, size) >= 0;
}

double PdfDocument::GetTextWidth(const QString& text)
{
    if (!d->open || d->activeFont < 0)
        return 0;
    return d->metrics(d->fonts[size_t(d->activeFont)].font).horizontalAdvance(pdf_internal::oneLine(text));
}

// Text

bool PdfDocument::WriteText(double x, double y, const QString& text)
{
    if (d->activeFont < 0)
        return d->fail(kFont, "No font is set.");
    if (!validNumbers({x, y}))
        return d->fail(kBadArgument, "The text's place is no number.");
    QPainter* painter = d->canvas();
    if (!painter)
        return false;
    const QFont& font = d->fonts[size_t(d->activeFont)].font;
    painter->setFont(font);
    painter->setPen(d->fill);
    painter->drawText(QPointF(x, d->deviceY(y)), pdf_internal::oneLine(text));
    return true;
}

bool PdfDocument::SetTextRect(double x, double y, double width, double height)
{
    if (!validNumbers({x, y, width, height}) || width <= 0)
        return d->fail(kBadArgument, "A text rectangle needs a width.");
    d->textRect = QRectF(x, y, width, height);
    return true;
}

bool PdfDocument::WriteFText(int align, const QString& text)
{
    if (d->textRect.isNull())
        return d->fail(kBadArgument, "No text rectangle is set.");
    const QRectF& rect = d->textRect;
    return WriteFTextEx(rect.x(), rect.y(), rect.width(), rect.height(), align, text);
}

bool PdfDocument::WriteFTextEx(double x, double y, double width, double height, int align, const QString& text)
{
    if (align < 0 || align > 3)
        return d->fail(kBadArgument, QString("There is no alignment %1.").arg(align));
    if (!validNumbers({x, y, width, height}) || width <= 0)
        return d->fail(kBadArgument, "A text rectangle needs a width.");
    if (d->activeFont < 0)
        return d->fail(kFont, "No font is set.");
    QPainter* painter = d->canvas();
    if (!painter)
        return false;
    const QFont& font = d->fonts[size_t(d->activeFont)].font;
    const QFontMetricsF metrics = d->metrics(font);
    const bool limited = height > 0;
    const QRectF area = d->deviceRect(x, y, width, limited ? height : 0);
    painter->setFont(font);
    painter->setPen(d->fill);
    double baseline = area.top() + metrics.ascent();
    const auto lines = pdf_internal::breakLines(metrics, text, width, true);
    size_t drawn = 0;
    for (; drawn < lines.size(); ++drawn) {
        if (limited && baseline + metrics.descent() > area.bottom() + 0.01)
            break;
        pdf_internal::drawLine(*painter, metrics, lines[drawn], area.left(), baseline, width, align);
        baseline += metrics.lineSpacing();
    }
    if (drawn == lines.size())
        return true;
    // What is left out is told, so that it is not lost unseen.
    return Error(kTextCut,
                 QString("%1 of %2 lines do not fit into the text rectangle.")
                     .arg(lines.size() - drawn)
                     .arg(lines.size()),
                 kWarning) == 0;
}

// Lines and areas

bool PdfDocument::MoveTo(double x, double y)
{
    if (!validNumbers({x, y}))
        return d->fail(kBadArgument, "The point is no number.");
    if (!d->canvas())
        return false;
    d->path_.moveTo(x, d->deviceY(y));
    return true;
}

bool PdfDocument::LineTo(double x, double y)
{
    if (!validNumbers({x, y}))
        return d->fail(kBadArgument, "The point is no number.");
    if (!d->canvas())
        return false;
    if (d->path_.elementCount() == 0)
        return d->fail(kBadArgument, "A line needs a starting point.");
    d->path_.lineTo(x, d->deviceY(y));
    return true;
}

bool PdfDocument::StrokePath()
{
    QPainter* painter = d->canvas();
    if (!painter)
        return false;
    painter->strokePath(std::exchange(d->path_, {}), QPen(d->stroke, d->lineWidth, Qt::SolidLine, Qt::FlatCap));
    return true;
}

bool PdfDocument::Rectangle(double x, double y, double width, double height, int fillMode)
{
    if (!validNumbers({x, y, width, height}))
        return d->fail(kBadArgument, "The rectangle is no number.");
    QPainter* painter = d->canvas();
    if (!painter)
        return false;
    const QRectF rect = d->deviceRect(x, y, width, height);
    if (fillMode == 3 || fillMode == 5)
        painter->fillRect(rect, d->fill);
    if (fillMode == 4 || fillMode == 5) {
        painter->setPen(QPen(d->stroke, d->lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
    }
    return true;
}

bool PdfDocument::SetLineWidth(double width)
{
    if (!validNumbers({width}) || width < 0)
        return d->fail(kBadArgument, QString("A line cannot be %1 points wide.").arg(width));
    d->lineWidth = width;
    return true;
}

bool PdfDocument::SetFillColor(const QColor& color)
{
    if (!color.isValid())
        return d->fail(kBadArgument, "This is no colour.");
    d->fill = color;
    return true;
}

bool PdfDocument::SetStrokeColor(const QColor& color)
{
    if (!color.isValid())
        return d->fail(kBadArgument, "This is no colour.");
    d->stroke = color;
    return true;
}

// Pictures and links

bool PdfDocument::SetSaveNewImageFormat(bool keep)
{
    d->keepImageFormat = keep;
    return true;
}

bool PdfDocument::SetUseTransparency(bool use)
{
    d->transparency = use;
    return true;
}

bool PdfDocument::SetCompressionFilter(int filter)
{
    d->lossless = filter == 0;
    return true;
}

bool PdfDocument::SetResolution(int dotsPerInch)
{
    if (dotsPerInch < 1)
        return d->fail(kBadArgument, QString("There is no resolution %1.").arg(dotsPerInch));
    d->resolution = dotsPerInch;
    return true;
}

int PdfDocument::InsertPicture(const QImage& picture, double x, double y, double width, double height)
{
    if (picture.isNull()) {
        d->fail(kBadArgument, "There is no picture.");
        return -kBadArgument;
    }
    if (!validNumbers({x, y, width, height})) {
        d->fail(kBadArgument, "The picture's place is no number.");
        return -kBadArgument;
    }
    const double dotsPerPoint = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() * 0.0254 / 72 : 1;
    const double ownWidth = picture.width() / dotsPerPoint;
    const double ownHeight = picture.height() / dotsPerPoint;
    if (width <= 0 && height <= 0) {
        width = ownWidth;
        height = ownHeight;
    } else if (width <= 0) {
        width = height * ownWidth / ownHeight;
    } else if (height <= 0) {
        height = width * ownHeight / ownWidth;
    }
    QPainter* painter = d->canvas();
    if (!painter)
        return -kNoPage;
    const QRectF rect = d->deviceRect(x, y, width, height);
    QImage image = picture;
    const int mostPixels = int(std::ceil(rect.width() / 72 * d->resolution));
    if (image.width() > mostPixels && mostPixels > 0)
        image = image.scaledToWidth(mostPixels, Qt::SmoothTransformation);
    if (!d->transparency && image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, image);
        image = opaque;
    }
    painter->setRenderHint(QPainter::LosslessImageRendering, d->lossless);
    painter->drawImage(rect, image);
    return d->pictures++;
}

int PdfDocument::WebLink(double x, double y, double width, double height, const QString& url)
{
    if (d->spoiled)
        return -kWrite;
    if (!d->open || d->current < 0) {
        d->fail(kNoPage, "No page is open.");
        return -kNoPage;
    }
    if (url.isEmpty() || !validNumbers({x, y, width, height})) {
        d->fail(kBadArgument, "A link needs an address and a place.");
        return -kBadArgument;
    }
    d->pages[size_t(d->current)].links.push_back({d->pageRect(x, y, width, height), uriOf(url)});
    return d->links++;
}

std::shared_ptr<PdfTable> PdfDocument::CreateTable(quint32 rows, quint32 columns, double width, double defaultRowHeight)
{
    if (rows < 1 || columns < 1 || columns > 10000 || !validNumbers({width, defaultRowHeight}) || width <= 0) {
        d->fail(kBadArgument, "A table needs rows, columns and a width.");
        return nullptr;
    }
    return std::make_shared<PdfTable>(*this, rows, columns, width, defaultRowHeight);
}

// Writing the file

bool PdfDocument::CloseFile()
{
    if (!StartClose())
        return false;
    for (;;) {
        switch (CloseNextPart()) {
        case Closing::More: break;
        case Closing::Written: return true;
        case Closing::Failed: return false;
        }
    }
}

bool PdfDocument::StartClose()
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    d->abandonClosing();
    d->endDrawing();
    d->current = -1;
    // A document whose pages cannot be written whole ends without a file, after its one report.
    if (d->spoiled) {
        reset();
        return false;
    }
    if (pageCount() == 0)
        return d->fail(kNoPage, "The document has no pages.");
    if (d->painter->isActive()) {
        if (!d->endDrawings()) {
            reset();
            return false;
        }
        d->drawingsDone = true;
    }
    try {
        d->assembler->beginWrite(utf8(d->path + ".part"), d->optimize);
    } catch (const std::exception& error) {
        d->assembler->abandonWrite();
        QFile::remove(d->path + ".part");
        return d->fail(kWrite, "Cannot write the file " + d->path + ": " + error.what());
    }
    d->closing = true;
    d->batchesWritten = 0;
    d->pagesWritten = 0;
    return true;
}

PdfDocument::Closing PdfDocument::CloseNextPart()
{
    if (!d->closing) {
        d->fail(kWrite, "The file is not being written.");
        return Closing::Failed;
    }
    const int resolution = d->optimize ? std::max(d->colorResolution, 1) : 0;
    const std::string part = utf8(d->path + ".part");
    try {
        if (d->batchesWritten < d->batches.size()) {
            const auto& batch = d->batches[d->batchesWritten++];
            d->assembler->writePages(QFile::encodeName(batch.drawingsPath).toStdString(),
                                     readOutline(batch.outlinePath, batch.pageCount), resolution);
            d->pagesWritten += batch.pageCount;
            return Closing::More;
        }
        if (d->batchesWritten == d->batches.size() && !d->pages.empty()) {
            ++d->batchesWritten;
            const std::string drawings = d->drawingsDone ? QFile::encodeName(d->drawingsPath).toStdString() : "";
            d->assembler->writePages(drawings, d->pages, resolution);
            d->pagesWritten += int(d->pages.size());
            return Closing::More;
        }
        static const char* const kInfoKeys[] = {"/Author", "/Creator", "/Keywords", "/Producer", "/Subject", "/Title"};
        std::vector<std::pair<std::string, std::string>> info;
        for (const auto& [key, value] : d->info)
            info.emplace_back(kInfoKeys[key], utf8(value));
        d->assembler->endWrite(info, resolution);
    } catch (const std::exception& error) {
        d->abandonClosing();
        d->fail(kWrite, "Cannot write the file " + d->path + ": " + error.what());
        return Closing::Failed;
    }
    d->closing = false;
    if (std::rename(part.c_str(), QFile::encodeName(d->path).constData()) != 0) {
        std::remove(part.c_str());
        d->fail(kWrite, "Cannot write the file " + d->path);
        return Closing::Failed;
    }
    const QString written = d->path;
    reset();
    d->path = written;
    return Closing::Written;
}

void PdfDocument::AbandonClose()
{
    reset();
}
