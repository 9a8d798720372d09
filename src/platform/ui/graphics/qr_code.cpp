#include "platform/ui/graphics/qr_code.h"

#include <qrencode.h>

namespace qr_code {

QImage encode(const QByteArray& data, int pixelsPerModule)
{
    if (data.isEmpty() || pixelsPerModule < 1 || pixelsPerModule > 100)
        return {};
    QRcode* code =
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_H);
    if (!code)
        return {};
    const int modules = code->width;
    QImage image(modules * pixelsPerModule, modules * pixelsPerModule, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int dy = 0; dy < pixelsPerModule; ++dy) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y * pixelsPerModule + dy));
                std::fill_n(line + x * pixelsPerModule, pixelsPerModule, black);
            }
        }
    QRcode_free(code);
    return image;
}

} // namespace qr_code
