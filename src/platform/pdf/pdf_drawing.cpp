// What goes onto the pages: other PDF files' pages as templates, text in the fonts set, lines and areas, pictures,
// links and tables.
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/pdf_fonts.h"
#include "platform/pdf/pdf_internal.h"
#include "platform/pdf/pdf_table.h"

#include <QFileInfo>

#include <cmath>

using pdf_internal::utf8;
using pdf_internal::validNumbers;
using enum pdf_internal::Code;

namespace {

// A link's address as a PDF keeps it: seven-bit ASCII, with every other byte of its UTF-8, blanks and control
// characters percent-encoded. A "%" stays, for an address that is encoded already.
std::string uriOf(const QString& address)
{
    std::string uri;
    for (const char c : address.toUtf8()) {
        // A plain char may be signed, so the bytes of a multi-byte character are made unsigned
        // before they are compared and printed. "a b" becomes a%20b, and "ü" (the bytes C3 BC)
        // becomes %C3%BC.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F)
            uri += c;
        else
            uri += QString::asprintf("%%%02X", byte).toStdString();
    }
    return uri;
}

} // namespace

// Templates

bool PdfDocument::SetImportFlags(quint32)
{
    return true;
}

bool PdfDocument::OpenImportFile(const QString& path, int, const QString& password)
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    // Done before the new path is looked at: after a call with a wrong path, ImportPage does not
    // go on importing from the earlier file.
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

// The assembler gives the handle and fills in the page's size, which is kept in d->templates at
// that index for PlaceTemplateEx to work out a missing width or height. A failure comes back as
// -kImport, that is -6, which cannot be taken for a handle.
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
    if (!d->onAPage())
        return false;
    if (templateHandle < 0 || templateHandle >= int(d->templates.size()))
        return d->fail(kBadArgument, QString("There is no template %1.").arg(templateHandle));
    if (!validNumbers({x, y, width, height}))
        return d->fail(kBadArgument, "The template's place is no number.");
    const auto& form = d->templates[size_t(templateHandle)];
    // An A4 template of 595 by 842 points placed with width 297.5 and height 0 gets the height
    // 297.5 * 842 / 595 = 421. Where the template's own side is 0, the missing side is made equal
    // to the given one instead of dividing by zero.
    if (width <= 0 && height <= 0) {
        width = form.width;
        height = form.height;
    } else if (width <= 0) {
        width = form.height > 0 ? height * form.width / form.height : height;
    } else if (height <= 0) {
        height = form.width > 0 ? width * form.height / form.width : width;
    }
    // Ending the drawing first puts whatever is drawn next into a new one after the template, so
    // that earlier drawings lie under the template and later ones over it.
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
    // A copy of the list, so a handler may add a search folder while the loop runs; the fonts it
    // adds are not raised in this round.
    const auto fonts = pdf_fonts::hostFonts();
    for (const auto& font : fonts)
        EnumHostFont(font.family, font.postScriptName, ((font.weight & 0x3FF) << 20) | (font.italic ? 1 : 0));
    return int(fonts.size());
}

// A font equal to one set before gets that one's handle again, so switching between two fonts does
// not lengthen the list. Two names can share a handle: where Arial stands for Liberation Sans,
// both give the same QFont. A failure leaves the active font as it was.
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
    // The entry copies the name before the vector grows. ChangeFontSize passes a name that lives
    // in this vector, so `name` must not be read after this line.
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
    // Set each time, as the painter is shared with the other drawing methods, which leave their
    // own settings behind. Text takes the fill colour, not the stroke colour.
    painter->setFont(font);
    painter->setPen(d->fill);
    painter->drawText(QPointF(x, d->deviceY(y)), pdf_internal::oneLine(text));
    return true;
}

bool PdfDocument::SetTextRect(double x, double y, double width, double height)
{
    if (!validNumbers({x, y, width, height}) || width <= 0)
        return d->fail(kBadArgument, "A text rectangle needs a width.");
    // Kept in page coordinates and converted only when text is written, so the direction that
    // counts is the one in force at WriteFText. A height of 0 or less is kept too and means no
    // lower limit.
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
    // Without a limit the rectangle has no height, so its top edge is y itself whichever way the
    // page coordinates run.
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
    // Stored in device coordinates, so a later SetPageCoords does not move the points already in
    // the path.
    d->path_.moveTo(x, d->deviceY(y));
    return true;
}

bool PdfDocument::LineTo(double x, double y)
{
    if (!validNumbers({x, y}))
        return d->fail(kBadArgument, "The point is no number.");
    if (!d->canvas())
        return false;
    // Qt would begin an empty path at 0, 0 and draw a line from there. StrokePath empties the
    // path, so each new one needs its own MoveTo.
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
    // The path is taken out and left empty in one step, so the next StrokePath does not draw it
    // again. Flat caps end the line exactly at its points.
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
    // Stroked after filling, since half of the line's width lies inside the rectangle and the fill
    // would cover it. Any mode but 3, 4 and 5 draws nothing and still succeeds.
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

bool PdfDocument::SetSaveNewImageFormat(bool)
{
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
    // A picture that states no resolution counts as one pixel to the point. One of 1200 pixels at
    // 300 dots per inch (11811 per metre) has about 4.17 dots to the point and is about 288 points
    // wide.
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
    // At a resolution of 300, a picture placed 144 points wide keeps at most 144 / 72 * 300 = 600
    // pixels across. One with fewer pixels is not enlarged.
    const int mostPixels = int(std::ceil(rect.width() / 72 * d->resolution));
    if (image.width() > mostPixels && mostPixels > 0)
        image = image.scaledToWidth(mostPixels, Qt::SmoothTransformation);
    if (!d->transparency && image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so it has let go of the
        // picture before that is assigned on.
        QPainter(&opaque).drawImage(0, 0, image);
        image = opaque;
    }
    // Set either way, since the hint would otherwise stay on the shared painter from the picture
    // before.
    painter->setRenderHint(QPainter::LosslessImageRendering, d->lossless);
    painter->drawImage(rect, image);
    return d->pictures++;
}

int PdfDocument::WebLink(double x, double y, double width, double height, const QString& url)
{
    // Links do not go through canvas(), which would begin a drawing for nothing, so the silence
    // after a failed write has to be kept here.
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
