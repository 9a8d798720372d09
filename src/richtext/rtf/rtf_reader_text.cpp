// The text of a document as it reaches the hooks: decoded from the code page of its font or of the document, from
// hexadecimal escapes and Unicode characters with their stand-ins.
#include "richtext/rtf/code_page_decoder.h"
#include "richtext/rtf/rtf_parameters.h"
#include "richtext/rtf/rtf_reader.h"

#include <QVarLengthArray>

#include <string_view>

using rtf_parameters::viewOf;

namespace {

// The byte of a hexadecimal escape; 0 where a digit is not one.
uint hexValue(std::string_view digits)
{
    uint value = 0;
    for (const char c : digits) {
        // 16 lies outside the range of a digit and marks a character that is not hexadecimal.
        const uint digit = c >= '0' && c <= '9'   ? uint(c - '0')
                           : c >= 'a' && c <= 'f' ? uint(c - 'a' + 10)
                           : c >= 'A' && c <= 'F' ? uint(c - 'A' + 10)
                                                  : 16;
        if (digit == 16)
            return 0;
        // "e9" gives 14, then 14 * 16 + 9 = 233.
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

// Turns the character set of a font into the name of a code page. An empty result is no error: it
// makes DecodeTextData fall back to the document's own encoding.
QByteArray RTFReader::GetCharacterSetEncoding(qint64 characterSet)
{
    switch (characterSet) {
    case 0:
    case 2:
    case 3: return "CP1252";
    case 77: return "MACINTOSH";
    case 78:
    case 128: return "CP932";
    case 79:
    case 129: return "CP949";
    case 80:
    case 134: return "CP936";
    case 81:
    case 136: return "CP950";
    case 82:
    case 130: return "JOHAB";
    case 88: return "MAC-CENTRALEUROPE";
    case 89: return "MAC-CYRILLIC";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    case 254:
    case 255: return "CP437";
    default:
        // 1 (the default character set) and the unknown ones read in the document's code page.
        return {};
    }
}

// Neighbouring escapes are gathered and decoded in one go, because a character of an East Asian
// code page may span two of them: \'82\'a0 in CP932 is one character, and each byte alone would be
// read wrongly.
void RTFReader::readHexRun(RTFLexer& lexer, const RTFLexer::Token& first)
{
    // Mostly one or two escapes, read without allocating.
    QVarLengthArray<char, 64> bytes;
    RTFLexer::Token token = first;
    for (;;) {
        bytes.append(char(hexValue(viewOf(lexer, token.Value))));
        if (!lexer.NextToken(token))
            break;
        if (token.Kind != RTFLexer::HexValue) {
            // The token that ends the run has not been handled yet, so it goes back to the lexer.
            lexer.Rewind(token);
            break;
        }
    }
    const QString decoded = DecodeTextData(QByteArrayView(bytes.data(), bytes.size()));
    // Names take the text as escaped, so that a ";" among the bytes does not end them. In the
    // destinations not listed here the text is dropped.
    if (m_state.destination == Destination::FontTable)
        fontTableText(decoded, true);
    else if (m_state.destination == Destination::StyleSheet)
        styleSheetText(decoded, true);
    else if (m_state.destination == Destination::Body || m_state.destination == Destination::FieldInstruction)
        text(decoded);
}

QString RTFReader::DecodeTextData(QByteArrayView bytes)
{
    if (CodePageDecoder::isAscii(bytes))
        return QString::fromLatin1(bytes);
    // A name in the font table is in the character set of its own entry.
    qint64 characterSet = oStyleAttributes.font.characterSet;
    if (m_state.destination == Destination::FontTable) {
        const auto entry = dictFonts.find(m_fontNumber);
        // A missing entry gives -1, which no case of GetCharacterSetEncoding matches, so the name
        // is read in the document's encoding.
        characterSet = entry == dictFonts.end() ? -1 : entry->second.characterSet;
    }
    // The code page of the last text serves again while the character set and the document's page stay.
    if (characterSet != m_decodedCharacterSet || oEncoding != m_decodedDocumentEncoding) {
        // The document's encoding is part of the key because the result may be that very encoding:
        // a later \ansicpg has to bring about a new choice.
        m_decodedCharacterSet = characterSet;
        m_decodedDocumentEncoding = oEncoding;
        // The font's character set comes first, and the document's encoding steps in when that
        // gives no name or one the decoder does not know. In a CP1251 document, \fcharset238 asks
        // for CP1250 and \fcharset1 reads as CP1251.
        m_decodedEncoding = GetCharacterSetEncoding(characterSet);
        if (m_decodedEncoding.isEmpty() || !m_decoder->knows(m_decodedEncoding))
            m_decodedEncoding = oEncoding;
    }
    return m_decoder->decode(m_decodedEncoding, bytes);
}

// Both forms return a reference to the one m_buffer, so the next call of either overwrites the
// text. Whoever needs it longer has to copy it.
const QString& RTFReader::bufferedText(QByteArrayView ascii)
{
    m_buffer.resize(ascii.size());
    QChar* out = m_buffer.data();
    // The cast through uchar keeps a byte above 127 from turning negative where char is signed.
    for (const char c : ascii)
        *out++ = QChar(char16_t(uchar(c)));
    return m_buffer;
}

const QString& RTFReader::bufferedText(QChar character)
{
    m_buffer.resize(1);
    m_buffer.data()[0] = character;
    return m_buffer;
}

void RTFReader::text(const QString& text)
{
    if (m_state.destination == Destination::FieldInstruction)
        fldinstText += text;
    else
        EmitTextSegment(text);
}

void RTFReader::EmitTextSegment(const QString& text)
{
    if (m_state.destination == Destination::FontTable)
        fontTableText(text, true);
    else if (m_state.destination == Destination::StyleSheet)
        styleSheetText(text, true);
    else if (m_state.destination == Destination::FieldInstruction)
        fldinstText += text;
    else if (shows())
        TextSegment(text);
}

void RTFReader::EmitEscapedCharacter(const QString& text)
{
    if (m_state.destination == Destination::FieldInstruction)
        fldinstText += text;
    else if (shows())
        EscapedCharacter(text);
}

// A high surrogate still waiting when something else arrives has lost its partner, and U+FFFD
// takes its place.
void RTFReader::flushSurrogate()
{
    if (!m_highSurrogate)
        return;
    m_highSurrogate = 0;
    EmitTextSegment(QString(QChar(0xFFFD)));
}

void RTFReader::unicodeCharacter(const RTFLexer::Token& token, RTFLexer& lexer)
{
    qint64 value = lexer.GetNumber(token.Value);
    if (value < 0 && value >= -32768)
        value += 65536;
    // The line separator ends the paragraph, as \line does.
    if (value == 0x2028) {
        flushSurrogate();
        paragraphBreak();
    } else if (value >= 0xD800 && value <= 0xDBFF) {
        // Of two high surrogates in a row, the first becomes U+FFFD and the second waits.
        flushSurrogate();
        m_highSurrogate = char16_t(value);
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
        if (m_highSurrogate) {
            const char16_t pair[2] = {m_highSurrogate, char16_t(value)};
            m_highSurrogate = 0;
            EmitTextSegment(QString(reinterpret_cast<const QChar*>(pair), 2));
        } else {
            EmitTextSegment(QString(QChar(0xFFFD)));
        }
    } else {
        flushSurrogate();
        // This catches 0, values below -32768, which were not shifted above, and those past the
        // end of Unicode.
        if (value <= 0 || value > 0x10FFFF) {
            EmitTextSegment(QString(QChar(0xFFFD)));
        } else {
            const char32_t c = char32_t(value);
            if (c <= 0xFFFF) {
                EmitTextSegment(bufferedText(QChar(char16_t(c))));
            } else {
                EmitTextSegment(QString::fromUcs4(&c, 1));
            }
        }
    }
    const qint64 skip = oStyleAttributes.unicodeSkipCount;
    if (skip > 0)
        Skip(lexer, skip);
}

// A character of plain text counts as one, and so does any other whole token, such as a
// hexadecimal escape. A brace ends the skipping early and is put back, since swallowing it would
// upset the nesting of groups.
void RTFReader::Skip(RTFLexer& lexer, qint64 count)
{
    RTFLexer::Token token;
    while (count > 0 && lexer.NextToken(token)) {
        switch (token.Kind) {
        case RTFLexer::GroupStart:
        case RTFLexer::GroupEnd: lexer.Rewind(token); return;
        case RTFLexer::Text:
            if (count >= token.Value.Length) {
                count -= token.Value.Length;
            } else {
                // Only the front of the text is skipped: with a count of 1, "?abc" is read again
                // from "abc".
                lexer.Rewind(token.Value.Start + count);
                return;
            }
            break;
        default: --count; break;
        }
    }
}
