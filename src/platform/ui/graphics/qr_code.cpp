/*
 * Turns bytes into a QR picture with libqrencode. The library is loaded by the first call of
 * encode whose arguments pass the check, and its functions are kept for later calls. It returns a
 * square of one byte per module, whose dark modules are painted as blocks straight into the scan
 * lines before the symbol is freed.
 */
#include "platform/ui/graphics/qr_code.h"

#include "platform/base/exception.h"
#include "platform/base/loaded_library.h"

#include <qrencode.h>

namespace qr_code {

namespace {

// Loaded when first used: most runs draw no code.
#define QRENCODE_FUNCTIONS(F) F(QRcode_encodeData) F(QRcode_free)

struct Qrencode {
    LOADED_FUNCTIONS(QRENCODE_FUNCTIONS)
};

const Qrencode& qrencode()
{
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const Qrencode functions = loadFunctions<Qrencode>("libqrencode.so.4", [](const QString& failure) {
        throw RuntimeException("The QR code library could not be loaded: " + failure);
    });
    return functions;
}

} // namespace

QImage encode(const QByteArray& data, int pixelsPerModule)
{
    if (data.isEmpty() || pixelsPerModule < 1 || pixelsPerModule > 100)
        return {};
    // Version 0 lets the library choose the smallest symbol that holds the data.
    QRcode* code = qrencode().QRcode_encodeData(
        int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_H);
    if (!code)
        return {};
    const int modules = code->width;
    QImage image(modules * pixelsPerModule, modules * pixelsPerModule, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            // The lowest bit alone tells dark from light.
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int dy = 0; dy < pixelsPerModule; ++dy) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y * pixelsPerModule + dy));
                std::fill_n(line + x * pixelsPerModule, pixelsPerModule, black);
            }
        }
    qrencode().QRcode_free(code);
    return image;
}

} // namespace qr_code
