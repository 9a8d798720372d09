/*
 * Converts character and paragraph styles to and from XML attributes, and builds them from runs
 * and paragraphs. Two tables pair an attribute name with a value member and its "defined" flag,
 * and the same table drives both reading and writing, so the two directions stay in step.
 * Paragraph styles build on the character part, which is read and written first. The name, the id
 * and the alignment are handled outside the tables because they are written whether or not
 * anything defines them.
 */
#include "richtext/model/rich_character_style.h"

#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/formats/numbers.h"
#include "platform/base/formats/xml.h"

#include <type_traits>
#include <variant>

namespace {

// Caps the size both when a style is read and when it is made bigger, so a stored size of 5000 is
// taken as 1000.
constexpr qint64 kLargestSize = 1000;

// Present and not empty.
bool given(const XmlAttributes& attributes, const char* name)
{
    return !attributes.value(name).isEmpty();
}

qint64 integerOf(const XmlAttributes& attributes, const char* name)
{
    return number::truncate(RichUtilities::stringToNumber(attributes.value(name)));
}

double numberOf(const XmlAttributes& attributes, const char* name)
{
    return RichUtilities::stringToNumber(attributes.value(name));
}

// The paragraph's alignment values that exist; anything else is none.
qint64 alignmentFrom(qint64 value)
{
    // The values 1 to 3 pass; 4 or -1, for instance, become 0.
    return value >= 1 && value <= 3 ? value : 0;
}

// An attribute's value from its text and back, by the type of the value.
template <class T>
void parse(const QString& text, T& value)
{
    using namespace RichUtilities;
    // The branches must be chosen at compile time, since assigning the text to a bool or a double
    // would not compile. The last branch takes QString, so a member of a new type needs a branch
    // of its own here and in format().
    if constexpr (std::is_same_v<T, bool>)
        value = stringToBoolean(text);
    else if constexpr (std::is_same_v<T, qint64>)
        value = number::truncate(stringToNumber(text));
    else if constexpr (std::is_same_v<T, double>)
        value = stringToNumber(text);
    else if constexpr (std::is_same_v<T, QColor>)
        value = stringToColor(text, Qt::white);
    else
        value = text;
}

// The counterpart of parse(): both must treat a type alike, or a written style would not read back
// the same.
template <class T>
QString format(const T& value)
{
    using namespace RichUtilities;
    if constexpr (std::is_same_v<T, bool>)
        return booleanToString(value);
    else if constexpr (std::is_same_v<T, qint64>)
        return QString::number(value);
    else if constexpr (std::is_same_v<T, double>)
        return numberToString(value);
    else if constexpr (std::is_same_v<T, QColor>)
        return colorToString(value);
    else
        return value;
}

// An attribute of a style in the XML format: its name there, its value and the flag that says the style sets it.
template <class Style, class... Types>
struct StyleAttribute {
    const char* name;
    // A pointer to a member of the style, not to a value, so one constant table serves every style
    // object. The variant holds one alternative for each value type the style uses; a field of
    // another type has to be added to the alias below first.
    std::variant<Types Style::*...> value;
    // Set by reading and tested by writing.
    bool Style::*defined;
};

using CharacterAttribute = StyleAttribute<RichCharacterStyle, bool, qint64, QString, QColor>;
using ParagraphAttribute = StyleAttribute<RichParagraphStyle, double>;

// In the order they are written.
const CharacterAttribute kCharacterAttributes[] = {
    {"bc", &RichCharacterStyle::backgroundColor, &RichCharacterStyle::backgroundColorDefined},
    {"b", &RichCharacterStyle::bold, &RichCharacterStyle::boldDefined},
    // The writer writes a defined spacing, so it is read back as well.
    {"ts", &RichCharacterStyle::characterSpacing, &RichCharacterStyle::characterSpacingDefined},
    {"f", &RichCharacterStyle::fontName, &RichCharacterStyle::fontNameDefined},
    {"s", &RichCharacterStyle::fontSize, &RichCharacterStyle::fontSizeDefined},
    {"i", &RichCharacterStyle::italic, &RichCharacterStyle::italicDefined},
    {"mc", &RichCharacterStyle::markColor, &RichCharacterStyle::markColorDefined},
    {"sl", &RichCharacterStyle::scriptLevel, &RichCharacterStyle::scriptLevelDefined},
    {"st", &RichCharacterStyle::strikeThrough, &RichCharacterStyle::strikeThroughDefined},
    {"tc", &RichCharacterStyle::textColor, &RichCharacterStyle::textColorDefined},
    {"u", &RichCharacterStyle::underline, &RichCharacterStyle::underlineDefined},
};

// The alignment, always written and always read, stands apart.
const ParagraphAttribute kParagraphAttributes[] = {
    {"as", &RichParagraphStyle::afterSpace, &RichParagraphStyle::afterSpaceDefined},
    {"bs", &RichParagraphStyle::beforeSpace, &RichParagraphStyle::beforeSpaceDefined},
    {"fi", &RichParagraphStyle::firstIndent, &RichParagraphStyle::firstIndentDefined},
    {"lm", &RichParagraphStyle::leftMargin, &RichParagraphStyle::leftMarginDefined},
    {"rm", &RichParagraphStyle::rightMargin, &RichParagraphStyle::rightMarginDefined},
    {"ls", &RichParagraphStyle::lineSpacing, &RichParagraphStyle::lineSpacingDefined},
};

// What is given (present and not empty) is read and defined; the rest stays as it is.
template <class Style, class Table>
void readAttributes(Style& style, const XmlAttributes& attributes, const Table& table)
{
    for (const auto& attribute : table) {
        if (!given(attributes, attribute.name))
            continue;
        // The visit recovers the member's type, and with it the matching parse() instance.
        std::visit([&](auto member) { parse(attributes.value(attribute.name), style.*member); }, attribute.value);
        // Reading only ever sets flags. A flag that was already set stays set when its attribute
        // is missing.
        style.*attribute.defined = true;
    }
}

// What is defined is written, but for an empty text (an empty font name), which would read back as not given.
template <class Style, class Table>
void writeAttributes(const Style& style, XmlElement& element, const Table& table)
{
    for (const auto& attribute : table) {
        if (!(style.*attribute.defined))
            continue;
        // The text is made before the decision to write, because emptiness is judged on the
        // formatted value and not on the member.
        const QString text = std::visit([&](auto member) { return format(style.*member); }, attribute.value);
        if (!text.isEmpty())
            element.SetAttribute(attribute.name, text);
    }
}

} // namespace

