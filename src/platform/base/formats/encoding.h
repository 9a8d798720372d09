// Conversions between bytes and text.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace encoding {

constexpr int kMimeLineLength = 76;

// With a line length above 0, lines are separated by CR LF.
QByteArray toBase64(const QByteArray& bytes, int lineLength = 0);
// Skips line breaks and whatever else is not Base64.
QByteArray fromBase64(const QByteArray& base64);

// Percent-encodes everything but letters, digits and "-._~".
QString toUrlComponent(const QString& text);

// Characters that Mac Roman lacks become "?".
QByteArray toMacRoman(const QString& text);

// Bytes in the character set of that name (any that the toolkit or ICU knows, the letter case ignored); none for a
// name that neither knows.
std::optional<QString> decode(const QByteArray& bytes, const QString& characterSet);

// Bytes that begin with a byte order mark, read in the encoding that it names (UTF-8, or UTF-16 in either order),
// without the mark; none where there is no mark or the rest is not in that encoding.
std::optional<QString> markedText(const QByteArray& bytes);

// Text of a file or of an answer that names no character set: by its byte order mark, else UTF-8 where the bytes are
// that, and otherwise one character for each byte, so that none is lost.
QString textOfBytes(const QByteArray& bytes);

} // namespace encoding

// A new random GUID in upper case, without braces.
QString newGuid();
