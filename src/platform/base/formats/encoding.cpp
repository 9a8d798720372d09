/*
 * Converts bytes to and from Base64, named character sets and other text forms, and makes GUIDs.
 * An empty optional means that the bytes could not be read in the way asked for. textOfBytes()
 * builds on markedText() and falls back step by step, so it gives a text for any input.
 */
#include "platform/base/formats/encoding.h"

#include <QStringDecoder>
#include <QUuid>

namespace encoding {

namespace {

// The character at index i stands for byte 128 + i, so the order matters. The assertion below
// notices a missing character but not two that are swapped.
constexpr QStringView kMacRomanUpperHalf =
    u"ÄÅÇÉÑÖÜáàâäãåçéèêëíìîïñóòôöõúùûü†°¢£§•¶ß®©™´¨≠ÆØ∞±≤≥¥µ∂∑∏π∫ªºΩæø"
    u"¿¡¬√ƒ≈∆«»…\u00A0ÀÃÕŒœ–—“”‘’÷◊ÿŸ⁄€‹›ﬁﬂ‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ\uF8FFÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ";
static_assert(kMacRomanUpperHalf.size() == 128);

} // namespace

QByteArray toBase64(const QByteArray& bytes, int lineLength)
{
    const QByteArray base64 = bytes.toBase64();
    if (lineLength <= 0)
        return base64;
    // 100 bytes make 136 characters, which at a length of 76 give lines of 76 and 60. No line
    // break follows the last.
    QByteArrayList lines;
    for (qsizetype start = 0; start < base64.size(); start += lineLength)
        lines << base64.mid(start, lineLength);
    return lines.join("\r\n");
}

QByteArray fromBase64(const QByteArray& base64)
{
    return QByteArray::fromBase64(base64);
}

QString toUrlComponent(const QString& text)
{
    // The text is encoded as UTF-8 first, so "é" becomes "%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray toMacRoman(const QString& text)
{
    QByteArray bytes;
    // A character outside the basic plane comes as two surrogates. The high one gives "?" and the
    // low one nothing, so it counts once.
    for (const QChar character : text) {
        if (character.unicode() < 128)
            bytes += character.toLatin1();
        else if (const qsizetype index = kMacRomanUpperHalf.indexOf(character); index >= 0)
            bytes += char(128 + index);
        else if (!character.isLowSurrogate())
            bytes += '?';
    }
    return bytes;
}

std::optional<QString> decode(const QByteArray& bytes, const QString& characterSet)
{
    const QByteArray name = characterSet.trimmed().toLatin1();
    if (name.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder.decode(bytes));
}

std::optional<QString> markedText(const QByteArray& bytes)
{
    static const std::pair<QByteArrayView, QStringConverter::Encoding> marks[] = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8},
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE}};
    for (const auto& [mark, kind] : marks) {
        if (!bytes.startsWith(mark))
            continue;
        const QByteArrayView rest = QByteArrayView(bytes).sliced(mark.size());
        // UTF-16 comes in units of two bytes, so an odd rest cannot be whole.
        if (kind != QStringConverter::Utf8 && rest.size() % 2 != 0)
            return std::nullopt;
        // The mark is already cut off, so a second one is kept as a character of the text.
        QStringDecoder decoder(kind, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        QString text = decoder.decode(rest);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QString textOfBytes(const QByteArray& bytes)
{
    if (auto marked = markedText(bytes))
        return *std::move(marked);
    const QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 turns into replacement characters and does not convert back to the same bytes.
    // A lone 0xE9 fails this way and is read as "é".
    return text.toUtf8() == bytes ? text : QString::fromLatin1(bytes);
}

} // namespace encoding

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