RichCharacterStyle::RichCharacterStyle(const Ref<RichTextEditor>& control, RichStyleRun& run) : RichBase(control)
{
    // The run's own flag is carried over beside the colour, so a run that uses no background gives
    // a style that does not define one.
    backgroundColor = run.getBackgroundColor();
    backgroundColorDefined = run.useBackgroundColor();
    setBold(run.bold());
    setCharacterSpacing(run.characterSpacing());
    setItalic(run.italic());
    setStrikeThrough(run.strikeThrough);
    setScriptLevel(run.scriptLevel());
    setTextColor(run.textColor);
    setUnderline(run.underline);
    setFontName(run.font());
    setFontSize(run.fontSize());
    markColor = run.markColor;
    // The run has a single flag for its mark, which decides both whether the style defines a mark
    // and whether that mark is on.
    markOn = markColorDefined = run.marked;
}

// Each style made by name gets a new id; clone() relies on this.
RichCharacterStyle::RichCharacterStyle(const Ref<RichTextEditor>& control, const QString& name)
    : RichBase(control), id(RichUtilities::getNewID()), styleName(name)
{}

RichCharacterStyle::RichCharacterStyle(const Ref<RichTextEditor>& control, const XmlAttributes& attributes)
    : RichBase(control)
{
    readCharacterAttributes(attributes);
}

RichCharacterStyle::RichCharacterStyle(const Ref<RichTextEditor>& control, const XmlElement& element)
    : RichCharacterStyle(control, element.attributes())
{}

// The name and the id are assigned even when their attributes are missing, unlike the table's
// fields, which then keep their values. The size limit comes after the table because it works on
// the size just read, and the mark is switched on last because it depends on the flag that reading
// sets.
void RichCharacterStyle::readCharacterAttributes(const XmlAttributes& a)
{
    styleName = a.value("n");
    id = integerOf(a, "sid");
    readAttributes(*this, a, kCharacterAttributes);
    // The largest size the editor sets; more comes only from foreign data.
    fontSize = std::min(fontSize, kLargestSize);
    // A mark colour read switches the mark on.
    if (markColorDefined)
        markOn = true;
}

// The copy is first built by name just to obtain a new id. The assignment then overwrites every
// field, the id included, which is why the id is saved before and put back after. The editor must
// still be alive, since the constructor asks it for its document.
Ref<RichCharacterStyle> RichCharacterStyle::clone() const
{
    auto copy = makeRef<RichCharacterStyle>(getParentControl(), styleName);
    const qint64 newId = copy->id;
    // The character part of this style, whatever its class, with a new id and without the tag.
    static_cast<RichCharacterStyle&>(*copy) = RichCharacterStyle(*this);
    copy->id = newId;
    // An invalid QVariant clears the tag that the assignment brought along.
    copy->tag = QVariant();
    return copy;
}

