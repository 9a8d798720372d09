/*
 * Keeps a bitmap in `m_image` and its mask apart in `m_opacity`, so drawing and pixel access work
 * on unmasked colours, and `image()` joins the two whenever the visible result is needed. Sizes
 * and pixel positions given by callers are logical; the image's device pixel ratio turns them into
 * stored pixels. Loading ends in nil when nothing can be decoded, while impossible sizes and
 * failed encoding throw.
 */
#include "platform/ui/graphics/picture.h"

#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"
#include "platform/ui/graphics/graphics.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace {

constexpr auto kFormat = QImage::Format_ARGB32_Premultiplied;

// Width and height are logical: 100 x 50 at ratio 2 stores 200 x 100 pixels and still reports 100
// x 50. QImage is null for a size below 1 or when memory cannot be had, and both throw.
QImage blankImage(int width, int height, const QColor& fill, int ratio = 1)
{
    QImage image(width * ratio, height * ratio, kFormat);
    if (image.isNull())
        throw OutOfBoundsException(QString("A picture cannot be %1 x %2 pixels.").arg(width).arg(height));
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

QImage onWhite(const QImage& image)
{
    // RGB32 has no alpha, so the white shows through wherever the image is transparent. Drawing
    // into the full pixel rectangle keeps pixels one to one, whatever the image's ratio.
    QImage result(image.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter(&result).drawImage(result.rect(), image);
    return result;
}

// The same bytes read in another one-byte format: grey levels as opacity, or the reverse.
QImage reinterpreted(QImage image, QImage::Format format)
{
    image.detach();
    image.reinterpretAsFormat(format);
    return image;
}

Ref<Picture> read(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the file, as cameras write it; it has to be set before
    // `read()`.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A file's name ("…@2x") must not change the picture's size.
    image.setDevicePixelRatio(1);
    return makeRef<Picture>(image);
}

} // namespace

Picture::Picture(int width, int height) : m_image(blankImage(width, height, Qt::transparent)) {}

Picture::Picture(int width, int height, int) : m_image(blankImage(width, height, Qt::white)) {}

Picture::Picture(const QImage& image) : m_image(image.convertToFormat(kFormat))
{
    if (m_image.isNull())
        throw OutOfBoundsException("A picture cannot be empty.");
}

// Defined here because `unique_ptr` needs the complete Graphics type to delete it, and the header
// only declares that class.
Picture::~Picture() = default;

Ref<Picture> Picture::forScreen(int width, int height)
{
    // Rounds a fractional ratio up: at 1.5 the buffer gets 2 pixels each way per logical pixel.
    return makeRef<Picture>(blankImage(width, height, Qt::transparent, int(std::ceil(qGuiApp->devicePixelRatio()))));
}

Ref<Picture> Picture::Open(const FolderItem& file)
{
    QImageReader reader(file.NativePath());
    return read(reader);
}

Ref<Picture> Picture::FromData(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    return read(reader);
}

QByteArray Picture::ToData(Formats format, int quality) const
{
    // JPEG knows no transparency, and would show it as black.
    const bool jpeg = format == Formats::JPEG;
    const char* name = jpeg ? "JPEG" : "PNG";
    QBuffer buffer;
    if (!(jpeg ? onWhite(image()) : image()).save(&buffer, name, jpeg ? quality : -1))
        throw UnsupportedFormatException(QString("The picture cannot be written as %1.").arg(name));
    return buffer.data();
}

void Picture::Save(const FolderItem& file, Formats format, int quality) const
{
    // Encoding comes first, so a picture that cannot be encoded throws before the file is touched.
    file.writeAll(ToData(format, quality));
}

int Picture::Width() const
{
    return qRound(m_image.deviceIndependentSize().width());
}

int Picture::Height() const
{
    return qRound(m_image.deviceIndependentSize().height());
}

Graphics& Picture::Graphics()
{
    if (!m_graphics)
        m_graphics = std::make_unique<::Graphics>(m_image);
    return *m_graphics;
}

void Picture::ApplyMask(const Ref<Picture>& mask)
{
    // Transparent parts of the mask turn white and thus clear. The mask is stretched to the stored
    // pixels of this picture, without keeping its proportions.
    QImage grey = onWhite(mask->image()).scaled(m_image.size()).convertToFormat(QImage::Format_Grayscale8);
    // Black, grey level 0, becomes opacity 255, and white becomes 0.
    grey.invertPixels();
    m_opacity = reinterpreted(grey, QImage::Format_Alpha8);
}

namespace {

// One pass of a running box average along the rows, the box `radius` pixels to each side.
QImage boxBlurRows(const QImage& image, int radius)
{
    // The sums slide along the row: each step drops the pixel leaving the box and adds the one
    // entering, so the cost does not grow with the radius. With radius 1, a row of 0, 30, 60 has
    // the sums 30, 90, 150 and gives 10, 30, 50.
    QImage result(image.size(), QImage::Format_ARGB32);
    const int width = image.width();
    const int span = 2 * radius + 1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        int sum[4] = {0, 0, 0, 0};
        const auto add = [&](int x, int sign) {
            // Beyond either end the border pixel is repeated, so the box always holds `span`
            // values.
            const QRgb pixel = in[std::clamp(x, 0, width - 1)];
            sum[0] += sign * qRed(pixel);
            sum[1] += sign * qGreen(pixel);
            sum[2] += sign * qBlue(pixel);
            sum[3] += sign * qAlpha(pixel);
        };
        for (int x = -radius; x <= radius; ++x)
            add(x, 1);
        for (int x = 0; x < width; ++x) {
            out[x] = qRgba(sum[0] / span, sum[1] / span, sum[2] / span, sum[3] / span);
            add(x - radius, -1);
            add(x + radius + 1, 1);
        }
    }
    return result;
}

QTransform quarterTurn()
{
    QTransform turn;
    turn.rotate(90);
    return turn;
}

} // namespace

