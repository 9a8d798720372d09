/*
 * Builds a tree of attribute records and then turns it into RTF in two passes. The setters change
 * only the record that `getContext` picks: the open group, else the current paragraph, else the
 * default record that exists before the first paragraph. `RTFWriter::getRTF` first gathers the
 * fonts and colours of the records and styles, numbers them while it writes their tables, then
 * numbers the styles, and only then asks each paragraph for its RTF. The paragraphs look those
 * numbers up in the writer, and a font or colour that was not gathered throws, so whatever a
 * record can write must also be found by `findColors` or `findFontNames`.
 */
#include "richtext/rtf/rtf_writer.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <cmath>

namespace {

// Readers ignore a bare line end, so these breaks only lay out the output and add nothing to the
// text.
constexpr const char* kLineEnd = "\n";

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray twips(double inches)
{
    return number(RTFUtilities::inchesToTWIPS(inches));
}

void appendUnicode(QByteArray& out, qint64 unit)
{
    out += "\\u";
    out += number(unit >= 32768 ? unit - 65536 : unit);
    out += ' ';
}

// A link target inside the quotes of a field instruction: backslashes doubled for the field, quotes written as
// their URL escape, and the whole escaped for RTF.
QByteArray linkTarget(const QString& target)
{
    QString text = target;
    // This must come before `escape`, which doubles each backslash once more: one backslash in the
    // target ends up as four in the output, which RTF reads as two and the field as one.
    text.replace('\\', QLatin1String("\\\\"));
    text.replace('"', QLatin1String("%22"));
    return RTFWriter::escape(text);
}

} // namespace

namespace RTFUtilities {

// 1440 twips make an inch, so a width of 8.5 gives 12240. Infinite and NaN input gives 0, and the
// clamp keeps the product within 1.44e15, since converting a double that does not fit into qint64
// is undefined.
qint64 inchesToTWIPS(double inches)
{
    if (!std::isfinite(inches))
        return 0;
    return qint64(std::clamp(inches, -1e12, 1e12) * 1440);
}

// Unlike `inchesToTWIPS` this rounds, so 2.5 gives 3. The clamp keeps the value inside what
// `llround` can return.
QByteArray parameter(double value)
{
    if (!std::isfinite(value))
        return "0";
    return QByteArray::number(std::llround(std::clamp(value, -1e15, 1e15)));
}

// The result is both the key of the colour table and the source of its entries: `getRTF` splits it
// at the spaces again, so the order and the separator must stay as they are. Alpha is left out, so
// colours that differ only in alpha share one entry.
QString colorToString(const QColor& color)
{
    return QString::number(color.red()) + ' ' + QString::number(color.green()) + ' ' + QString::number(color.blue());
}

} // namespace RTFUtilities

// The record owns its groups through pointers, so the address returned here stays valid when more
// groups are added and the vector moves its elements.
RTFContext* RTFContext::newSubcontext()
{
    contextList.push_back(std::make_unique<RTFContext>());
    return contextList.back().get();
}

void RTFContext::copyAttributes(const RTFContext& source)
{
    afterSpace = source.afterSpace;
    alignment = source.alignment;
    backgroundColor = source.backgroundColor;
    beforeSpace = source.beforeSpace;
    bold = source.bold;
    characterSpacing = source.characterSpacing;
    characterStyleName = source.characterStyleName;
    font = source.font;
    fontSize = source.fontSize;
    paragraphBackgroundColor = source.paragraphBackgroundColor;
    foregroundColor = source.foregroundColor;
    italic = source.italic;
    pageBreak = source.pageBreak;
    paragraphStyleName = source.paragraphStyleName;
    plain = source.plain;
    strikeThrough = source.strikeThrough;
    underline = source.underline;
    useBackgroundColor = source.useBackgroundColor;
    useForegroundColor = source.useForegroundColor;
    useParagraphBackgroundColor = source.useParagraphBackgroundColor;
    // Assigns only the shadow part of `source`; a plain assignment of the whole record would not
    // compile, because the list of subcontexts holds unique pointers.
    static_cast<RTFShadow&>(*this) = source;
}

