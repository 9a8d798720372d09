#include "richtext/rtf/rtf_reader.h"

#include "richtext/rtf/code_page_decoder.h"
#include "richtext/rtf/rtf_parameters.h"

#include <QVarLengthArray>

#include <string_view>
#include <unordered_map>

using rtf_parameters::bounded;
using rtf_parameters::roundHalfAway;
using rtf_parameters::viewOf;

namespace {

enum Word {
    wAnsi,
    wMac,
    wPc,
    wPca,
    wAnsicpg,
    wUc,
    wU,
    wColortbl,
    wStylesheet,
    wFonttbl,
    wSkip,
    wField,
    wFldinst,
    wFldrslt,
    wPaperw,
    wPaperh,
    wMargl,
    wMargr,
    wMargt,
    wMargb,
    wF,
    wFs,
    wB,
    wI,
    wUl,
    wUlnone,
    wStrike,
    wShad,
    wSuper,
    wSub,
    wNosupersub,
    wCs,
    wCf,
    wCb,
    wShadc,
    wShado,
    wShadr,
    wShadx,
    wExpndtw,
    wPlain,
    wPar,
    wPage,
    wPard,
    wQl,
    wQc,
    wQr,
    wQj,
    wSa,
    wSb,
    wSl,
    wCbpat,
    wLi,
    wRi,
    wFi,
    wTldot,
    wTlul,
    wTlhyph,
    wTlmdot,
    wTx,
    wTab,
    wCell,
    wRow,
    wHidden,
    wFootnoteMark,
    wQuote,
    wDoubleQuote,
    wBullet,
    wEndash,
    wEmdash,
    wEmspace,
    wEnspace,
    wQmspace
};

// Control words are a few letters long: a simple hash of them takes a fraction of the general one.
struct WordHash {
    size_t operator()(std::string_view word) const noexcept
    {
        size_t hash = 14695981039346656037ULL;
        for (const char c : word)
            hash = (hash ^ uchar(c)) * 1099511628211ULL;
        return hash;
    }
};

const std::unordered_map<std::string_view, Word, WordHash>& words()
{
    static const std::unordered_map<std::string_view, Word, WordHash> table = {
        {"\\ansi", wAnsi},
        {"\\mac", wMac},
        {"\\pc", wPc},
        {"\\pca", wPca},
        {"\\ansicpg", wAnsicpg},
        {"\\uc", wUc},
        {"\\u", wU},
        {"\\colortbl", wColortbl},
        {"\\fonttbl", wFonttbl},
        // Destinations that hold no text of the document.
        {"\\pict", wSkip},
        {"\\info", wSkip},
        {"\\stylesheet", wStylesheet},
        {"\\header", wSkip},
        {"\\headerl", wSkip},
        {"\\headerr", wSkip},
        {"\\headerf", wSkip},
        {"\\footer", wSkip},
        {"\\footerl", wSkip},
        {"\\footerr", wSkip},
        {"\\footerf", wSkip},
        {"\\footnote", wSkip},
        // The text for readers without nested tables, where the nested table itself is read.
        {"\\nonesttables", wSkip},
        {"\\annotation", wSkip},
        {"\\nonshppict", wSkip},
        {"\\datafield", wSkip},
        {"\\objdata", wSkip},
        {"\\listtable", wSkip},
        {"\\listoverridetable", wSkip},
        {"\\revtbl", wSkip},
        {"\\rsidtbl", wSkip},
        {"\\xe", wSkip},
        {"\\tc", wSkip},
        {"\\txe", wSkip},
        {"\\bkmkstart", wSkip},
        {"\\bkmkend", wSkip},
        {"\\mmath", wSkip},
        {"\\mbrk", wSkip},
        {"\\msmall", wSkip},
        {"\\mdisp", wSkip},
        {"\\ml", wSkip},
        {"\\mr", wSkip},
        {"\\mdef", wSkip},
        {"\\mwrap", wSkip},
        {"\\mint", wSkip},
        {"\\mnary", wSkip},
        {"\\field", wField},
        {"\\fldinst", wFldinst},
        {"\\fldrslt", wFldrslt},
        {"\\paperw", wPaperw},
        {"\\paperh", wPaperh},
        {"\\margl", wMargl},
        {"\\margr", wMargr},
        {"\\margt", wMargt},
        {"\\margb", wMargb},
        {"\\f", wF},
        {"\\fs", wFs},
        {"\\b", wB},
        {"\\i", wI},
        {"\\ul", wUl},
        {"\\ulnone", wUlnone},
        {"\\strike", wStrike},
        {"\\shad", wShad},
        {"\\super", wSuper},
        {"\\sub", wSub},
        {"\\nosupersub", wNosupersub},
        {"\\cs", wCs},
        {"\\cf", wCf},
        {"\\cb", wCb},
        {"\\chcbpat", wCb},
        {"\\shadc", wShadc},
        {"\\shado", wShado},
        {"\\shadr", wShadr},
        {"\\shadx", wShadx},
        {"\\expndtw", wExpndtw},
        {"\\plain", wPlain},
        {"\\par", wPar},
        {"\\line", wPar},
        {"\\page", wPage},
        {"\\pagebb", wPage},
        {"\\pard", wPard},
        {"\\ql", wQl},
        {"\\qc", wQc},
        {"\\qr", wQr},
        {"\\qj", wQj},
        {"\\sa", wSa},
        {"\\sb", wSb},
        {"\\sl", wSl},
        {"\\cbpat", wCbpat},
        {"\\li", wLi},
        {"\\ri", wRi},
        {"\\fi", wFi},
        {"\\tldot", wTldot},
        {"\\tlul", wTlul},
        {"\\tlhyph", wTlhyph},
        {"\\tlmdot", wTlmdot},
        {"\\tx", wTx},
        {"\\tab", wTab},
        // The document has no tables: a cell ends with a tab and a row with the paragraph, so that the text of the
        // cells stays apart.
        {"\\cell", wCell},
        {"\\nestcell", wCell},
        {"\\row", wRow},
        {"\\nestrow", wRow},
        {"\\v", wHidden},
        // The number of the footnote, where it is referred to.
        {"\\chftn", wFootnoteMark},
        {"\\lquote", wQuote},
        {"\\rquote", wQuote},
        {"\\ldblquote", wDoubleQuote},
        {"\\rdblquote", wDoubleQuote},
        {"\\bullet", wBullet},
        {"\\endash", wEndash},
        {"\\emdash", wEmdash},
        {"\\emspace", wEmspace},
        {"\\enspace", wEnspace},
        {"\\qmspace", wQmspace},
    };
    return table;
}

// The byte of a hexadecimal escape; 0 where a digit is not one.
uint hexValue(std::string_view digits)
{
    uint value = 0;
    for (const char c : digits) {
        const uint digit = c >= '0' && c <= '9'   ? uint(c - '0')
                           : c >= 'a' && c <= 'f' ? uint(c - 'a' + 10)
                           : c >= 'A' && c <= 'F' ? uint(c - 'A' + 10)
                                                  : 16;
        if (digit == 16)
            return 0;
        value = value * 16 + digit;
    }
    return value;
}

// Where the last link keyword of an instruction starts, outside quoted arguments; -1 if it has none.
qsizetype lastLinkKeyword(const QString& instruction)
{
    static const QString keyword = QStringLiteral("HYPERLINK");
    qsizetype found = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < instruction.size(); ++i) {
        const QChar c = instruction[i];
        if (quoted && c == '\\' && i + 1 < instruction.size() &&
            (instruction[i + 1] == '\\' || instruction[i + 1] == '"')) {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (i == 0 || !instruction[i - 1].isLetterOrNumber()) &&
                   QStringView(instruction).mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0) {
            found = i;
        }
    }
    return found;
}

