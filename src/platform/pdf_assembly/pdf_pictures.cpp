// Storing a picture anew at a lower resolution.
#include "platform/pdf_assembly/pdf_pictures.h"

#include <QImage>

namespace pdf_internal {

// Decodes an image, scales it and puts the raw samples back into the same stream object, so that
// whatever refers to it gets the smaller one. The size is in points, 72 to the inch: 144 points at
// a resolution of 150 ask for ceil(144 / 72 * 150) = 300 samples. A return before the replacement
// leaves the image untouched.
void downsample(QPDFObjectHandle image, std::pair<double, double> size, int resolution)
{
    QPDFObjectHandle dict = image.getDict();
    const std::string space = dict.getKey("/ColorSpace").isName() ? dict.getKey("/ColorSpace").getName() : "";
    const int components = space == "/DeviceRGB" ? 3 : space == "/DeviceGray" ? 1 : 0;
    if (!components || !dict.getKey("/BitsPerComponent").isInteger() ||
        dict.getKey("/BitsPerComponent").getIntValue() != 8 || dict.hasKey("/SMask") || dict.hasKey("/Mask") ||
        !dict.getKey("/Width").isInteger() || !dict.getKey("/Height").isInteger())
        return;
    const int width = dict.getKey("/Width").getIntValueAsInt();
    const int height = dict.getKey("/Height").getIntValueAsInt();
    const int wantedWidth = std::max(1, int(std::ceil(size.first / 72 * resolution)));
    const int wantedHeight = std::max(1, int(std::ceil(size.second / 72 * resolution)));
    // Both directions have to shrink: an image that already fits in one of them is left whole.
    if (width <= wantedWidth || height <= wantedHeight || width > 30000 || height > 30000)
        return;
    const auto data = image.getStreamData(qpdf_dl_all);
    const size_t line = size_t(width) * size_t(components);
    // The rows are read without padding, so shorter data would let the scaling read past the
    // buffer.
    if (data->getSize() < line * size_t(height))
        return;
    const QImage source(data->getBuffer(), width, height, qsizetype(line),
                        components == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const QImage smaller = source.scaled(wantedWidth, wantedHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::string samples;
    samples.reserve(size_t(wantedWidth) * size_t(wantedHeight) * size_t(components));
    // QImage pads its rows to four bytes, a PDF does not: of a 5 pixel RGB row, 15 of 16 bytes are
    // taken.
    for (int y = 0; y < smaller.height(); ++y)
        samples.append(reinterpret_cast<const char*>(smaller.constScanLine(y)),
                       size_t(wantedWidth) * size_t(components));
    // The null filter removes the old one, which would otherwise be applied to raw samples.
    image.replaceStreamData(samples, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(wantedWidth));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(wantedHeight));
}

} // namespace pdf_internal
