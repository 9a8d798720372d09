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

} // namespace encoding

// A new random GUID in upper case, without braces.
QString newGuid();