Ref<Picture> Picture::Blurred(double radius) const
{
    // Three box passes each way come close to a Gaussian.
    const int box = std::max(1, int(std::lround(radius / 3)));
    // The row pass reads 32-bit pixels with plain, not premultiplied, colours.
    QImage image = m_image.convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = image.devicePixelRatio();
    // The first round blurs rows and turns the image, so that the second blurs the former columns
    // with the same code and turns it back. A radius of 9 gives boxes of 3 pixels to each side;
    // the box is never below 1.
    for (int direction = 0; direction < 2; ++direction) {
        for (int pass = 0; pass < 3; ++pass)
            image = boxBlurRows(image, box);
        image = image.transformed(direction == 0 ? quarterTurn() : quarterTurn().inverted());
    }
    // The blurred rows are written to new images of ratio 1, so the logical size has to be
    // restored.
    image.setDevicePixelRatio(ratio);
    return makeRef<Picture>(image);
}

Ref<Picture> Picture::CopyMask() const
{
    // Starts from the masked image, so the picture's own transparency counts as well as the mask.
    // Opacity 255 ends as black, which `ApplyMask` reads as opaque again.
    QImage grey = reinterpreted(image().convertToFormat(QImage::Format_Alpha8), QImage::Format_Grayscale8);
    grey.invertPixels();
    return makeRef<Picture>(grey);
}

QRect Picture::devicePixels(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        throw OutOfBoundsException(QString("The picture has no pixel at %1, %2.").arg(x).arg(y));
    const double ratio = m_image.devicePixelRatio();
    // At ratio 2, the pixel 3, 1 covers columns 6 to 7 and rows 2 to 3. The intersection matters
    // when the size was rounded up: 5 stored columns at ratio 2 count as 3 logical ones, and the
    // last has only column 4.
    return QRectF(x * ratio, y * ratio, ratio, ratio).toAlignedRect() & m_image.rect();
}

QColor Picture::Pixel(int x, int y) const
{
    // One stored pixel stands for the whole block; `SetPixel` fills all of it, so both agree.
    return m_image.pixelColor(devicePixels(x, y).topLeft());
}

void Picture::SetPixel(int x, int y, const QColor& color)
{
    const QRect pixels = devicePixels(x, y);
    for (int row = pixels.top(); row <= pixels.bottom(); ++row)
        for (int column = pixels.left(); column <= pixels.right(); ++column)
            m_image.setPixelColor(column, row, color);
}

QImage Picture::image() const
{
    if (m_opacity.isNull())
        return m_image;
    QImage result = m_image;
    QPainter painter(&result);
    // Keeps the colours of the picture and multiplies its opacity by that of the mask.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The target is in logical units because the painter applies the image's ratio itself.
    painter.drawImage(QRectF(QPointF(), result.deviceIndependentSize()), m_opacity);
    painter.end();
    return result;
}

QImage Picture::tinted(const QColor& color) const
{
    QImage result = image();
    QPainter painter(&result);
    // Takes the colour from the fill and multiplies its opacity by the picture's, so only the
    // shape remains.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    painter.end();
    return result;
}