// The target of a field's instruction: the first argument after its last link keyword, with its quotes and blanks
// gone; a bookmark in the same document ("\l") gets a "#" in front. Empty for an instruction of another kind.
QString linkTarget(const QString& instruction)
{
    const qsizetype keyword = lastLinkKeyword(instruction);
    if (keyword < 0)
        return {};
    const QString text = instruction.mid(keyword + 9);
    QString anchor;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (text[i] == '\\') {
            const QChar kind = i + 1 < n ? text[i + 1] : QChar();
            i += 2;
            if (kind == 'l')
                anchor = QStringLiteral("#");
            else if (kind == 'o' || kind == 't') {
                // A tip or a frame: its argument is not the target.
                while (i < n && text[i].isSpace())
                    ++i;
                if (i < n && text[i] == '"') {
                    const qsizetype close = text.indexOf('"', i + 1);
                    i = close < 0 ? n : close + 1;
                } else {
                    while (i < n && !text[i].isSpace())
                        ++i;
                }
            }
            continue;
        }
        QString target;
        if (text[i] == '"') {
            // Inside the quotes a doubled backslash stands for one, as in "C:\\docs", and a backslash before a
            // quote for the quote; a backslash before anything else is one of the target's own.
            for (qsizetype j = i + 1; j < n && text[j] != '"'; ++j) {
                if (text[j] == '\\' && j + 1 < n && (text[j + 1] == '\\' || text[j + 1] == '"'))
                    ++j;
                target += text[j];
            }
        } else {
            qsizetype end = i;
            while (end < n && !text[end].isSpace())
                ++end;
            target = text.mid(i, end - i);
        }
        target = target.trimmed();
        return target.isEmpty() ? QString() : anchor + target;
    }
    return {};
}

} // namespace