bool RTFContext::operator==(const RTFContext& other) const
{
    // The text is compared in its escaped form. `escape` leaves a tab as one byte, while a brace
    // takes two and an accented letter four, so those fail the size test and go on to the
    // comparison of the look.
    if (text.size() == 1 && other.text.size() == 1 && (text == "\t" || other.text == "\t"))
        return true;
    using text::same;
    return afterSpace == other.afterSpace && alignment == other.alignment && backgroundColor == other.backgroundColor &&
           beforeSpace == other.beforeSpace && bold == other.bold && characterSpacing == other.characterSpacing &&
           same(characterStyleName, other.characterStyleName) && same(font, other.font) && fontSize == other.fontSize &&
           paragraphBackgroundColor == other.paragraphBackgroundColor && foregroundColor == other.foregroundColor &&
           italic == other.italic && pageBreak == other.pageBreak &&
           same(paragraphStyleName, other.paragraphStyleName) && plain == other.plain &&
           strikeThrough == other.strikeThrough && underline == other.underline &&
           useBackgroundColor == other.useBackgroundColor && useForegroundColor == other.useForegroundColor &&
           useParagraphBackgroundColor == other.useParagraphBackgroundColor;
}

QString RTFContext::dump() const
{
    QString out;
    const auto line = [&](const QString& text) { out += QLatin1String("  ") + text + QLatin1Char('\n'); };
    const std::pair<bool, const char*> flags[] = {{bold, "bold"},
                                                  {italic, "italic"},
                                                  {plain, "plain"},
                                                  {strikeThrough, "strikethrough"},
                                                  {underline, "underline"}};
    for (const auto& [on, label] : flags)
        if (on)
            line(QLatin1String(label));
    line("character spacing = " + QString::number(characterSpacing));
    line("font = " + font);
    line("font size = " + QString::number(fontSize));
    line("before space = " + QString::number(beforeSpace));
    line("after space = " + QString::number(afterSpace));
    line("alignment = " + QString::number(alignment));
    line("character style name = " + characterStyleName);
    line("paragraph style name = " + paragraphStyleName);
    line("text = " + QString::fromLatin1(text));
    return out;
}

// 17 significant digits are enough to get the same double back when `getRTF` splits the entry at
// the semicolon and parses it.
void RTFContext::addTabStop(qint64 leader, double position)
{
    tabstops.push_back(QString::number(leader) + ';' + QString::number(position, 'g', 17));
}

// The size given replaces the font size of the record, so a later `setFontSize` overrides it while
// the script level stays.
void RTFContext::setSubscript(qint64 size)
{
    scriptLevel = -1;
    fontSize = size;
}

void RTFContext::setSuperscript(qint64 size)
{
    scriptLevel = 1;
    fontSize = size;
}

// The conditions follow those under which `paragraphRTF` and `lookRTF` ask for a colour number, so
// that each look-up succeeds. The -1 only marks the key as present; `RTFWriter::getRTF` puts the
// real number in its place. `emplace` leaves a key that is already there alone.
void RTFContext::findColors(std::map<QString, qint64>& colors) const
{
    if (useBackgroundColor)
        colors.emplace(RTFUtilities::colorToString(backgroundColor), -1);
    if (useForegroundColor)
        colors.emplace(RTFUtilities::colorToString(foregroundColor), -1);
    if (useParagraphBackgroundColor)
        colors.emplace(RTFUtilities::colorToString(paragraphBackgroundColor), -1);
    if (shadow)
        colors.emplace(RTFUtilities::colorToString(shadowColor), -1);
    for (const auto& context : contextList)
        context->findColors(colors);
}

void RTFContext::findFontNames(std::map<QString, qint64>& fonts) const
{
    // Keys are in lower case, as in `getFontNumber`, so "Arial" and "ARIAL" share one number.
    if (!font.isEmpty())
        fonts.emplace(font.toLower(), -1);
    for (const auto& context : contextList)
        context->findFontNames(fonts);
}

