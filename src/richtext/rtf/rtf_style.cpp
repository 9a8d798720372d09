#include "richtext/rtf/rtf_style.h"

#include "richtext/rtf/rtf_writer.h"

RTFCharacterStyle::RTFCharacterStyle(const QString& name) : styleName(name) {}

RTFCharacterStyle::RTFCharacterStyle(const RTFStyleAttributes& attributes)
{
    if (attributes.useBackgroundColor)
        setBackgroundColor(attributes.backgroundColor);
    setBold(attributes.bold);
    setCharacterSpacing(attributes.characterSpacing);
    setFontName(attributes.font.font);
    setFontSize(attributes.fontSize);
    setItalic(attributes.italic);
    setScriptLevel(attributes.scriptLevel);
    setStrikeThrough(attributes.strikeThrough);
    if (attributes.useForegroundColor)
        setTextColor(attributes.textColor);
    setUnderline(attributes.underline);
}

void RTFCharacterStyle::findColors(std::map<QString, qint64>& colors) const
{
    if (backgroundColorDefined)
        colors.emplace(RTFUtilities::colorToString(backgroundColor), -1);
    if (textColorDefined)
        colors.emplace(RTFUtilities::colorToString(textColor), -1);
    if (shadowDefined && shadow)
        colors.emplace(RTFUtilities::colorToString(shadowColor), -1);
}

QByteArray RTFCharacterStyle::getAttributes(const RTFWriter& writer) const
{
    using RTFUtilities::parameter;
    QByteArray out;
    if (fontNameDefined && !fontName.isEmpty())
        out += writer.getFontNumber(fontName) + ' ';
    if (fontSize > 0)
        out += "\\fs" + parameter(double(fontSize) * 2) + ' ';
    // A face that the style switches off is written as such, so that it reads back as set.
    const auto face = [&](bool on, bool defined, const char* word) {
        if (on)
            out += QByteArray(word) + ' ';
        else if (defined)
            out += QByteArray(word) + "0 ";
    };
    face(bold, boldDefined, "\\b");
    if (characterSpacing != 0)
        out += "\\expndtw" + parameter(double(characterSpacing) / 100 * 240) + ' ';
    else
        out += "\\kerning0 ";
    face(italic, italicDefined, "\\i");
    face(underline, underlineDefined, "\\ul");
    face(strikeThrough, strikeThroughDefined, "\\strike");
    if (textColorDefined)
        out += "\\cf" + writer.getColorNumber(textColor) + ' ';
    if (backgroundColorDefined)
        out += "\\cb" + writer.getColorNumber(backgroundColor) + ' ';
    if (shadowDefined && shadow)
        out += "\\shad \\shadx" + parameter(shadowOffset * 20) + " \\shadc" + writer.getColorNumber(shadowColor) + ' ';
    else if (shadowDefined)
        out += "\\shad0 ";
    if (scriptLevelDefined)
        out += scriptLevel > 0 ? "\\super " : scriptLevel < 0 ? "\\sub " : "\\super0 ";
    return out;
}

QByteArray RTFParagraphStyle::getAttributes(const RTFWriter& writer) const
{
    const auto twips = [](double inches) { return QByteArray::number(RTFUtilities::inchesToTWIPS(inches)); };
    QByteArray out;
    if (alignmentDefined)
        out += alignment == Center ? "\\qc " : alignment == Right ? "\\qr " : "\\ql ";
    if (firstIndentDefined)
        out += "\\fi" + twips(firstIndent) + ' ';
    // A space or a line spacing that the style sets to 0 is written too, so that it reads back as set.
    if (beforeSpace != 0 || beforeSpaceDefined)
        out += "\\sb" + twips(beforeSpace) + ' ';
    if (afterSpace != 0 || afterSpaceDefined)
        out += "\\sa" + twips(afterSpace) + ' ';
    if (leftMarginDefined)
        out += "\\li" + twips(leftMargin) + ' ';
    if (rightMarginDefined)
        out += "\\ri" + twips(rightMargin) + ' ';
    if (lineSpacing > 0)
        out += "\\sl" + RTFUtilities::parameter(lineSpacing * 240) + " \\slmult1 ";
    return out + RTFCharacterStyle::getAttributes(writer);
}
