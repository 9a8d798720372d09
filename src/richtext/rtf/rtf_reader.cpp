#include "richtext/rtf/rtf_reader.h"

#include "richtext/rtf/code_page_decoder.h"
#include "richtext/rtf/rtf_parameters.h"

#include <string_view>

using rtf_parameters::viewOf;

namespace {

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

QByteArrayView RTFReader::withoutByteOrderMark(QByteArrayView rtf)
{
    constexpr QByteArrayView mark("\xEF\xBB\xBF");
    return rtf.startsWith(mark) ? rtf.sliced(mark.size()) : rtf;
}

void RTFReader::parse(const QByteArray& rtf)
{
    StartOfParsing();
    const QByteArrayView bytes = withoutByteOrderMark(rtf);
    RTFLexer lexer(bytes.size() == rtf.size() ? rtf : bytes.toByteArray());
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
            // Of the destinations that may be ignored, only a field's instruction and result (some programs mark
            // the result so) and the rows of a nested table, whose ends end their paragraphs, are read.
            if (name != std::string_view("\\fldinst") && name != std::string_view("\\fldrslt") &&
                name != std::string_view("\\nesttableprops") &&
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

void RTFReader::paragraphBreak()
{
    if (m_state.destination != Destination::Body)
        return;
    NewParagraph();
    oParagraphAttributes.pageBreak = false;
    m_paragraphPending = false;
}