QByteArray RTFContext::paragraphRTF(const RTFWriter& writer) const
{
    // Runs for groups as well as for paragraphs. The named styles come first, so that the record's
    // own words after them override what the styles set.
    QByteArray out;
    // This word has no closing space and needs none: what follows begins with a backslash or a
    // brace, since `lookRTF` writes at least the spacing or kerning word.
    if (pageBreak)
        out += "\\page";
    if (!paragraphStyleName.isEmpty())
        out += writer.getParagraphStyle(paragraphStyleName);
    if (!characterStyleName.isEmpty())
        out += writer.getCharacterStyle(characterStyleName);
    switch (alignment) {
    case RTFParagraphAttributes::Left: out += "\\ql "; break;
    case RTFParagraphAttributes::Center: out += "\\qc "; break;
    case RTFParagraphAttributes::Right: out += "\\qr "; break;
    case RTFParagraphAttributes::Full: out += "\\qj "; break;
    default: break;
    }
    if (beforeSpace > 0)
        out += "\\sb" + twips(beforeSpace) + ' ';
    if (afterSpace > 0)
        out += "\\sa" + twips(afterSpace) + ' ';
    // With `\slmult1` the parameter counts 240ths of a single line, so a factor of 1.5 is written
    // as 360.
    if (lineSpacing > 0)
        out += "\\sl" + RTFUtilities::parameter(lineSpacing * 240) + " \\slmult1 ";
    // Tested against zero rather than for a positive value, as a negative indent is meaningful: a
    // first indent of -0.25 gives `\fi-360`, a hanging first line.
    if (leftMargin != 0)
        out += "\\li" + twips(leftMargin) + ' ';
    if (rightMargin != 0)
        out += "\\ri" + twips(rightMargin) + ' ';
    if (firstIndent != 0)
        out += "\\fi" + twips(firstIndent) + ' ';
    if (useParagraphBackgroundColor)
        out += "\\cbpat" + writer.getColorNumber(paragraphBackgroundColor) + ' ';
    return out;
}

// The look of the text. A link's text has it inside the field's result, so that it keeps its font, size and
// faces, and is underlined in the link colour instead of its own colour and underline, without a shadow.
QByteArray RTFContext::lookRTF(const RTFWriter& writer, bool link) const
{
    QByteArray out;
    if (!font.isEmpty())
        out += writer.getFontNumber(font) + ' ';
    // `\fs` counts half points, so 12 points become `\fs24`.
    if (fontSize > 0)
        out += "\\fs" + number(fontSize * 2) + ' ';
    // The faces are only ever switched on here. A group that lacks one writes nothing for it and
    // therefore inherits the face from the paragraph whose braces enclose it.
    if (bold)
        out += "\\b ";
    // The conversion to double comes before the division; in whole numbers a spacing of 50 would
    // divide to 0 instead of giving 120 twips.
    if (characterSpacing != 0)
        out += "\\expndtw" + RTFUtilities::parameter(double(characterSpacing) / 100 * 240) + ' ';
    else
        out += "\\kerning0 ";
    if (italic)
        out += "\\i ";
    if (underline || link)
        out += "\\ul ";
    if (strikeThrough)
        out += "\\strike ";
    if (link)
        out += "\\cf" + writer.GetHyperLinkColorNumber() + ' ';
    else if (useForegroundColor)
        out += "\\cf" + writer.getColorNumber(foregroundColor) + ' ';
    // Offset and blur are points, written as twips at 20 to the point. The number for opacity runs
    // the other way round in the output: 255 is written as 0, and 0 as 255.
    if (shadow && !link) {
        out += "\\shad ";
        if (shadowOffset > 0)
            out += "\\shadx" + RTFUtilities::parameter(shadowOffset * 20) + ' ';
        if (shadowBlur > 0)
            out += "\\shadr" + RTFUtilities::parameter(shadowBlur * 20) + ' ';
        out += "\\shadc" + writer.getColorNumber(shadowColor) + ' ';
        out += "\\shado" + number(255 - shadowOpacity) + ' ';
    }
    // The background goes out in two forms, `\chcbpat` and `\cb`, for readers that know only one
    // of them.
    if (useBackgroundColor) {
        const QByteArray color = writer.getColorNumber(backgroundColor);
        out += "\\chshdng0\\chcbpat" + color + " \\cb" + color + ' ';
    }
    if (scriptLevel > 0)
        out += "\\super ";
    else if (scriptLevel < 0)
        out += "\\sub ";
    return out;
}

