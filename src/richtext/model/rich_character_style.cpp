#include "richtext/model/rich_character_style.h"

#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/formats/xml.h"

namespace {

constexpr qint64 kLargestSize = 1000;

// Present and not empty.
bool given(const XmlAttributes& attributes, const char* name)
{
    return !attributes.value(name).isEmpty();
}

qint64 integerOf(const XmlAttributes& attributes, const char* name)
{
    return qint64(RichUtilities::stringToNumber(attributes.value(name)));
}

double numberOf(const XmlAttributes& attributes, const char* name)
{
    return RichUtilities::stringToNumber(attributes.value(name));
}

// The paragraph's alignment values that exist; anything else is none.
qint64 alignmentFrom(qint64 value)
{
    return value >= 1 && value <= 3 ? value : 0;
}

} // namespace

RichCharacterStyle::RichCharacterStyle(const Ref<RichTextEditor>& control, RichStyleRun& run) : RichBase(control)
{
    backgroundColor = run.getBackgroundColor();
    backgroundColorDefined = run.useBackgroundColor();
    setBold(run.bold);
    setCharacterSpacing(run.characterSpacing);
    setItalic(run.italic);
    setStrikeThrough(run.strikeThrough);
    setScriptLevel(run.scriptLevel);
    setTextColor(run.textColor);
    setUnderline(run.underline);
    setFontName(run.font());
    setFontSize(run.fontSize());
    markColor = run.markColor;
    markOn = markColorDefined = run.marked;
}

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

void RichCharacterStyle::readCharacterAttributes(const XmlAttributes& a)
{
    using namespace RichUtilities;
    styleName = a.value("n");
    id = integerOf(a, "sid");
    if (given(a, "bc"))
        setBackgroundColor(stringToColor(a.value("bc"), Qt::white));
    if (given(a, "b"))
        setBold(stringToBoolean(a.value("b")));
    // The writer writes a defined spacing, so it is read back as well.
    if (given(a, "ts"))
        setCharacterSpacing(integerOf(a, "ts"));
    if (given(a, "f"))
        setFontName(a.value("f"));
    if (given(a, "s"))
        setFontSize(integerOf(a, "s"));
    if (given(a, "i"))
        setItalic(stringToBoolean(a.value("i")));
    if (given(a, "mc"))
        setMarkColor(stringToColor(a.value("mc"), Qt::white));
    if (given(a, "st"))
        setStrikeThrough(stringToBoolean(a.value("st")));
    if (given(a, "sl"))
        setScriptLevel(integerOf(a, "sl"));
    if (given(a, "tc"))
        setTextColor(stringToColor(a.value("tc"), Qt::white));
    if (given(a, "u"))
        setUnderline(stringToBoolean(a.value("u")));
}

Ref<RichCharacterStyle> RichCharacterStyle::clone() const
{
    auto copy = makeRef<RichCharacterStyle>(getParentControl(), styleName);
    const qint64 newId = copy->id;
    // The character part of this style, whatever its class, with a new id and without the tag.
    static_cast<RichCharacterStyle&>(*copy) = RichCharacterStyle(*this);
    copy->parentControl = parentControl;
    copy->doc = doc;
    copy->id = newId;
    copy->tag = QVariant();
    return copy;
}

void RichCharacterStyle::setBackgroundColor()
{
    backgroundColor = Qt::white;
    backgroundColorDefined = false;
}

void RichCharacterStyle::setBackgroundColor(const QColor& color)
{
    backgroundColor = color;
    backgroundColorDefined = true;
}

void RichCharacterStyle::setBold(bool on)
{
    bold = on;
    boldDefined = true;
}

void RichCharacterStyle::setCharacterSpacing(qint64 spacing)
{
    characterSpacing = spacing;
    characterSpacingDefined = true;
}

void RichCharacterStyle::setFontName(const QString& name)
{
    fontName = name;
    fontNameDefined = true;
}

void RichCharacterStyle::setFontSize(qint64 size)
{
    fontSize = size;
    fontSizeDefined = true;
}

void RichCharacterStyle::setItalic(bool on)
{
    italic = on;
    italicDefined = true;
}

bool RichCharacterStyle::isMarkDefined(bool& on) const
{
    on = markOn;
    return markColorDefined;
}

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

void RichCharacterStyle::setScriptLevel(qint64 level)
{
    scriptLevel = level;
    scriptLevelDefined = true;
}

void RichCharacterStyle::setStrikeThrough(bool on)
{
    strikeThrough = on;
    strikeThroughDefined = true;
}

void RichCharacterStyle::setTextColor(const QColor& color)
{
    textColor = color;
    textColorDefined = true;
}

void RichCharacterStyle::setUnderline(bool on)
{
    underline = on;
    underlineDefined = true;
}