RTFReader::RTFReader() : m_decoder(std::make_unique<CodePageDecoder>()) {}

RTFReader::~RTFReader() = default;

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

void RTFReader::parse(const QByteArray& rtf)
{
    StartOfParsing();
    RTFLexer lexer(rtf);
    RTFLexer::Token token;
    while (lexer.NextToken(token))
        handle(lexer, token);
    flushSurrogate();
    EndOfParsing(oDocumentAttributes);
}

void RTFReader::handle(RTFLexer& lexer, const RTFLexer::Token& token)
{
    // A fallback count may stand between the two halves of a pair.
    if (m_highSurrogate &&
        !(token.Kind == RTFLexer::ControlWord && (viewOf(lexer, token.Name) == std::string_view("\\u") ||
                                                  viewOf(lexer, token.Name) == std::string_view("\\uc"))))
        flushSurrogate();
    if (m_ignorable && token.Kind != RTFLexer::ControlWord) {
        m_ignorable = false;
        if (token.Kind != RTFLexer::GroupEnd)
            SkipUnsupportedGroup();
    }
    switch (token.Kind) {
    case RTFLexer::GroupStart: groupStart(); return;
    case RTFLexer::GroupEnd: groupEnd(); return;
    case RTFLexer::NoToken:
    case RTFLexer::Invalid: return;
    default: break;
    }
    const Destination destination = m_state.destination;
    if (destination == Destination::Skip)
        return;
    switch (token.Kind) {
    case RTFLexer::ControlWord: {
        const std::string_view name = viewOf(lexer, token.Name);
        if (destination == Destination::FieldInstruction && m_fieldPictureAt < 0 &&
            (name == std::string_view("\\pict") || name == std::string_view("\\shppict") ||
             name == std::string_view("\\nonshppict")))
            m_fieldPictureAt = fldinstText.size();
        if (m_ignorable) {
            m_ignorable = false;
            // Of the destinations that may be ignored, only a field's instruction and the rows of a nested table,
            // whose ends end their paragraphs, are read.
            if (name != std::string_view("\\fldinst") && name != std::string_view("\\nesttableprops") &&
                !(destination == Destination::StyleSheet && name == std::string_view("\\cs"))) {
                SkipUnsupportedGroup();
                return;
            }
        }
        // The body's words are looked up without a copy of their name.
        if (destination != Destination::FontTable && destination != Destination::ColorTable &&
            destination != Destination::StyleSheet) {
            ParseControlWord(token, lexer);
            return;
        }
        const QByteArray word = lexer.GetText(token.Name);
        const bool table = destination == Destination::FontTable || destination == Destination::StyleSheet;
        // Names in the tables may hold escaped characters, and say how many fallback characters follow them.
        if (table && word == "\\u")
            unicodeCharacter(token, lexer);
        else if (table && word == "\\uc")
            oStyleAttributes.unicodeSkipCount = std::clamp<qint64>(lexer.GetNumber(token.Value), 0, 16);
        else if (destination == Destination::FontTable)
            fontTableWord(word, lexer.GetNumber(token.Value));
        else if (destination == Destination::ColorTable)
            colorTableWord(word, lexer.GetNumber(token.Value));
        else if (destination == Destination::StyleSheet)
            styleSheetWord(word, token, lexer);
        else
            ParseControlWord(token, lexer);
        return;
    }
    case RTFLexer::ControlSymbol: ParseControlSymbol(token, lexer); return;
    case RTFLexer::HexValue: readHexRun(lexer, token); return;
    case RTFLexer::Text: {
        if (token.Value.Length == 0)
            return;
        // Read in place: most of a document is text.
        const std::string_view view = viewOf(lexer, token.Value);
        const QByteArrayView bytes(view.data(), qsizetype(view.size()));
        if (destination == Destination::ColorTable)
            colorTableText(bytes);
        else if (destination == Destination::FontTable)
            fontTableText(DecodeTextData(bytes));
        else if (destination == Destination::StyleSheet)
            styleSheetText(DecodeTextData(bytes));
        else if (CodePageDecoder::isAscii(bytes))
            text(bufferedText(bytes));
        else
            text(DecodeTextData(bytes));
        return;
    }
    default: return;
    }
}