// Writes the paragraph words, the look, the tab stops, the record's own text and then its groups.
// The text was escaped by `setText` and must not be escaped again.
QByteArray RTFContext::getRTF(const RTFWriter& writer) const
{
    QByteArray out = paragraphRTF(writer);
    if (!HyperLink.isEmpty()) {
        out += "{\\field{\\*\\fldinst{HYPERLINK \"" + linkTarget(HyperLink) + "\"}}{\\fldrslt ";
        out += lookRTF(writer, true);
        out += text + "}}";
    } else {
        out += lookRTF(writer, false);
    }
    static const char* const leaders[] = {"\\tx", "\\tldot\\tx", "\\tlul\\tx", "\\tlhyph\\tx", "\\tlmdot\\tx"};
    for (const QString& entry : tabstops) {
        const qint64 leader = entry.section(';', 0, 0).toLongLong();
        // A leader outside 1 to 4 falls back to the plain tab stop, which also keeps the index
        // within the array.
        out += leaders[leader >= 1 && leader <= 4 ? leader : 0];
        out += twips(entry.section(';', 1, 1).toDouble()) + ' ';
    }
    if (HyperLink.isEmpty())
        out += text;
    // Each group gets its own braces, so its attributes end with it and do not reach the next run.
    for (const auto& context : contextList)
        out += kLineEnd + QByteArray("{") + context->getRTF(writer) + '}';
    return out;
}

// `currentContext` can take its pointer from `defaultContext` only because the class declares
// `defaultContext` first; members are initialised in that order. Until the first `newParagraph`,
// setters therefore fill the default record, whose font becomes font 0. That record is not written
// as a paragraph.
RTFWriter::RTFWriter() : defaultContext(std::make_unique<RTFContext>()), currentContext(defaultContext.get()) {}

void RTFWriter::setInfoGroup(const QString& creator, const QString& version)
{
    Creator = creator;
    Version = version;
}

void RTFWriter::setPageSize(double width, double height)
{
    docAttributes.pageWidth = RTFUtilities::inchesToTWIPS(width);
    docAttributes.pageHeight = RTFUtilities::inchesToTWIPS(height);
}

void RTFWriter::setDocumentMargins(double left, double right, double top, double bottom)
{
    docAttributes.leftMargin = RTFUtilities::inchesToTWIPS(left);
    docAttributes.rightMargin = RTFUtilities::inchesToTWIPS(right);
    docAttributes.topMargin = RTFUtilities::inchesToTWIPS(top);
    docAttributes.bottomMargin = RTFUtilities::inchesToTWIPS(bottom);
}

// Also closes a group that is still open; otherwise the setters would go on changing a group of
// the previous paragraph.
void RTFWriter::newParagraph()
{
    contextList.push_back(std::make_unique<RTFContext>());
    currentContext = contextList.back().get();
    subcontext = nullptr;
}

// The group is added to the paragraph, not to the open group, so a second call without `endGroup`
// starts a sibling.
void RTFWriter::startGroup()
{
    subcontext = currentContext->newSubcontext();
}

void RTFWriter::endGroup()
{
    subcontext = nullptr;
}

void RTFWriter::setBackgroundColor(const QColor& color)
{
    // The flag is what makes the colour count. Without it the colour is neither entered in the
    // table nor written, so that black as a chosen colour differs from no colour.
    getContext().backgroundColor = color;
    getContext().useBackgroundColor = true;
}

void RTFWriter::setForegroundColor(const QColor& color)
{
    getContext().foregroundColor = color;
    getContext().useForegroundColor = true;
}

void RTFWriter::setParagraphBackgroundColor(const QColor& color)
{
    getContext().paragraphBackgroundColor = color;
    getContext().useParagraphBackgroundColor = true;
}

// Usable only once `getRTF` has written the font table; before that a name is missing and throws,
// or still has the number -1.
QByteArray RTFWriter::getFontNumber(const QString& name) const
{
    const auto found = fontList.find(name.toLower());
    if (found == fontList.end())
        throw KeyNotFoundException(name);
    return "\\f" + number(found->second);
}

QByteArray RTFWriter::getColorNumber(const QColor& color) const
{
    const QString key = RTFUtilities::colorToString(color);
    const auto found = colorList.find(key);
    if (found == colorList.end())
        throw KeyNotFoundException(key);
    return number(found->second);
}

// Takes a copy, so later changes to the caller's style have no effect, and `getRTF` replaces
// whatever number the style carries.
void RTFWriter::addParagraphStyle(const RTFParagraphStyle& style)
{
    paragraphStyles.push_back(style);
}

