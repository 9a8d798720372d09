/*
 * Converts character and paragraph styles between the document's form and the RTF form, and writes
 * the RTF form as control words. The constructors take over a document's style or the attributes
 * of text; copyCharacterAttributes and copyAttributes go the other way and bring the values into
 * range. Flags that tell whether a value is defined travel with the styles and decide what
 * getAttributes writes. findColors gathers, under the same conditions, the colours whose numbers
 * getAttributes asks of the writer.
 */
#include "richtext/rtf/rtf_style.h"

#include "richtext/rtf/rtf_writer.h"

#include <algorithm>

namespace {

using RTFUtilities::boundedInches;
using RTFUtilities::kMaxFontSize;
using RTFUtilities::kMaxInches;

// The attributes of `source` into `target`, which keeps its name, id, editor and document, and no tag.
template <class Style>
void assignAttributes(Style& target, const Style& source)
{
    // Saved first because the assignment below overwrites every field, the name, id and owners
    // included.
    const QString name = target.styleName;
    const qint64 styleId = target.id;
    const auto control = target.getParentControl();
    const auto document = target.getDocument();
    // The type named at the call decides how much is replaced: with RichCharacterStyle, the
    // paragraph fields of a larger object stay as they are.
    target = source;
    target.styleName = name;
    target.id = styleId;
    target.setOwners(control, document);
    target.tag = QVariant();
}

} // namespace

RTFCharacterStyle::RTFCharacterStyle(const QString& name)
{
    styleName = name;
}