void RTFReader::groupStart()
{
    ++iGroupLevel;
    if (m_state.destination == Destination::StyleSheet && iGroupLevel == m_styleSheetLevel + 1)
        newStyleEntry();
    if (qint64(m_saved.size()) >= kMaxSavedGroups) {
        ++m_unsaved;
        return;
    }
    m_state.style = oStyleAttributes;
    m_saved.push_back(m_state);
}

void RTFReader::groupEnd()
{
    if (m_paragraphPending && !m_pendingLookTaken && iGroupLevel == m_pendingLevel) {
        m_pendingLook = oStyleAttributes;
        m_pendingLookTaken = true;
    }
    --iGroupLevel;
    m_ignorable = false;
    if (m_unsaved > 0) {
        --m_unsaved;
        return;
    }
    if (m_saved.empty()) {
        // A brace that closes nothing: the text after it starts plain.
        oStyleAttributes.reset();
        return;
    }
    const Destination leaving = m_state.destination;
    m_state = std::move(m_saved.back());
    m_saved.pop_back();
    oStyleAttributes = m_state.style;
    // Of an instruction that holds a picture, only a link keyword before the picture makes the field a link; the
    // target is then that of the last keyword, wherever it stands.
    if (leaving == Destination::FieldInstruction && m_state.destination != Destination::FieldInstruction) {
        const bool link = lastLinkKeyword(m_fieldPictureAt < 0 ? fldinstText : fldinstText.left(m_fieldPictureAt)) >= 0;
        m_state.fieldTarget = link ? linkTarget(fldinstText) : QString();
    }
    if (leaving == Destination::ColorTable && m_state.destination != Destination::ColorTable && arColors.empty())
        arColors.push_back(QColor(0, 0, 0));
}

void RTFReader::SkipUnsupportedGroup()
{
    m_state.destination = Destination::Skip;
}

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
            lexer.Rewind(token);
            break;
        }
    }
    const QString decoded = DecodeTextData(QByteArrayView(bytes.data(), bytes.size()));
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
        characterSet = entry == dictFonts.end() ? -1 : entry->second.characterSet;
    }
    // The code page of the last text serves again while the character set and the document's page stay.
    if (characterSet != m_decodedCharacterSet || oEncoding != m_decodedDocumentEncoding) {
        m_decodedCharacterSet = characterSet;
        m_decodedDocumentEncoding = oEncoding;
        m_decodedEncoding = GetCharacterSetEncoding(characterSet);
        if (m_decodedEncoding.isEmpty() || !m_decoder->knows(m_decodedEncoding))
            m_decodedEncoding = oEncoding;
    }
    return m_decoder->decode(m_decodedEncoding, bytes);
}

