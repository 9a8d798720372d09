// The tables that a document declares before its text: fonts, colours and named styles.
#include "richtext/rtf/rtf_reader.h"

#include "richtext/rtf/rtf_parameters.h"

using rtf_parameters::bounded;
using rtf_parameters::roundHalfAway;
using rtf_parameters::viewOf;

// A number that the table lacks gives a default-constructed font instead of a failure, so a \f in
// the text may name an entry that was never declared. The search goes through find, which adds no
// entry for such a number.
RTFFont RTFReader::LookUpFont(qint64 number) const
{
    const auto found = dictFonts.find(number);
    return found == dictFonts.end() ? RTFFont() : found->second;
}

// Callers pass the number in the document less one: \cf1 reads arColors[0], and \cf0 arrives as -1
// and gives black, as does an index past the end. The lower bound is tested before the cast to
// size_t, which would turn -1 into a huge index.
QColor RTFReader::LookUpColor(qint64 index) const
{
    if (index < 0 || index >= qint64(arColors.size()))
        return QColor(0, 0, 0);
    return arColors[size_t(index)];
}

void RTFReader::fontTableWord(const QByteArray& word, qint64 value)
{
    if (word == "\\f") {
        m_fontNumber = value;
        m_fontNameDone = false;
        // The entry is replaced, not reused. fontTableText appends to the name, so a number
        // declared twice would otherwise end up with both names run together.
        dictFonts[value] = RTFFont();
    } else if (word == "\\fcharset") {
        dictFonts[m_fontNumber].characterSet = bounded(value);
    }
}

// A name may come in several pieces, split by escapes or groups, so each piece is appended to the
// entry of the last \f.
void RTFReader::fontTableText(const QString& text, bool escaped)
{
    // The name ends at its ";"; what follows in the entry is not part of it.
    if (m_fontNameDone)
        return;
    RTFFont& font = dictFonts[m_fontNumber];
    // Only a plain ";" ends the name; one that came from an escape belongs to it. The plain text
    // "Arial;" gives end 5 and stores "Arial".
    const qsizetype end = escaped ? -1 : text.indexOf(';');
    font.font += end >= 0 ? text.left(end) : text;
    if (end >= 0) {
        font.font = font.font.trimmed();
        m_fontNameDone = true;
    }
    // Applied after every piece, so a name that never meets its ";" cannot grow beyond 256
    // characters either.
    if (font.font.size() > 256)
        font.font.truncate(256);
}

void RTFReader::colorTableWord(const QByteArray& word, qint64 value)
{
    // -1 stands for a component that is not given, so a negative parameter counts as missing,
    // while \red300 becomes 255.
    const qint64 component = value < 0 ? -1 : std::min<qint64>(value, 255);
    if (word == "\\red")
        m_red = component;
    else if (word == "\\green")
        m_green = component;
    else if (word == "\\blue")
        m_blue = component;
}

// A colour is stored at its ";" and only with all three components. The lone ";" that often opens
// a table therefore adds nothing, and the colour after it gets index 0, which \cf1 reaches.
void RTFReader::colorTableText(QByteArrayView text)
{
    for (const char c : text) {
        if (c != ';')
            continue;
        if (m_red >= 0 && m_green >= 0 && m_blue >= 0) {
            arColors.push_back(QColor(int(m_red), int(m_green), int(m_blue)));
            // Without this reset, a following ";" with no components of its own would store the
            // same colour again.
            m_red = m_green = m_blue = -1;
        }
    }
}