RTFCharacterStyle::RTFCharacterStyle(const RTFStyleAttributes& attributes) : RTFCharacterStyle(QString())
{
    // A colour that the text never chose is not set, so the style does not claim one.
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

RTFCharacterStyle::RTFCharacterStyle(const RichCharacterStyle& style) : RTFCharacterStyle(style.getStyleName())
{
    // assignAttributes keeps the target's name, which is why the name is handed to the delegated
    // constructor first.
    assignAttributes<RichCharacterStyle>(*this, style);
    // A document's style has a shadow or none; it cannot set one off.
    shadowDefined = shadow;
}

RTFParagraphStyle::RTFParagraphStyle(const RichParagraphStyle& style)
    : RTFCharacterStyle(static_cast<const RichCharacterStyle&>(style))
{
    // The base constructor has taken over the name and the character attributes; this call brings
    // in the paragraph's fields and leaves the name alone.
    assignAttributes<RichParagraphStyle>(*this, style);
    // RTF has no alignment of none.
    if (alignment < Left || alignment > Right)
        alignmentDefined = false;
}

void RTFCharacterStyle::copyCharacterAttributes(RichCharacterStyle& style) const
{
    assignAttributes<RichCharacterStyle>(style, *this);
    // Has to follow the assignment, which would overwrite the limited values.
    limitCharacterAttributes(style);
}

void RTFCharacterStyle::limitCharacterAttributes(RichCharacterStyle& style) const
{
    style.strikeThroughDefined = true;
    // An empty font name or a size of 0 or less says nothing, so it counts as not defined. Sizes
    // above the limit are lowered to kMaxFontSize.
    if (fontName.isEmpty())
        style.fontNameDefined = false;
    if (fontSize <= 0) {
        style.fontSize = 0;
        style.fontSizeDefined = false;
    }
    style.fontSize = std::min(style.fontSize, kMaxFontSize);
    style.characterSpacing = std::clamp<qint64>(characterSpacing, -1000, 1000);
    // The document's style has a single flag, so a shadow that is undefined and one that is
    // switched off both become none.
    style.shadow = shadowDefined && shadow;
    if (style.shadow) {
        // The limit is given in inches and the offset in points, hence the factor 72.
        style.shadowOffset = std::clamp(shadowOffset, -kMaxInches * 72, kMaxInches * 72);
        style.shadowBlur = std::clamp(shadowBlur, 0.0, kMaxInches * 72);
    } else {
        // Without a shadow its details go back to those of a fresh style, so that leftover values
        // do not make two such styles differ.
        const RichCharacterStyle none;
        style.shadowColor = none.shadowColor;
        style.shadowOffset = none.shadowOffset;
        style.shadowBlur = none.shadowBlur;
    }
}

void RTFParagraphStyle::copyAttributes(RichParagraphStyle& style) const
{
    assignAttributes<RichParagraphStyle>(style, *this);
    limitCharacterAttributes(style);
    // An undefined alignment keeps the value just copied; only a defined one is forced into the
    // range from Left to Right.
    if (alignmentDefined)
        style.alignment = std::clamp<qint64>(alignment, Left, Right);
    // The five lengths are reached through pointers to members, so that one bound serves them all.
    // A new length of the paragraph has to be added to this list.
    for (double RichParagraphStyle::*length :
         {&RichParagraphStyle::afterSpace, &RichParagraphStyle::beforeSpace, &RichParagraphStyle::firstIndent,
          &RichParagraphStyle::leftMargin, &RichParagraphStyle::rightMargin})
        style.*length = boundedInches(style.*length);
    style.lineSpacing = std::min(style.lineSpacing, 100.0);
}

// -1 marks a colour that has no number yet. emplace leaves an existing key alone, so colours
// shared by several styles appear once and a number already given is not lost.
void RTFCharacterStyle::findColors(std::map<QString, qint64>& colors) const
{
    if (backgroundColorDefined)
        colors.emplace(RTFUtilities::colorToString(backgroundColor), -1);
    if (textColorDefined)
        colors.emplace(RTFUtilities::colorToString(textColor), -1);
    if (shadowDefined && shadow)
        colors.emplace(RTFUtilities::colorToString(shadowColor), -1);
}

// Only what the style defines is written: a document's style may hold values that it leaves to the text.
QByteArray RTFCharacterStyle::getAttributes(const RTFWriter& writer) const
{
    using RTFUtilities::parameter;
    QByteArray out;
    if (fontNameDefined && !fontName.isEmpty())
        out += writer.getFontNumber(fontName) + ' ';
    // Sizes go out in half points: 12 becomes \fs24. The space after each word ends it, so that
    // whatever follows is not read as part of it.
    if (fontSizeDefined && fontSize > 0)
        out += "\\fs" + parameter(double(fontSize) * 2) + ' ';
    // A face that the style switches off is written as such, so that it reads back as set.
    const auto face = [&](bool on, bool defined, const char* word) {
        // Bold gives "\b " when on, "\b0 " when off and nothing when the style leaves it open.
        if (defined)
            out += QByteArray(word) + (on ? " " : "0 ");
    };
    face(bold, boldDefined, "\\b");
    // The reverse of what the reader does: 10 is written as \expndtw24 and read back as 10.
    if (characterSpacingDefined && characterSpacing != 0)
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
    // The offset goes from points to twips: 1.5 becomes \shadx30. The colour needs a number from
    // the writer, which is why findColors tests the same two flags.
    if (shadowDefined && shadow)
        out += "\\shad \\shadx" + parameter(shadowOffset * 20) + " \\shadc" + writer.getColorNumber(shadowColor) + ' ';
    else if (shadowDefined)
        out += "\\shad0 ";
    // Level 0 is written as \super0, which the reader takes as a defined level of 0.
    if (scriptLevelDefined)
        out += scriptLevel > 0 ? "\\super " : scriptLevel < 0 ? "\\sub " : "\\super0 ";
    return out;
}

QByteArray RTFParagraphStyle::getAttributes(const RTFWriter& writer) const
{
    // Lengths are held in inches, and RTF wants whole twips, 1440 to the inch: 0.5 becomes 720.
    const auto twips = [](double inches) { return QByteArray::number(RTFUtilities::inchesToTWIPS(inches)); };
    QByteArray out;
    // Any value other than Center and Right is written as left.
    if (alignmentDefined)
        out += alignment == Center ? "\\qc " : alignment == Right ? "\\qr " : "\\ql ";
    if (firstIndentDefined)
        out += "\\fi" + twips(firstIndent) + ' ';
    // A space or a line spacing that the style sets to 0 is written too, so that it reads back as set.
    if (beforeSpaceDefined)
        out += "\\sb" + twips(beforeSpace) + ' ';
    if (afterSpaceDefined)
        out += "\\sa" + twips(afterSpace) + ' ';
    if (leftMarginDefined)
        out += "\\li" + twips(leftMargin) + ' ';
    if (rightMarginDefined)
        out += "\\ri" + twips(rightMargin) + ' ';
    // The spacing is a factor of single spacing, whose line is 240: 1.5 becomes \sl360, and
    // styleSheetWord divides by 240 to get 1.5 back.
    if (lineSpacingDefined && lineSpacing > 0)
        out += "\\sl" + RTFUtilities::parameter(lineSpacing * 240) + " \\slmult1 ";
    // The character words come last. The base version is named explicitly, since a plain call
    // would lead back into this method.
    return out + RTFCharacterStyle::getAttributes(writer);
}