const QString& RTFReader::bufferedText(QByteArrayView ascii)
{
    m_buffer.resize(ascii.size());
    QChar* out = m_buffer.data();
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

void RTFReader::paragraphBreak()
{
    if (m_state.destination != Destination::Body)
        return;
    NewParagraph();
    oParagraphAttributes.pageBreak = false;
    m_paragraphPending = false;
}

void RTFReader::flushSurrogate()
{
    if (!m_highSurrogate)
        return;
    m_highSurrogate = 0;
    EmitTextSegment(QString(QChar(0xFFFD)));
}

void RTFReader::ParseControlSymbol(const RTFLexer::Token& token, RTFLexer& lexer)
{
    const std::string_view symbol = viewOf(lexer, token.Name);
    if (symbol.size() != 2)
        return;
    switch (symbol[1]) {
    case '*': m_ignorable = true; break;
    case '~':
        if (shows())
            NonbreakingSpace();
        else
            text(QStringLiteral(" "));
        break;
    case '_':
        if (shows())
            NonbreakingHyphen();
        else
            text(QStringLiteral("-"));
        break;
    case '-':
        if (shows())
            HyphenationPoint();
        break;
    case '\\':
    case '{':
    case '}':
        if (m_state.destination == Destination::FontTable)
            fontTableText(QString(QChar(symbol[1])), true);
        else if (m_state.destination == Destination::StyleSheet)
            styleSheetText(QString(QChar(symbol[1])), true);
        else
            EmitEscapedCharacter(QString(QChar(symbol[1])));
        break;
    case '\r':
    case '\n': paragraphBreak(); break;
    default: break;
    }
}

void RTFReader::unicodeCharacter(const RTFLexer::Token& token, RTFLexer& lexer)
{
    qint64 value = lexer.GetNumber(token.Value);
    if (value < 0 && value >= -32768)
        value += 65536;
    if (value == 0x2028) {
        flushSurrogate();
        paragraphBreak();
    } else if (value >= 0xD800 && value <= 0xDBFF) {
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
                lexer.Rewind(token.Value.Start + count);
                return;
            }
            break;
        default: --count; break;
        }
    }
}

void RTFReader::addTabStop(qint64 position)
{
    auto& stops = oParagraphAttributes.tabStops;
    if (stops.size() > 1000)
        return;
    const qint64 leader = hasTabLeading ? oParagraphAttributes.Leader : 0;
    stops.push_back(QString::number(leader) + ';' + QString::number(bounded(position, 1'000'000)));
    hasTabLeading = false;
}

