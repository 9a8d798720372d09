// QR codes (ISO/IEC 18004) as pictures.
#pragma once

#include <QByteArray>
#include <QImage>

namespace qr_code {

// The bytes in 8-bit mode at error correction level H, black on white with no border. A null image when the data
// do not fit into a code.
QImage encode(const QByteArray& data, int pixelsPerModule = 3);

} // namespace qr_code