void RTFWriter::addCharacterStyle(const RTFCharacterStyle& style)
{
    characterStyles.push_back(style);
}

// Case does not matter, and of several styles with the same name the first one added wins. The
// pointer leads into the vector and is good only until another style is added.
const RTFCharacterStyle* RTFWriter::findStyle(const QString& name, bool character) const
{
    const auto find = [&](const auto& styles) -> const RTFCharacterStyle* {
        for (const auto& style : styles)
            if (style.getStyleName().compare(name, Qt::CaseInsensitive) == 0)
                return &style;
        return nullptr;
    };
    return character ? find(characterStyles) : find(paragraphStyles);
}

QByteArray RTFWriter::styleReference(const QString& name, bool character) const
{
    const RTFCharacterStyle* style = findStyle(name, character);
    if (!style)
        return {};
    // The attributes are repeated beside the number because RTF expects it: a reader that ignores
    // the style sheet still shows the right look. The call is virtual, so a paragraph style adds
    // its paragraph words even through this base pointer.
    return (character ? "\\cs" : "\\s") + number(style->getStyleNumber()) + ' ' + style->getAttributes(*this);
}

QByteArray RTFWriter::getParagraphStyle(const QString& name) const
{
    return styleReference(name, false);
}

QByteArray RTFWriter::getCharacterStyle(const QString& name) const
{
    return styleReference(name, true);
}

void RTFWriter::findFontNames()
{
    fontList.clear();
    defaultContext->findFontNames(fontList);
    forEachStyle([&](const RTFCharacterStyle& style) {
        if (style.isFontNameDefined() && !style.getFontName().isEmpty())
            fontList.emplace(style.getFontName().toLower(), -1);
    });
    for (const auto& context : contextList)
        context->findFontNames(fontList);
}

void RTFWriter::findColors()
{
    colorList.clear();
    // Black is entered even if nothing uses it, so the table has at least one colour of its own.
    colorList.emplace(RTFUtilities::colorToString(QColor(0, 0, 0)), -1);
    defaultContext->findColors(colorList);
    forEachStyle([&](const RTFCharacterStyle& style) { style.findColors(colorList); });
    for (const auto& context : contextList)
        context->findColors(colorList);
}