void RichCharacterStyle::makeFontBigger()
{
    fontSize = std::min(kLargestSize, fontSize + 1);
}

void RichCharacterStyle::makeFontSmaller()
{
    fontSize = std::max<qint64>(1, fontSize - 1);
}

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

void RichCharacterStyle::writeCharacterAttributes(XmlElement& e) const
{
    using namespace RichUtilities;
    e.SetAttribute("n", styleName);
    e.SetAttribute("sid", QString::number(id));
    if (backgroundColorDefined)
        e.SetAttribute("bc", colorToString(backgroundColor));
    if (boldDefined)
        e.SetAttribute("b", booleanToString(bold));
    if (characterSpacingDefined)
        e.SetAttribute("ts", QString::number(characterSpacing));
    // An empty name reads back as no name, so it is not written.
    if (fontNameDefined && !fontName.isEmpty())
        e.SetAttribute("f", fontName);
    if (fontSizeDefined)
        e.SetAttribute("s", QString::number(fontSize));
    if (italicDefined)
        e.SetAttribute("i", booleanToString(italic));
    if (markColorDefined)
        e.SetAttribute("mc", colorToString(markColor));
    if (scriptLevelDefined)
        e.SetAttribute("sl", QString::number(scriptLevel));
    if (strikeThroughDefined)
        e.SetAttribute("st", booleanToString(strikeThrough));
    if (textColorDefined)
        e.SetAttribute("tc", colorToString(textColor));
    if (underlineDefined)
        e.SetAttribute("u", booleanToString(underline));
}

void RichCharacterStyle::getXML(XmlElement& element) const
{
    writeCharacterAttributes(element);
}

RichParagraphStyle::RichParagraphStyle(const Ref<RichTextEditor>& control, const XmlElement& element)
    : RichCharacterStyle(control, element.attributes())
{
    const XmlAttributes& a = element.attributes();
    if (given(a, "as"))
        setAfterSpace(numberOf(a, "as"));
    setAlignment(alignmentFrom(integerOf(a, "a")));
    if (given(a, "bs"))
        setBeforeSpace(numberOf(a, "bs"));
    if (given(a, "fi"))
        setFirstIndent(numberOf(a, "fi"));
    if (given(a, "lm"))
        setLeftMargin(numberOf(a, "lm"));
    if (given(a, "rm"))
        setRightMargin(numberOf(a, "rm"));
    if (given(a, "ls"))
        setLineSpacing(numberOf(a, "ls"));
}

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

RichParagraphStyle::RichParagraphStyle(const RichParagraph& paragraph)
{
    afterSpace = paragraph.getAfterParagraphSpace();
    alignment = qint64(paragraph.getAlignment());
    beforeSpace = paragraph.getBeforeParagraphSpace();
    firstIndent = paragraph.getFirstIndent();
    leftMargin = paragraph.getLeftMargin();
    lineSpacing = paragraph.getLineSpacing();
    rightMargin = paragraph.getRightMargin();
    setBackgroundColor(paragraph.getBackgroundColor());
}

void RichParagraphStyle::setAfterSpace(double inches)
{
    afterSpace = inches;
    afterSpaceDefined = true;
}

void RichParagraphStyle::setAlignment(qint64 value)
{
    alignment = value;
    alignmentDefined = true;
}

void RichParagraphStyle::setBeforeSpace(double inches)
{
    beforeSpace = inches;
    beforeSpaceDefined = true;
}

void RichParagraphStyle::setFirstIndent(double inches)
{
    firstIndent = inches;
    firstIndentDefined = true;
}

void RichParagraphStyle::setLeftMargin(double inches)
{
    leftMargin = inches;
    leftMarginDefined = true;
}

void RichParagraphStyle::setLineSpacing(double factor)
{
    lineSpacing = factor;
    lineSpacingDefined = true;
}

void RichParagraphStyle::setRightMargin(double inches)
{
    rightMargin = inches;
    rightMarginDefined = true;
}

void RichParagraphStyle::getXML(XmlElement& e) const
{
    using RichUtilities::numberToString;
    writeCharacterAttributes(e);
    if (afterSpaceDefined)
        e.SetAttribute("as", numberToString(afterSpace));
    // Always: a reader takes a style without it to define alignment none.
    e.SetAttribute("a", QString::number(alignment));
    if (beforeSpaceDefined)
        e.SetAttribute("bs", numberToString(beforeSpace));
    if (firstIndentDefined)
        e.SetAttribute("fi", numberToString(firstIndent));
    if (leftMarginDefined)
        e.SetAttribute("lm", numberToString(leftMargin));
    if (rightMarginDefined)
        e.SetAttribute("rm", numberToString(rightMargin));
    if (lineSpacingDefined)
        e.SetAttribute("ls", numberToString(lineSpacing));
}