// Takes the background out of the style altogether, whereas setMarkColor() without a colour leaves
// the mark defined, but as off.
void RichCharacterStyle::setBackgroundColor()
{
    backgroundColor = Qt::white;
    backgroundColorDefined = false;
}

// The output is filled in both cases, but it says something about the style only when the result
// is true.
bool RichCharacterStyle::isMarkDefined(bool& on) const
{
    on = markOn;
    return markColorDefined;
}

// Defines the absence of a mark: isMarkDefined() then returns true and gives false for the switch.
void RichCharacterStyle::setMarkColor()
{
    markColor = Qt::white;
    markOn = false;
    markColorDefined = true;
}

void RichCharacterStyle::setMarkColor(const QColor& color)
{
    markColor = color;
    markOn = true;
    markColorDefined = true;
}

void RichCharacterStyle::makeFontBigger()
{
    // Stops at the limit: 999 becomes 1000, and 1000 stays.
    fontSize = std::min(kLargestSize, fontSize + 1);
}

void RichCharacterStyle::makeFontSmaller()
{
    // Never goes below 1, so the size cannot reach zero.
    fontSize = std::max<qint64>(1, fontSize - 1);
}

// The font name, the font size and the mark are not touched.
void RichCharacterStyle::setPlain()
{
    setBackgroundColor(Qt::white);
    setBold(false);
    setCharacterSpacing(0);
    setItalic(false);
    setStrikeThrough(false);
    setScriptLevel(0);
    setTextColor(Qt::black);
    setUnderline(false);
}

// Kept apart from getXML() so that a paragraph style can write its character part with it and then
// add its own attributes to the same element.
void RichCharacterStyle::writeCharacterAttributes(XmlElement& e) const
{
    e.SetAttribute("n", styleName);
    e.SetAttribute("sid", QString::number(id));
    writeAttributes(*this, e, kCharacterAttributes);
}

void RichCharacterStyle::getXML(XmlElement& element) const
{
    writeCharacterAttributes(element);
}

// Here the presence of an attribute decides whether the style defines the value: lm="10" sets the
// left margin and its flag together. The constructor from bare attributes below works differently.
RichParagraphStyle::RichParagraphStyle(const Ref<RichTextEditor>& control, const XmlElement& element)
    : RichCharacterStyle(control, element.attributes())
{
    const XmlAttributes& a = element.attributes();
    readAttributes(*this, a, kParagraphAttributes);
    // Runs even without an "a" attribute, and then sets alignment 0.
    setAlignment(alignmentFrom(integerOf(a, "a")));
}

// Here the values are assigned whether or not their attributes are given, and the flags of the
// first indent and the two margins come from attributes of their own. With lm="10" the margin is
// 10, but "lmd" decides whether the style defines it.
RichParagraphStyle::RichParagraphStyle(const Ref<RichTextEditor>& control, const XmlAttributes& a)
    : RichCharacterStyle(control, a)
{
    using RichUtilities::stringToBoolean;
    afterSpace = numberOf(a, "as");
    alignment = alignmentFrom(integerOf(a, "a"));
    beforeSpace = numberOf(a, "bs");
    firstIndent = numberOf(a, "fi");
    leftMargin = numberOf(a, "lm");
    rightMargin = numberOf(a, "rm");
    lineSpacing = numberOf(a, "ls");
    firstIndentDefined = stringToBoolean(a.value("fid"));
    leftMarginDefined = stringToBoolean(a.value("lmd"));
    rightMarginDefined = stringToBoolean(a.value("rmd"));
}

// A snapshot of the paragraph's current values; later changes to the paragraph do not reach the
// style. No editor is handed to the base, so setParent() or setOwners() has to bind one before
// clone() is used.
RichParagraphStyle::RichParagraphStyle(const RichParagraph& paragraph)
{
    afterSpace = paragraph.getAfterParagraphSpace();
    // The enumeration is stored as its number, the form in which getXML() writes it.
    alignment = qint64(paragraph.getAlignment());
    beforeSpace = paragraph.getBeforeParagraphSpace();
    firstIndent = paragraph.getFirstIndent();
    leftMargin = paragraph.getLeftMargin();
    lineSpacing = paragraph.getLineSpacing();
    rightMargin = paragraph.getRightMargin();
    setBackgroundColor(paragraph.getBackgroundColor());
}

void RichParagraphStyle::getXML(XmlElement& e) const
{
    writeCharacterAttributes(e);
    // Always: a reader takes a style without it to define alignment none.
    e.SetAttribute("a", QString::number(alignment));
    // Only defined values follow, in the table's order, so an undefined margin leaves no attribute
    // and stays undefined when the element is read back.
    writeAttributes(*this, e, kParagraphAttributes);
}