QByteArray RTFWriter::escape(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Going by code points joins surrogate pairs first, so a character beyond the basic plane
    // arrives here as one value.
    for (const char32_t c : text.toUcs4()) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\r' || c == '\n') {
            // A reader passes over line ends between the words.
            out += c == '\r' ? "\\'0D" : "\\'0A";
        } else if (c < 0x80) {
            // Tabs and other control characters apart from line ends pass through unchanged.
            out += char(c);
        } else if (c >= 0xA0 && c <= 0xFF) {
            // The Windows and Latin-1 code pages agree here; 0x80 to 0x9F they do not.
            out += "\\'" + QByteArray::number(uint(c), 16).toUpper();
        } else if (c <= 0xFFFF) {
            out += "\\uc0";
            appendUnicode(out, c);
        } else {
            const char32_t v = c - 0x10000;
            out += "\\uc0";
            appendUnicode(out, 0xD800 + (v >> 10));
            appendUnicode(out, 0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

QByteArray RTFWriter::getRTF()
{
    // The order of the steps matters: gathering comes before the tables, the tables before the
    // style sheet, whose attributes need font and colour numbers, and the style numbers before the
    // paragraphs that refer to them.
    findFontNames();
    findColors();
    QByteArray out = "{\\rtf1 \\ansi \\deff0 ";
    out += kLineEnd + QByteArray("{\\fonttbl ");
    // The default record's font is font 0, the others follow in the order of their names.
    qint64 next = 0;
    const QString defaultFont = defaultContext->font;
    // Stores the number under the lower-case key at the moment the entry is written, so table and
    // look-ups agree.
    const auto writeFont = [&](const QString& name) {
        fontList[name.toLower()] = next;
        // A ";" would end the name: it goes as its code.
        out += "{\\f" + number(next) + "\\fnil " + escape(name).replace(";", "\\'3b") + ";}";
        ++next;
    };
    if (!defaultFont.isEmpty())
        writeFont(defaultFont);
    // The names in their first spelling.
    std::map<QString, QString> spelled;
    // The lambda receives itself as an argument because a lambda cannot name itself to recurse.
    // Paragraphs are visited before styles, so their spelling of a font name wins.
    const auto collect = [&](const RTFContext& context, const auto& self) -> void {
        if (!context.font.isEmpty())
            spelled.emplace(context.font.toLower(), context.font);
        for (const auto& child : context.contextList)
            self(*child, self);
    };
    for (const auto& context : contextList)
        collect(*context, collect);
    forEachStyle([&](const RTFCharacterStyle& style) {
        if (style.isFontNameDefined() && !style.getFontName().isEmpty())
            spelled.emplace(style.getFontName().toLower(), style.getFontName());
    });
    for (const auto& [key, name] : spelled)
        if (defaultFont.isEmpty() || key != defaultFont.toLower())
            writeFont(name);
    out += '}';

    // The semicolon at the start is entry 0, the reader's automatic colour, so the document's own
    // colours count from 1.
    out += kLineEnd + QByteArray("{\\colortbl ;");
    qint64 index = 0;
    // The numbers follow the map's order of the keys as text: "0 0 0" comes before "0 0 255", and
    // "128 0 0" before "64 0 0".
    for (auto& [key, value] : colorList) {
        value = ++index;
        const QStringList parts = key.split(' ');
        out += "\\red" + parts[0].toUtf8() + "\\green" + parts[1].toUtf8() + "\\blue" + parts[2].toUtf8() + ';';
        if (key == "0 0 255")
            iHyperlinkColor = index;
    }
    // Links use pure blue. If no record or style brought it in, it is appended after the last
    // colour; it gets a number but no key in `colorList`.
    if (iHyperlinkColor < 0) {
        out += "\\red0\\green0\\blue255;";
        iHyperlinkColor = ++index;
    }
    out += '}';

    if (!paragraphStyles.empty() || !characterStyles.empty()) {
        out += kLineEnd + QByteArray("{\\stylesheet ");
        // Readers give "\\s0" to every paragraph that names no style: it stays the default paragraph style's, which
        // is not written, and the named styles follow it.
        qint64 styleNumber = 1;
        // One counter runs through both kinds, so no two styles share a number: with two paragraph
        // styles the first character style gets 3.
        for (auto& style : paragraphStyles)
            style.setStyleNumber(styleNumber++);
        for (auto& style : characterStyles)
            style.setStyleNumber(styleNumber++);
        // A ";" would end the name: it goes as its code.
        const auto name = [](const RTFCharacterStyle& style) {
            return escape(style.getStyleName()).replace(";", "\\'3b") + ";}";
        };
        for (const auto& style : paragraphStyles)
            out += QByteArray(kLineEnd) + "{\\s" + number(style.getStyleNumber()) + ' ' + style.getAttributes(*this) +
                   name(style);
        // `\*` lets a reader that does not know character styles skip the entry, and `\additive`
        // lays the style's attributes over those of the paragraph.
        for (const auto& style : characterStyles)
            out += QByteArray(kLineEnd) + "{\\*\\cs" + number(style.getStyleNumber()) + " \\additive " +
                   style.getAttributes(*this) + name(style);
        out += '}';
    }
    if (!Creator.isEmpty() || !Version.isEmpty())
        out += kLineEnd + QByteArray("{\\info {\\company ") + escape(Creator) + "}{\\version " + escape(Version) + "}}";
    out += kLineEnd;
    // The page values are already in twips, converted when they were set.
    out += "\\margl" + number(docAttributes.leftMargin) + " \\margr" + number(docAttributes.rightMargin) + " \\margt" +
           number(docAttributes.topMargin) + " \\margb" + number(docAttributes.bottomMargin) + " \\paperw" +
           number(docAttributes.pageWidth) + " \\paperh" + number(docAttributes.pageHeight) + ' ';
    for (size_t i = 0; i < contextList.size(); ++i) {
        // `\pard` resets the paragraph attributes, which would otherwise carry over from the
        // paragraph before. `\par` stands inside the braces because a reader applies the
        // paragraph's attributes when it meets that word, and closing the group first would drop
        // them.
        out += kLineEnd + QByteArray("{\\pard ") + contextList[i]->getRTF(*this) + kLineEnd;
        // The last paragraph ends with the document, so that reading it back gives no empty one after it.
        out += i + 1 < contextList.size() ? "\\par}" : "}";
    }
    out += '}';
    return out;
}