// Words fill m_style as they arrive, and the entry is stored by styleSheetText at the ";" of its
// name. Fonts and colours are looked up at once, so their tables have to come before the style
// sheet.
void RTFReader::styleSheetWord(const QByteArray& word, const RTFLexer::Token& token, RTFLexer& lexer)
{
    const qint64 n = bounded(lexer.GetNumber(token.Value));
    const std::string_view parameter = viewOf(lexer, token.Value);
    RTFParagraphStyle& style = m_style;
    // A style names what it switches on and off alike.
    const bool on = parameter != std::string_view("0");
    // The text of the parameter is tested as well as the number: \super alone gives level 1, and
    // \super0 gives level 0.
    const auto script = [&](qint64 level) { return !parameter.empty() && n == 0 ? 0 : level; };
    // The words of a character style; a paragraph style takes them too.
    if (word == "\\cs") {
        // The entry is a character style from here on: what the entry said before is not part of it.
        newStyleEntry(true);
        // Set after newStyleEntry, which replaces the whole of m_style and would lose the number.
        m_style.setStyleNumber(n);
    } else if (word == "\\s") {
        style.setStyleNumber(n);
    } else if (word == "\\cb" || word == "\\chcbpat") {
        style.setBackgroundColor(LookUpColor(n - 1));
    } else if (word == "\\f") {
        style.setFontName(LookUpFont(n).font);
    } else if (word == "\\fs") {
        // RTF counts font sizes in half points: \fs24 gives 12.
        style.setFontSize(roundHalfAway(double(n) / 2));
    } else if (word == "\\b") {
        style.setBold(on);
    } else if (word == "\\expndtw") {
        // The cast cuts the fraction towards zero: 24 gives 10, and 25 gives 10 as well.
        // getAttributes of the style turns 10 back into 24.
        style.setCharacterSpacing(qint64(double(n) / 240 * 100));
    } else if (word == "\\i") {
        style.setItalic(on);
    } else if (word == "\\strike") {
        style.setStrikeThrough(on);
    } else if (word == "\\ul") {
        style.setUnderline(on);
    } else if (word == "\\ulnone") {
        style.setUnderline(false);
    } else if (word == "\\super") {
        style.setScriptLevel(script(1));
    } else if (word == "\\sub") {
        style.setScriptLevel(script(-1));
    } else if (word == "\\cf") {
        style.setTextColor(LookUpColor(n - 1));
    } else if (word == "\\shad") {
        style.setShadow(on);
    } else if (word == "\\shadc") {
        style.setShadowColor(LookUpColor(n - 1));
    } else if (word == "\\shado") {
        style.setShadowOpacity(n);
    } else if (word == "\\shadr") {
        style.setShadowBlur(double(n) / 20);
    } else if (word == "\\shadx") {
        style.setShadowOffset(double(n) / 20);
    } else if (m_characterEntry) {
        // The paragraph's words mean nothing to a character style.
    } else if (word == "\\ql" || word == "\\qc" || word == "\\qr" || word == "\\qj") {
        // \qj is kept as Left in a style, whereas the same word in the text sets Full.
        style.setAlignment(word == "\\qc"   ? RTFParagraphStyle::Center
                           : word == "\\qr" ? RTFParagraphStyle::Right
                                            : RTFParagraphStyle::Left);
    } else if (word == "\\li") {
        style.setLeftMargin(RTFUtilities::TWIPSToInches(n));
    } else if (word == "\\ri") {
        style.setRightMargin(RTFUtilities::TWIPSToInches(n));
    } else if (word == "\\fi") {
        style.setFirstIndent(RTFUtilities::TWIPSToInches(n));
    } else if (word == "\\sb") {
        style.setBeforeSpace(RTFUtilities::TWIPSToInches(n));
    } else if (word == "\\sa") {
        style.setAfterSpace(RTFUtilities::TWIPSToInches(n));
    } else if (word == "\\sl") {
        // Twips per line; the factor of single spacing that a following "\\slmult1" asks for, and the one that
        // a document's paragraph style keeps.
        style.setLineSpacing(double(n < 0 ? -n : n) / 240.0);
    }
}

// The name grows in m_pendingName until a plain ";" ends it, so a name broken up by escapes is
// joined again. What follows the ";" in the same piece is dropped.
void RTFReader::styleSheetText(const QString& text, bool escaped)
{
    const qsizetype end = escaped ? -1 : text.indexOf(';');
    m_style.SetStyleName(m_pendingName + (end >= 0 ? text.left(end) : text));
    m_pendingName = m_style.getStyleName();
    if (end < 0)
        return;
    storeStyle();
}

void RTFReader::storeStyle()
{
    // An entry without a name is not stored. The limit of 10000 counts both dictionaries together,
    // and once it is reached even a known name is no longer replaced. Keys are case-folded, so
    // "Heading" and "HEADING" are one style and the later entry wins, with its own spelling kept
    // as the name.
    const QString name = m_pendingName.trimmed();
    if (!name.isEmpty() && dictParagraphStyles.size() + dictCharacterStyles.size() < 10000) {
        m_style.SetStyleName(name);
        if (m_characterEntry)
            dictCharacterStyles.insert_or_assign(name.toCaseFolded(), RTFCharacterStyle(m_style));
        else
            dictParagraphStyles.insert_or_assign(name.toCaseFolded(), m_style);
    }
    // Runs for entries that were not stored too, so that their attributes do not leak into the
    // next one.
    newStyleEntry();
}

// The name given here is only a placeholder. storeStyle goes by m_pendingName, which starts empty,
// so an entry without text is never stored under the placeholder.
void RTFReader::newStyleEntry(bool character)
{
    m_style = RTFParagraphStyle(character ? QStringLiteral("Unknown") : QStringLiteral("unknown"));
    m_characterEntry = character;
    m_pendingName.clear();
}

std::vector<RTFParagraphStyle> RTFReader::getParagraphStyles() const
{
    std::vector<RTFParagraphStyle> styles;
    for (const auto& [key, style] : dictParagraphStyles)
        styles.push_back(style);
    return styles;
}

std::vector<RTFCharacterStyle> RTFReader::getCharacterStyles() const
{
    std::vector<RTFCharacterStyle> styles;
    for (const auto& [key, style] : dictCharacterStyles)
        styles.push_back(style);
    return styles;
}

// Finds a paragraph style regardless of case and returns the name as the style sheet spelled it,
// or an empty string. Character styles are not searched.
QString RTFReader::LookUpStyle(const QString& name) const
{
    const auto found = dictParagraphStyles.find(name.toCaseFolded());
    return found == dictParagraphStyles.end() ? QString() : found->second.getStyleName();
}