void RTFReader::ParseControlWord(const RTFLexer::Token& token, RTFLexer& lexer)
{
    const auto& table = words();
    const auto found = table.find(viewOf(lexer, token.Name));
    if (found == table.end())
        return;
    const std::string_view parameter = viewOf(lexer, token.Value);
    const qint64 n = bounded(lexer.GetNumber(token.Value));
    const bool on = parameter != std::string_view("0");
    RTFStyleAttributes& style = oStyleAttributes;
    RTFParagraphAttributes& paragraph = oParagraphAttributes;
    const auto quote = [this](const char* text) { EmitTextSegment(QString::fromUtf8(text)); };
    switch (found->second) {
    case wAnsi: oEncoding = "CP1252"; break;
    case wMac: oEncoding = "MACINTOSH"; break;
    case wPc: oEncoding = "CP437"; break;
    case wPca: oEncoding = "CP850"; break;
    case wAnsicpg: {
        iUnicodeCodepage = n;
        const QByteArray name = n == 10000   ? QByteArray("MACINTOSH")
                                : n == 65001 ? QByteArray("UTF-8")
                                             : "CP" + QByteArray::number(n);
        if (n > 0 && m_decoder->knows(name))
            oEncoding = name;
        break;
    }
    case wUc: style.unicodeSkipCount = std::clamp<qint64>(n, 0, 16); break;
    case wU: unicodeCharacter(token, lexer); break;
    case wColortbl:
        m_state.destination = Destination::ColorTable;
        m_red = m_green = m_blue = -1;
        break;
    case wStylesheet:
        m_state.destination = Destination::StyleSheet;
        m_styleSheetLevel = iGroupLevel;
        newStyleEntry();
        break;
    case wFonttbl:
        m_state.destination = Destination::FontTable;
        // Text before the first entry names the preset font.
        dictFonts[2147483647] = RTFFont{77, QStringLiteral("Symbol")};
        m_fontNumber = 2147483647;
        m_fontNameDone = false;
        break;
    case wSkip: SkipUnsupportedGroup(); break;
    case wField: m_state.fieldTarget.clear(); break;
    case wFldinst:
        m_state.destination = Destination::FieldInstruction;
        fldinstText.clear();
        m_fieldPictureAt = -1;
        break;
    case wFldrslt:
        m_state.destination = Destination::Body;
        if (!m_state.fieldTarget.isEmpty())
            style.hyperlink = m_state.fieldTarget;
        break;
    case wPaperw: oDocumentAttributes.pageWidth = n; break;
    case wPaperh: oDocumentAttributes.pageHeight = n; break;
    case wMargl: oDocumentAttributes.leftMargin = n; break;
    case wMargr: oDocumentAttributes.rightMargin = n; break;
    case wMargt: oDocumentAttributes.topMargin = n; break;
    case wMargb: oDocumentAttributes.bottomMargin = n; break;
    case wF: style.font = LookUpFont(n); break;
    case wFs: style.fontSize = roundHalfAway(double(n) / 2); break;
    case wB: style.bold = on; break;
    case wI: style.italic = on; break;
    case wUl: style.underline = on; break;
    case wUlnone: style.underline = false; break;
    case wStrike: style.strikeThrough = on; break;
    case wShad: style.shadow = on; break;
    case wSuper: style.scriptLevel = parameter.empty() || n != 0 ? 1 : 0; break;
    case wSub: style.scriptLevel = parameter.empty() || n != 0 ? -1 : 0; break;
    case wNosupersub: style.scriptLevel = 0; break;
    case wCs: style.characterStyle = n; break;
    case wCf:
        style.textColor = LookUpColor(n - 1);
        style.useForegroundColor = true;
        break;
    case wCb:
        style.backgroundColor = LookUpColor(n - 1);
        style.useBackgroundColor = true;
        break;
    case wShadc: style.shadowColor = LookUpColor(n - 1); break;
    case wShado: style.shadowOpacity = std::clamp<qint64>(255 - n, 0, 255); break;
    case wShadr: style.shadowBlur = double(roundHalfAway(double(n) / 20)); break;
    case wShadx: style.shadowOffset = double(roundHalfAway(double(n) / 20)); break;
    case wExpndtw: style.characterSpacing = qint64(double(n) / 240 * 100); break;
    case wPlain: style.reset(); break;
    case wPar: paragraphBreak(); break;
    case wPage: paragraph.pageBreak = true; break;
    case wPard:
        style.reset();
        paragraph.reset();
        hasTabLeading = false;
        if (m_state.destination == Destination::Body) {
            m_paragraphPending = true;
            m_pendingLookTaken = false;
            m_pendingLevel = iGroupLevel;
        }
        break;
    case wQl: paragraph.alignment = RTFParagraphAttributes::Left; break;
    case wQc: paragraph.alignment = RTFParagraphAttributes::Center; break;
    case wQr: paragraph.alignment = RTFParagraphAttributes::Right; break;
    case wQj: paragraph.alignment = RTFParagraphAttributes::Full; break;
    case wSa: paragraph.afterspace = double(n); break;
    case wSb: paragraph.beforeSpace = double(n); break;
    case wSl: paragraph.lineSpacing = double(n < 0 ? -n : n); break;
    case wCbpat: paragraph.backgroundColor = LookUpColor(n - 1); break;
    case wLi: paragraph.leftMargin = RTFUtilities::TWIPSToInches(n); break;
    case wRi: paragraph.rightMargin = RTFUtilities::TWIPSToInches(n); break;
    case wFi: paragraph.firstIndent = RTFUtilities::TWIPSToInches(n); break;
    case wTldot:
    case wTlul:
    case wTlhyph:
    case wTlmdot:
        hasTabLeading = true;
        paragraph.Leader = qint64(found->second - wTldot) + 1;
        break;
    case wTx: addTabStop(n); break;
    case wTab: EmitTextSegment(QStringLiteral("\t")); break;
    // The end of a cell keeps the cells apart even where its mark is hidden.
    case wCell:
        if (m_state.destination == Destination::Body)
            TextSegment(QStringLiteral("\t"));
        break;
    case wRow: paragraphBreak(); break;
    case wHidden: style.hidden = on; break;
    case wFootnoteMark:
        if (m_state.destination == Destination::Body)
            EmitTextSegment(QString::number(++m_footnotes));
        break;
    case wQuote: quote("'"); break;
    case wDoubleQuote: quote("\""); break;
    case wBullet: quote("\u2022"); break;
    case wEndash: quote("\u2013"); break;
    case wEmdash: quote("\u2014"); break;
    case wEmspace: quote("\u2003"); break;
    case wEnspace: quote("\u2002"); break;
    case wQmspace: quote("\u2001"); break;
    }
}
