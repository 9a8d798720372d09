/*
 * Holds a stretch of text drawn in one look, and measures, compares, edits, stores and paints it.
 * Positions count characters from 1, while the text is kept in UTF-16 units; unitOf() leads from
 * one to the other. The look is shared between runs, so code that changes several fields fills a
 * local copy and sets it once. One table of attributes drives comparing with runs and styles and
 * taking a look from or giving it to them. Sizes are measured when first asked for and kept until
 * reset() or another scale drops them, so whatever changes the text or the look has to see that
 * reset() or dropWidths() follows.
 */
#include "richtext/model/rich_style_run.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/formats/colors.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/formats/xml.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

#include <cmath>
#include <numbers>

namespace {

// Size of a raised or lowered run as a share of its original size, cut to a whole number: 12 gives
// 7.92, so 7.
constexpr double kScriptReduction = 0.66;
// Share of the ascent, measured at the original size, by which a superscript's base line goes up.
constexpr double kSuperscriptRaise = 0.3;
// Share of the descent, measured at the original size, by which a subscript's base line goes down.
constexpr double kSubscriptDrop = 0.7;
// Upper bound for sizes that are read, set or taken from a style.
constexpr qint64 kLargestSize = 1000;
// Divides the shadow's blur before the mask is blurred; the picture's margin takes the blur
// undivided.
constexpr double kBlurDivisor = 1.7;

// Counts a surrogate pair as one character and a lone surrogate as one too, just as unitOf() steps
// through the text: a letter, an emoji outside the basic plane and another letter are 4 units but
// 3 characters.
qint64 countCharacters(const QString& text)
{
    qint64 count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    return count;
}

// True for a lone surrogate as well; that merely sends unitOf() the slower way, with the same
// result.
bool hasSurrogates(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

QString boolText(bool value)
{
    return text::fromBool(value);
}

QString colourText(const QColor& color)
{
    return colors::toHex(color);
}

// Qt's alpha of a colour drawn at an opacity given in percent of transparency.
QColor withTransparency(QColor color, double percent)
{
    // 25 percent takes lround(63.75) = 64 off and leaves an alpha of 191; 0 percent leaves 255,
    // 100 percent leaves 0.
    color.setAlpha(255 - int(std::lround(percent / 100 * 255)));
    return color;
}

// Every attribute that makes a run's look, once: how it reads in the list of differences, what makes two runs of one
// look, and, where a named character style holds it, how the run takes it from the style and gives it to one. Each of
// the lists below walks these rows, so that an attribute added here reaches all of them.
struct RunAttribute {
    // Opens the attribute's line in findDifference().
    const char* label;
    QString (*show)(const RichStyleRun&);
    // Empty for what does not part two runs: the colours of a link go with the link.
    bool (*same)(const RichStyleRun&, const RichStyleRun&);
    // The rest is empty where a style holds none of it.
    bool (*defined)(const RichCharacterStyle&) = nullptr;
    // A row that has this or `fromStyle` needs `defined` too, which is called before either
    // without a check that it is there.
    bool (*matches)(const RichStyleRun&, const RichCharacterStyle&) = nullptr;
    // Called whether or not the style had the attribute defined before.
    void (*toStyle)(const RichStyleRun&, RichCharacterStyle&) = nullptr;
    // Into the look that is set when all rows are done, or into the run itself.
    void (*fromStyle)(RichStyleRun&, RichRunLook&, const RichCharacterStyle&) = nullptr;
    // Carried to another run beside the look and the decorations, which go whole.
    void (*carry)(const RichStyleRun&, RichStyleRun&) = nullptr;
};

// Drops the on or off state that isMarkDefined() hands back through its argument, so that the test
// fits the table's one-argument signature.
bool markDefined(const RichCharacterStyle& s)
{
    bool markOn = false;
    return s.isMarkDefined(markOn);
}

// The order of the rows is the order of the lines in findDifference(). The lambdas capture
// nothing, since each has to convert to a plain function pointer; whatever a row needs comes in
// through its arguments. Members left off at the end of a row are null, and one skipped in the
// middle needs an explicit nullptr.
const RunAttribute kRunAttributes[] = {
    {"bold", [](const RichStyleRun& r) { return boolText(r.bold()); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.bold() == b.bold(); },
     [](const RichCharacterStyle& s) { return s.isBoldDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.bold() == s.getBold(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setBold(r.bold()); },
     [](RichStyleRun&, RichRunLook& look, const RichCharacterStyle& s) { look.bold = s.getBold(); }},
    {"characterSpacing", [](const RichStyleRun& r) { return QString::number(r.characterSpacing()); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.characterSpacing() == b.characterSpacing(); },
     [](const RichCharacterStyle& s) { return s.isCharacterSpacingDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.characterSpacing() == s.getCharacterSpacing(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setCharacterSpacing(r.characterSpacing()); },
     [](RichStyleRun&, RichRunLook& look, const RichCharacterStyle& s) {
         look.characterSpacing = s.getCharacterSpacing();
     }},
    {"font", [](const RichStyleRun& r) { return r.font(); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return text::same(a.font(), b.font()); },
     [](const RichCharacterStyle& s) { return s.isFontNameDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return text::same(r.font(), s.getFontName()); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setFontName(r.font()); },
     [](RichStyleRun&, RichRunLook& look, const RichCharacterStyle& s) {
         // A style's font name passes the same check as one set through setFont(), because the
         // look is filled directly here.
         look.font = RichTextEditor::checkFontName(s.getFontName());
     }},
    {"italic", [](const RichStyleRun& r) { return boolText(r.italic()); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.italic() == b.italic(); },
     [](const RichCharacterStyle& s) { return s.isItalicDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.italic() == s.getItalic(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setItalic(r.italic()); },
     [](RichStyleRun&, RichRunLook& look, const RichCharacterStyle& s) { look.italic = s.getItalic(); }},
    {"fontSize", [](const RichStyleRun& r) { return QString::number(r.fontSize()); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.fontSize() == b.fontSize(); },
     [](const RichCharacterStyle& s) { return s.isFontSizeDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.fontSize() == s.getFontSize(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setFontSize(r.fontSize()); },
     [](RichStyleRun& r, RichRunLook& look, const RichCharacterStyle& s) {
         // Held to the same range as setFontSize(): a style's size of 0 becomes the editor's
         // default, 1500 becomes 1000.
         look.fontSize = r.sizeOrDefault(s.getFontSize());
     }},
    {"textColor", [](const RichStyleRun& r) { return colourText(r.textColor); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.textColor == b.textColor; },
     [](const RichCharacterStyle& s) { return s.isTextColorDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.textColor == s.getTextColor(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setTextColor(r.textColor); },
     [](RichStyleRun& r, RichRunLook&, const RichCharacterStyle& s) { r.textColor = s.getTextColor(); },
     [](const RichStyleRun& from, RichStyleRun& to) { to.textColor = from.textColor; }},
    {"underline", [](const RichStyleRun& r) { return boolText(r.underline); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.underline == b.underline; },
     [](const RichCharacterStyle& s) { return s.isUnderlineDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.underline == s.getUnderline(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setUnderline(r.underline); },
     [](RichStyleRun& r, RichRunLook&, const RichCharacterStyle& s) { r.underline = s.getUnderline(); },
     [](const RichStyleRun& from, RichStyleRun& to) { to.underline = from.underline; }},
    {"scriptLevel", [](const RichStyleRun& r) { return QString::number(r.scriptLevel()); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.scriptLevel() == b.scriptLevel(); },
     [](const RichCharacterStyle& s) { return s.isScriptLevelDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.scriptLevel() == s.getScriptLevel(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setScriptLevel(r.scriptLevel()); },
     [](RichStyleRun&, RichRunLook& look, const RichCharacterStyle& s) { look.scriptLevel = s.getScriptLevel(); }},
    {"strikeThrough", [](const RichStyleRun& r) { return boolText(r.strikeThrough); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.strikeThrough == b.strikeThrough; },
     [](const RichCharacterStyle& s) { return s.isStrikeThroughDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.strikeThrough == s.getStrikeThrough(); },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setStrikeThrough(r.strikeThrough); },
     [](RichStyleRun& r, RichRunLook&, const RichCharacterStyle& s) { r.strikeThrough = s.getStrikeThrough(); },
     [](const RichStyleRun& from, RichStyleRun& to) { to.strikeThrough = from.strikeThrough; }},
    // The colour counts only while it is on. The item's own update takes it from a style, which a paragraph style
    // leaves alone.
    {"backgroundColor", [](const RichStyleRun& r) { return colourText(r.backgroundColor); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         // Looking at the flag of `a` alone is enough: the useBackgroundColor row requires both
         // flags to be equal before two runs count as one look. The marked row does the same for
         // markColor.
         return !a.useBackgroundColorFlag || a.getBackgroundColor() == b.getBackgroundColor();
     },
     [](const RichCharacterStyle& s) { return s.isBackgroundColorDefined(); },
     [](const RichStyleRun& r, const RichCharacterStyle& s) {
         return r.getBackgroundColor() == s.getBackgroundColor();
     },
     [](const RichStyleRun& r, RichCharacterStyle& s) { s.setBackgroundColor(r.backgroundColor); }},
    {"hyperlink", [](const RichStyleRun& r) { return r.decorations().HyperLink; },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return text::same(a.decorations().HyperLink, b.decorations().HyperLink);
     }},
    {"hyperlinkcolor", [](const RichStyleRun& r) { return colourText(r.decorations().hyperLinkColor); }, nullptr},
    {"useBackgroundColor", [](const RichStyleRun& r) { return boolText(r.useBackgroundColorFlag); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.useBackgroundColorFlag == b.useBackgroundColorFlag; }},
    {"marked", [](const RichStyleRun& r) { return boolText(r.marked); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return a.marked == b.marked; }},
    // A style's mark is on or off and has its colour; a run takes both, and is compared with it by the colour.
    {"markColor", [](const RichStyleRun& r) { return colourText(r.markColor); },
     [](const RichStyleRun& a, const RichStyleRun& b) { return !a.marked || a.markColor == b.markColor; }, markDefined,
     [](const RichStyleRun& r, const RichCharacterStyle& s) { return r.markColor == s.getMarkColor(); }, nullptr,
     [](RichStyleRun& r, RichRunLook&, const RichCharacterStyle& s) {
         bool markOn = false;
         // A style may define the mark as off, which then takes an existing mark from the run.
         s.isMarkDefined(markOn);
         r.marked = markOn;
         r.markColor = s.getMarkColor();
     }},
    {"hasShadow", [](const RichStyleRun& r) { return boolText(r.decorations().hasShadow); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().hasShadow == b.decorations().hasShadow;
     }},
    {"shadowBlur", [](const RichStyleRun& r) { return QString::number(r.decorations().shadowBlur); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().shadowBlur == b.decorations().shadowBlur;
     }},
    {"shadowColor", [](const RichStyleRun& r) { return colourText(r.decorations().shadowColor); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().shadowColor == b.decorations().shadowColor;
     }},
    {"shadowOffset", [](const RichStyleRun& r) { return QString::number(r.decorations().shadowOffset); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().shadowOffset == b.decorations().shadowOffset;
     }},
    {"shadowOpacity", [](const RichStyleRun& r) { return QString::number(r.decorations().shadowOpacity); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().shadowOpacity == b.decorations().shadowOpacity;
     }},
    {"shadowAngle", [](const RichStyleRun& r) { return QString::number(r.decorations().shadowAngle); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().shadowAngle == b.decorations().shadowAngle;
     }},
    {"colorOpacity", [](const RichStyleRun& r) { return QString::number(r.decorations().colorOpacity); },
     [](const RichStyleRun& a, const RichStyleRun& b) {
         return a.decorations().colorOpacity == b.decorations().colorOpacity;
     }},
};

} // namespace

RichStyleRun::RichStyleRun(const Ref<RichTextEditor>& control, bool newId) : RichObject(control, newId)
{
    reset();
}

// The length handed in does not decide the run's length, which setText() counts from the text.
RichStyleRun::RichStyleRun(const Ref<RichTextEditor>& control, const QString& text, bool newId, qint64 length)
    : RichObject(control, newId)
{
    setText(text, length < 0 ? -1 : length);
}

RichStyleRun::RichStyleRun(const Ref<RichTextEditor>& control, const XmlAttributes& attributes, bool newId)
    : RichObject(control, attributes, newId)
{
    readRunAttributes(attributes);
}

RichStyleRun::RichStyleRun(const Ref<RichTextEditor>& control, const XmlElement& element, bool newId)
    : RichStyleRun(control, element.attributes(), newId)
{}

// Counterpart of getXML(). Look and decorations are gathered in local copies and stored once each,
// so the shared looks are searched once and not for every field.
void RichStyleRun::readRunAttributes(const XmlAttributes& a)
{
    using namespace RichUtilities;
    const auto control = getParentControl();
    RichRunLook look;
    look.bold = stringToBoolean(a.value("b"));
    look.characterSpacing = number::truncate(stringToNumber(a.value("ts")));
    look.font = RichTextEditor::checkFontName(a.value("f"));
    // A size of 0 or less becomes the editor's default here, so a run that has been read does not
    // stay at 0.
    look.fontSize = sizeOrDefault(number::truncate(stringToNumber(a.value("s"))));
    look.italic = stringToBoolean(a.value("i"));
    // Sizes beyond what the editor can set come only from foreign data; they are held to its largest.
    look.originalFontSize = std::clamp(stringToNumber(a.value("os")), 0.0, double(kLargestSize));
    look.characterStyle = number::truncate(stringToNumber(a.value("cs")));
    // Starts from the decorations the run has, so fields without an attribute below keep their
    // values.
    auto values = decorations();
    values.HyperLink = a.value("cushl");
    values.hyperLinkColor = stringToColor(a.value("cushlc"), control->defaultHyperLinkColor);
    values.hyperLinkColorRollover = stringToColor(a.value("cushlcr"), control->defaultHyperLinkColorRollover);
    values.hyperLinkColorVisited = stringToColor(a.value("cushlcv"), control->defaultHyperLinkColorVisited);
    values.hyperLinkColorDisabled = stringToColor(a.value("cushlcd"), control->defaultHyperLinkColorDisabled);
    values.useCustomHyperLinkColor = stringToBoolean(a.value("cushlucc"));
    values.noHyperlinkUlNormal = stringToBoolean(a.value("cushuln"));
    values.noHyperlinkUlRollover = stringToBoolean(a.value("cushulr"));
    values.noHyperlinkUlVisited = stringToBoolean(a.value("cushulv"));
    values.noHyperlinkUlDisabled = stringToBoolean(a.value("cushuld"));
    setDecorations(values);
    // Superscript wins where both attributes are set.
    if (stringToBoolean(a.value("sps")))
        look.scriptLevel = 1;
    else if (stringToBoolean(a.value("sbs")))
        look.scriptLevel = -1;
    m_look.set(look);
    const QString content = a.value("t");
    // With "te" set the text is Base64 of its UTF-8 bytes, as getXML() writes it; otherwise it is
    // taken as it stands.
    setText(stringToBoolean(a.value("te")) ? QString::fromUtf8(encoding::fromBase64(content.toLatin1())) : content, -1);
}

Ref<RichObject> RichStyleRun::clone()
{
    return cloneRun();
}

Ref<RichStyleRun> RichStyleRun::cloneRun()
{
    auto run = makeRef<RichStyleRun>(getParentControl(), false);
    RichObject::copy(*run);
    // Both runs now point at the same look. A change to either gives that run another value and
    // leaves the other's alone.
    run->m_look = m_look;
    // Text, length and the surrogate flag have to agree, so they are copied together; setText()
    // would count again and drop the measures.
    run->m_text = m_text;
    run->m_length = m_length;
    run->m_wide = m_wide;
    // The metrics come along, the widths are measured again.
    if (m_measures) {
        Measures& measures = heldOrMade(run->m_measures);
        measures.scale = m_measures->scale;
        measures.ascent = m_measures->ascent;
        measures.height = m_measures->height;
    }
    // The copy gets a saved look of its own, so that either run can leave its named style without
    // touching the other's.
    if (defaultCharacterStyle)
        run->defaultCharacterStyle = defaultCharacterStyle->clone();
    return run;
}

// Writes the attributes whose rows have `toStyle`. Mark, link and shadow have none, so a style
// filled here does not receive them.
void RichStyleRun::copyStyleData(RichCharacterStyle& style)
{
    for (const RunAttribute& attribute : kRunAttributes)
        if (attribute.toStyle)
            attribute.toStyle(*this, style);
}

// A run's look lies in three places, and each is carried separately: the shared look, the run's
// own fields through the `carry` rows, and the decorations.
void RichStyleRun::copyStyleData(RichStyleRun& target)
{
    // The whole look but the named style, which stays the target's.
    RichRunLook look = *m_look;
    look.characterStyle = target.getCharacterStyle();
    target.m_look.set(look);
    // font() and fontSize() fill in the editor's default where this run has no value yet, so the
    // target gets the name and size this run really shows, not an empty name or a 0.
    target.setFont(font());
    target.setFontSize(fontSize());
    for (const RunAttribute& attribute : kRunAttributes)
        if (attribute.carry)
            attribute.carry(*this, target);
    // The window a link opens in stays the target's.
    auto values = decorations();
    values.inNewWindow = target.decorations().inNewWindow;
    target.setDecorations(values);
    target.reset();
}

// Takes over what the style defines and leaves the rest as it is; a null style changes nothing.
// Rows write either to the local look or straight to the run, so the look is stored after the last
// row.
void RichStyleRun::updateWithStyle(const RichCharacterStyle* style)
{
    if (!style)
        return;
    RichObject::updateWithStyle(style);
    RichRunLook look = *m_look;
    for (const RunAttribute& attribute : kRunAttributes)
        if (attribute.fromStyle && attribute.defined(*style))
            attribute.fromStyle(*this, look, *style);
    m_look.set(look);
    reset();
}

// The cast picks the overload for character styles; without it the call would come back here
// without end. A null pointer stays null and is dealt with there.
void RichStyleRun::updateWithStyle(const RichParagraphStyle* style)
{
    updateWithStyle(static_cast<const RichCharacterStyle*>(style));
}

// Leads from a character's number, counted from 1, to its first UTF-16 unit, counted from 0. With
// a letter, a surrogate pair and a letter, characters 1, 2 and 3 start at units 0, 1 and 3.
// Character 4 gives 4, the size of the text, so callers can ask for the one after the last.
// Numbers below 1 give 0.
qsizetype RichStyleRun::unitOf(qint64 index) const
{
    if (index <= 1)
        return 0;
    // Without surrogates each character is one unit, which spares the walk from the front.
    if (!m_wide)
        return qsizetype(std::min<qint64>(index - 1, m_text.size()));
    qint64 character = 1;
    qsizetype unit = 0;
    while (unit < m_text.size() && character < index) {
        unit += m_text[unit].isHighSurrogate() && unit + 1 < m_text.size() && m_text[unit + 1].isLowSurrogate() ? 2 : 1;
        ++character;
    }
    return unit;
}

// Gives a string, since one character may be a surrogate pair; outside the run it is empty.
QString RichStyleRun::getCharacter(qint64 index) const
{
    return index < 1 || index > m_length ? QString() : getText(index, index);
}

QString RichStyleRun::getText(bool) const
{
    return m_text;
}

// Both ends are included and cut to the run; a range that is empty after that gives an empty
// string.
QString RichStyleRun::getText(qint64 first, qint64 last) const
{
    first = std::max<qint64>(first, 1);
    last = std::min(last, m_length);
    if (last < first)
        return {};
    const qsizetype from = unitOf(first);
    // The end is where the next character starts, so a surrogate pair at the end comes along
    // whole.
    return m_text.mid(from, unitOf(last + 1) - from);
}

// A strict test asks for no characters at all; otherwise a run of nothing but white space counts
// as empty too.
bool RichStyleRun::isEmpty(bool strict) const
{
    return m_length == 0 || (!strict && m_text.trimmed().isEmpty());
}

bool RichStyleRun::isSame(const RichObject* other) const
{
    // Null for an object of another kind and for a null `other`; neither is the same.
    const auto* run = dynamic_cast<const RichStyleRun*>(other);
    return run && isSameStyle(*run) && text::same(m_text, run->m_text);
}

// Finds the last character, counted from 1, up to which the text from `start` fits into `width`,
// by characters and without regard to words. The search relies on a longer piece not being
// narrower than a shorter one.
qint64 RichStyleRun::seekEndPosition(qint64 start, double width)
{
    if (width <= 0 || start > m_length)
        return start;
    start = std::max<qint64>(start, 1);
    // Measured at scale 1, so `width` has to be given at that scale as well.
    const auto fits = [&](qint64 last) { return getWidth(start, last, 1.0, 0) <= width; };
    // The part that can hold the line grows by doubling, so that a paragraph of a million characters costs a few
    // measurements of one line's length for each line, not one of the whole paragraph.
    qint64 low = start - 1;
    // With start 1 and 150 characters that fit, 64 and 128 fit and 256 does not; the halving below
    // then searches between 128 and 256.
    qint64 step = 64;
    qint64 high = std::min(m_length, start + step - 1);
    while (fits(high)) {
        low = high;
        if (high == m_length)
            break;
        step *= 2;
        high = std::min(m_length, start + step - 1);
    }
    // Invariant: low fits (or is start - 1), high does not, unless everything fits.
    while (high - low > 1) {
        // Where everything fits, low equals high and this loop does not run. Otherwise the gap
        // halves each time until the two are neighbours.
        const qint64 middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    // Spaces after the last character that fits stay on the line, even where they pass the width,
    // so the next line does not begin with them.
    qint64 last = low;
    while (last + 1 <= m_length && getCharacter(last + 1) == " ")
        ++last;
    // At least one character is taken even if it is wider than the line; otherwise a caller going
    // on from the result would stay in place.
    return std::max(last, start);
}

// `position` counts as startPosition does, not from the start of the run, and the text goes in
// behind the character there. With startPosition 11, position 13 gives a head of 3 characters;
// position 10 gives 0 and inserts in front. Positions outside the run are moved to its nearer end.
void RichStyleRun::insertText(qint64 position, const QString& text)
{
    const qint64 head = std::clamp<qint64>(position - startPosition + 1, 0, m_length);
    m_text.insert(unitOf(head + 1), text);
    // Looking at the inserted text is enough: what was there before is already in the flag and in
    // the length, so typing into a long run does not count it all again.
    m_wide = m_wide || hasSurrogates(text);
    m_length += countCharacters(text);
    // Only this run's end moves; the positions of runs behind it are left to the caller.
    endPosition = startPosition + m_length - 1;
    // The widths measured belong to the old text.
    dropWidths();
}

// Here `position` counts from the start of the run and is the first character kept: 3 turns
// "abcde" into "cde". A position past the end empties the run.
void RichStyleRun::deleteLeft(qint64 position)
{
    if (position <= 0 || m_length == 0)
        return;
    setText(getText(position, m_length), -1);
}

// `count` is the number of characters kept, not removed: 3 turns "abcde" into "abc", and 0 empties
// the run. A count larger than the run changes nothing.
void RichStyleRun::deleteRight(qint64 count)
{
    if (m_length == 0 || count > m_length || count < 0)
        return;
    setText(getText(1, count), count);
}

// Both ends go: 2 to 3 turns "abcde" into "ade". The range counts from the start of the run and is
// cut to it.
void RichStyleRun::deleteMid(qint64 first, qint64 last)
{
    first = std::max<qint64>(first, 1);
    last = std::min(last, m_length);
    if (last < first)
        return;
    setText(getText(1, first - 1) + getText(last + 1, m_length), -1);
}

// Removes one character, a surrogate pair as a whole. Unlike the three methods above, it counts
// the position as startPosition does: with startPosition 11, position 12 is the run's second
// character.
void RichStyleRun::deleteText(qint64 position)
{
    const qint64 index = position - startPosition + 1;
    if (index < 1 || index > m_length)
        return;
    setText(getText(1, index - 1) + getText(index + 1, m_length), m_length - 1);
}

void RichStyleRun::dropWidths()
{
    if (m_measures) {
        m_measures->widths.clear();
        // clear() alone would keep the memory, which adds up over the many runs of a document.
        m_measures->widths.shrink_to_fit();
    }
}

// -1 stands for not measured: onAscent() and onHeight() then measure at the next call. The scale
// stays, as it is still the one asked for last.
void RichStyleRun::reset()
{
    // A run measured once keeps its record, which composing fills again after each edit.
    if (m_measures) {
        m_measures->ascent = -1;
        m_measures->height = -1;
    }
    dropWidths();
}

void RichStyleRun::appendText(const QString& text)
{
    setText(m_text + text, -1);
}

// The one place that sets text, flag and length together. It leaves the measures alone, so the
// caller has to drop them.
void RichStyleRun::setStoredText(QString text)
{
    m_wide = hasSurrogates(text);
    m_length = m_wide ? countCharacters(text) : text.size();
    // Moved last, since the lines above still read the text.
    m_text = std::move(text);
}

// The length is counted from the text, whatever the caller passes.
void RichStyleRun::setText(const QString& text, qint64)
{
    setStoredText(text);
    reset();
    saveRun = false;
}

void RichStyleRun::removeLineEndings()
{
    QString text = m_text;
    text.remove('\r');
    text.remove('\n');
    setText(text, -1);
}

// Gives new objects and leaves this run as it is. Empty pieces are kept, so a run stands on either
// side of each tab: a lone tab gives an empty run, a tab and an empty run. Text without tabs gives
// one copy.
std::vector<Ref<RichObject>> RichStyleRun::splitOnTabs()
{
    std::vector<Ref<RichObject>> items;
    const QStringList pieces = m_text.split('\t');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        auto piece = cloneRun();
        piece->setText(pieces[i], -1);
        items.push_back(piece);
        if (i + 1 < pieces.size())
            items.push_back(makeRef<RichTab>(getParentControl(), true));
    }
    return items;
}

// Settles an empty name at the first request and keeps the result in the look, so a const call may
// replace the shared look this run points at.
QString RichStyleRun::font() const
{
    if (m_look->font.isEmpty())
        m_look.setMember(&RichRunLook::font, RichTextEditor::checkFontName(QString()));
    return m_look->font;
}

// Keeps the measures, unlike setFontSize(); changeFont() and copyStyleData() drop them afterwards.
void RichStyleRun::setFont(const QString& name)
{
    m_look.setMember(&RichRunLook::font, RichTextEditor::checkFontName(name));
}

// A size of 0 stands for the editor's default until it is first asked for. From then on the number
// is kept, and a later change of the default no longer reaches the run.
qint64 RichStyleRun::fontSize() const
{
    if (m_look->fontSize <= 0)
        m_look.setMember(&RichRunLook::fontSize, getParentControl()->DefaultFontSize);
    return m_look->fontSize;
}

qint64 RichStyleRun::sizeOrDefault(qint64 size) const
{
    return size > 0 ? std::min(size, kLargestSize) : getParentControl()->DefaultFontSize;
}

void RichStyleRun::setFontSize(qint64 size)
{
    m_look.setMember(&RichRunLook::fontSize, sizeOrDefault(size));
    reset();
}

// The base class sees each code first; the switch then handles those that live in the shared look.
// The reset at the end runs for every code.
void RichStyleRun::changeStyle(int code, bool on)
{
    RichObject::changeStyle(code, on);
    switch (code) {
    case Plain: {
        RichRunLook look = *m_look;
        look.bold = false;
        look.characterSpacing = 0;
        look.italic = false;
        look.scriptLevel = 0;
        m_look.set(look);
        break;
    }
    case Bold: setBold(on); break;
    case Italic: setItalic(on); break;
    case Superscript:
    case Subscript: {
        // The sizes go in as they are: a run still at size 0, the editor's default, stays at 0.
        RichRunLook look = *m_look;
        // The original size is noted only when leaving the normal level. From 12, superscript
        // gives 7 and a switch to subscript gives 7 again; without the check the second step would
        // start from 7 and give 4.
        if (look.scriptLevel == 0)
            look.originalFontSize = double(look.fontSize);
        look.scriptLevel = !on ? 0 : code == Superscript ? 1 : -1;
        // Switching off gives the original size back, so 12 returns from 7 to 12. A run at the
        // normal level has just noted its current size above and keeps it.
        look.fontSize = qint64(on ? look.originalFontSize * kScriptReduction : look.originalFontSize);
        m_look.set(look);
        break;
    }
    default: break;
    }
    reset();
}

void RichStyleRun::changeFont(const QString& name)
{
    setFont(name);
    reset();
}

void RichStyleRun::changeSize(qint64 size)
{
    setFontSize(size);
}

// A style other than 0 is laid over the run after its look has been saved; 0 takes the named style
// off and gives the saved look back.
void RichStyleRun::changeCharacterStyle(qint64 styleId)
{
    if (styleId != 0) {
        // Has to come before the style is applied, or the style's own values would be saved. It is
        // done at each change, so 0 leads back to the look before the latest one.
        saveDefaultCharacterStyle();
        const auto document = getDocument();
        // Without a document there is no style to apply: the id is set all the same, and the look
        // stays.
        const auto style = document ? document->getCharacterStyle(styleId) : nullptr;
        setCharacterStyle(styleId);
        updateWithStyle(style.get());
        return;
    }
    // Holds the saved look past the reset() below. The background is switched off first, so that
    // it comes back only if the saved look defines one; with nothing saved, updateWithStyle() does
    // nothing.
    const auto saved = defaultCharacterStyle;
    changeBackgroundColor();
    defaultCharacterStyle.reset();
    setCharacterStyle(0);
    updateWithStyle(saved.get());
}

void RichStyleRun::changeToLowerCase()
{
    // Case mappings may change the number of characters (ß becomes SS): the length is counted anew.
    setText(m_text.toLower(), -1);
}

void RichStyleRun::changeToUpperCase()
{
    setText(m_text.toUpper(), -1);
}

// `context` is the text in front of the run, needed to tell whether the run begins inside a word.
// With "hel" before it, "lo" is mapped as part of "hello" and stays "lo", while alone it would
// become "Lo".
void RichStyleRun::changeToTitleCase(const QString& context)
{
    const QString contextTitled = text::titlecase(context);
    const QString titled = text::titlecase(context + m_text);
    // What the context became is cut off, whatever the mapping did to its length.
    setText(titled.mid(titled.startsWith(contextTitled) ? contextTitled.size() : context.size()), -1);
}

// Steps from the size that fontSize() settles, so a run at the editor's default grows from that
// default. At 1000 it stays.
void RichStyleRun::makeFontBigger()
{
    setFontSize(std::min(kLargestSize, fontSize() + 1));
}

void RichStyleRun::makeFontSmaller()
{
    setFontSize(std::max<qint64>(1, fontSize() - 1));
}

// Records the look in a style of the run's own, which changeCharacterStyle(0) applies again.
void RichStyleRun::saveDefaultCharacterStyle()
{
    auto style = makeRef<RichCharacterStyle>();
    style->setOwners(getParentControl(), getDocument());
    copyStyleData(*style);
    // A background that is switched off is no part of the look to give back: the style leaves it to the run, which
    // removing the named style switches off.
    if (!useBackgroundColorFlag)
        style->setBackgroundColor();
    defaultCharacterStyle = style;
}

// Every row with a `same` has to agree. The id of the named style and the original font size have
// no row, so runs that differ only there count as one look.
bool RichStyleRun::isSameStyle(const RichStyleRun& o) const
{
    return std::all_of(std::begin(kRunAttributes), std::end(kRunAttributes),
                       [&](const RunAttribute& attribute) { return !attribute.same || attribute.same(*this, o); });
}

// Compares just what the style defines; a style that defines nothing matches any run.
bool RichStyleRun::isSameCharacterStyle(const RichCharacterStyle& s) const
{
    return std::all_of(std::begin(kRunAttributes), std::end(kRunAttributes), [&](const RunAttribute& attribute) {
        return !attribute.matches || !attribute.defined(s) || attribute.matches(*this, s);
    });
}

// Lists every attribute, equal or not, with this run's value before the other's.
QString RichStyleRun::findDifference(const RichStyleRun& o) const
{
    QStringList lines;
    for (const RunAttribute& attribute : kRunAttributes)
        lines << QString::fromLatin1(attribute.label) + ": " + attribute.show(*this) + " " + attribute.show(o);
    return lines.join("\n");
}

void RichStyleRun::dump(std::vector<QString>& lines) const
{
    lines.push_back("Style Run");
    lines.push_back("");
    RichObject::dump(lines);
    lines.push_back("text: \"" + m_text + "\"");
    // Counted afresh from the text instead of taken from m_length, so a dump shows what the text
    // really holds.
    lines.push_back("text length: " + QString::number(countCharacters(m_text)));
    lines.push_back("bold: " + boolText(bold()));
    lines.push_back("characterSpacing: " + QString::number(characterSpacing()));
    lines.push_back("font: " + font());
    lines.push_back("italic: " + boolText(italic()));
    lines.push_back("fontSize: " + QString::number(fontSize()));
    lines.push_back("textColor: " + colourText(textColor));
    lines.push_back("underline: " + boolText(underline));
    lines.push_back("scriptLevel: " + QString::number(scriptLevel()));
    lines.push_back("strikeThrough: " + boolText(strikeThrough));
    lines.push_back("backgroundColor: " + colourText(backgroundColor));
    lines.push_back("");
}

// Flags that are off and zero values are left out, while font, sizes and text are always written.
// readRunAttributes() reads these names back, so a name changed here has to change there too.
void RichStyleRun::getXML(XmlElement& parent) const
{
    using namespace RichUtilities;
    XmlElement element("RichStyleRun");
    getBaseXML(element);
    if (getCharacterStyle() != 0)
        element.SetAttribute("cs", QString::number(getCharacterStyle()));
    if (bold())
        element.SetAttribute("b", "true");
    if (characterSpacing() != 0)
        element.SetAttribute("ts", QString::number(characterSpacing()));
    if (italic())
        element.SetAttribute("i", "true");
    if (scriptLevel() > 0)
        element.SetAttribute("sps", "true");
    if (scriptLevel() < 0)
        element.SetAttribute("sbs", "true");
    // Both getters settle the editor's defaults, so the element carries a real font name and size
    // even for a run that had none set.
    element.SetAttribute("f", font());
    element.SetAttribute("s", QString::number(fontSize()));
    element.SetAttribute("os", numberToString(originalFontSize()));
    element.SetAttribute("te", "true");
    // Base64 carries tabs, line breaks and control characters through unharmed, which XML would
    // normalise or refuse in an attribute.
    element.SetAttribute("t", QString::fromLatin1(encoding::toBase64(m_text.toUtf8())));
    parent.appendChild(std::move(element));
}

// Ascent and height are kept for one scale at a time, so another scale drops them along with the
// widths. The record is made here if missing, which lets onAscent() and onHeight() use m_measures
// without a test.
void RichStyleRun::checkScale(double scale)
{
    if (scale != heldOrMade(m_measures).scale) {
        reset();
        m_measures->scale = scale;
    }
}

double RichStyleRun::onAscent(double scale)
{
    checkScale(scale);
    if (m_measures->ascent <= -1)
        m_measures->ascent = float(RichUtilities::getStringAscent(*this, scale));
    return m_measures->ascent;
}

double RichStyleRun::onHeight(double scale)
{
    checkScale(scale);
    if (m_measures->height <= -1)
        m_measures->height = float(RichUtilities::getStringHeight(*this, scale));
    return m_measures->height;
}

double RichStyleRun::onWidth(double scale, double)
{
    return lookupWidth(1, m_length, scale);
}

double RichStyleRun::onPartialWidth(qint64 first, qint64 last, double scale, double)
{
    return lookupWidth(first, last, scale);
}

// Does not go through checkScale(), so widths for several scales can lie side by side until
// something drops them.
double RichStyleRun::lookupWidth(qint64 first, qint64 last, double scale)
{
    // Keyed by the scale too: a width measured for the screen is no width on paper or at double size.
    const Width key{qint32(first), qint32(last), float(scale), 0};
    std::vector<Width>& widths = heldOrMade(m_measures).widths;
    for (const Width& cached : widths)
        if (cached.first == key.first && cached.last == key.last && cached.scale == key.scale)
            return cached.width;
    // Cut to float before it is returned, so the first call gives the same value as later ones
    // from the cache.
    const float width = float(RichUtilities::getStringWidth(*this, first, last, scale));
    // Once the cache is full, further ranges are still measured but not kept; this bounds both the
    // memory and the search above.
    if (widths.size() < std::size_t(kWidthCacheLimit))
        widths.push_back({key.first, key.last, key.scale, width});
    return width;
}

// The fraction is dropped, so 12.5 counts as 12. Below 1 no original size has been noted, and the
// editor's default stands in.
double RichStyleRun::originalSize() const
{
    return double(originalFontSize() >= 1 ? qint64(originalFontSize()) : getParentControl()->DefaultFontSize);
}

// Measured at the original size, not the reduced one, so that the shift of a superscript goes by
// the text's full size. The result is not kept.
double RichStyleRun::getOriginalAscent(double scale)
{
    return RichUtilities::getStringAscent(*this, scale, originalSize());
}

double RichStyleRun::getOriginalDescent(double scale)
{
    const double size = originalSize();
    return std::trunc(RichUtilities::getStringHeight(*this, scale, size) -
                      RichUtilities::getStringAscent(*this, scale, size));
}

void RichStyleRun::onPaintBackground(Graphics& g, double left, double, double, double right, double top, double height,
                                     bool printing, double scale)
{
    // The selection comes second, so that it lies over the run's own background.
    drawObjectBackground(g, left, right, top, height, printing, scale);
    drawSelectedBackground(g, left, right, top, height, printing);
}

// Paints from back to front: mark, shadow, text, then the lines. The font has to be set on `g`
// before the shadow is drawn, which reads name, size and ascent from there.
void RichStyleRun::onPaintForeground(Graphics& g, double left, double baseLine, double, double, double, double,
                                     bool printing, double scale)
{
    // On screen the editor's display scale replaces the one passed in; only printing uses the
    // caller's.
    if (!printing)
        scale = getParentControl()->getDisplayScale();
    // With an original ascent of 20, a superscript's base line goes from 100 to 94; with an
    // original descent of 5, a subscript's goes from 100 to 103.5, cut to 103.
    if (scriptLevel() > 0)
        baseLine = std::trunc(baseLine - getOriginalAscent(scale) * kSuperscriptRaise);
    else if (scriptLevel() < 0)
        baseLine = std::trunc(baseLine + getOriginalDescent(scale) * kSubscriptDrop);

    // The width costs a measurement, so it is taken only where a line, mark, link or shadow needs
    // it.
    const bool decorated = underline || marked || strikeThrough || isHyperlink() || decorations().hasShadow;
    const double width = decorated ? getWidth(scale, 0) : 0;
    drawMark(g, width, left, baseLine, printing, scale);

    g.SetAntiAliased(true);
    g.SetFontName(font());
    g.SetBold(bold());
    g.SetItalic(italic());
    // The font's own underline stays off; drawUnderline() draws the line after the text.
    g.SetUnderline(false);
    g.SetCharacterSpacing(int(characterSpacing()));
    // Above 0 the value is a transparency in percent, and a link then takes its plain colour
    // instead of the one that getHyperLinkColor() gives.
    if (const double opacity = decorations().colorOpacity; opacity > 0)
        g.SetDrawingColor(withTransparency(isHyperlink() ? decorations().hyperLinkColor : textColor, opacity));
    else
        g.SetDrawingColor(isHyperlink() ? getHyperLinkColor(Normal) : QColor(textColor));
    // Rounded to the nearest whole size: 11 at a scale of 1.25 is 13.75 and becomes 14.
    g.SetFontSize(std::floor(double(fontSize()) * scale + 0.5));

    if (decorations().hasShadow && width > 0 && !isSelected())
        drawShadow(g, left, baseLine, width, scale);
    g.DrawText(m_text, left, baseLine);

    // The size as set on `g`, scaled and rounded, so that the lines match the text drawn.
    const double size = g.FontSize();
    drawUnderline(size, g, width, left, baseLine, printing, scale);
    drawStrikethrough(size, g, width, left, baseLine, printing, scale);
    drawHyperLink(size, g, width, left, baseLine, printing, scale);
    // The spacing would otherwise carry over to whatever is drawn next with the same `g`.
    g.SetCharacterSpacing(0);
}

// Fills one picture with the shadow's colour, draws the text into a second one as a mask, and puts
// the masked colour on `g`, whose own settings stay as they are for the text that follows.
void RichStyleRun::drawShadow(Graphics& g, double left, double baseLine, double width, double scale)
{
    // The sign is turned because y grows downwards: an angle of 90 with an offset of 4 gives a dy
    // of -4, and as dy is subtracted below, the shadow falls beneath the text.
    const double theta = -(decorations().shadowAngle * std::numbers::pi / 180);
    const double dx = decorations().shadowOffset * std::cos(theta);
    const double dy = decorations().shadowOffset * std::sin(theta);
    const int pictureWidth = int(width + dx + 2 * decorations().shadowBlur);
    const int pictureHeight = int(getHeight(scale) + dy + 2 * decorations().shadowBlur);
    // An offset that points further left or up than the text is large leaves no room for a shadow.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return;
    // Read after the caller has set the font on `g`; it places the text inside the mask and the
    // picture on the base line.
    const double ascent = g.FontAscent();

    auto shadow = makeRef<Picture>(pictureWidth, pictureHeight, 32);
    shadow->Graphics().SetDrawingColor(decorations().shadowColor);
    shadow->Graphics().FillRectangle(0, 0, pictureWidth, pictureHeight);

    auto mask = makeRef<Picture>(pictureWidth, pictureHeight, 32);
    Graphics& m = mask->Graphics();
    // White lets nothing of the shadow through, so only the text drawn on it will show.
    m.SetDrawingColor(Qt::white);
    m.FillRectangle(0, 0, pictureWidth, pictureHeight);
    m.SetFontName(g.FontName());
    m.SetFontSize(g.FontSize());
    m.SetBold(bold());
    m.SetItalic(italic());
    m.SetCharacterSpacing(int(characterSpacing()));
    m.SetAntiAliased(true);
    // Drawn on white, the text becomes the mask: the darker it is, the more of the shadow shows.
    QColor ink = decorations().shadowColor;
    // Counts from 0 to 255, not in percent, and a larger value makes a fainter shadow: 55 leaves
    // an alpha of 200, 255 leaves no ink at all.
    ink.setAlpha(255 - std::clamp(int(decorations().shadowOpacity), 0, 255));
    m.SetDrawingColor(ink);
    m.DrawText(m_text, dx, ascent - dy);
    // The mask is blurred, not the coloured picture, so the edges fade out while the colour stays
    // the same.
    if (decorations().shadowBlur > 0)
        mask = mask->Blurred(decorations().shadowBlur / kBlurDivisor);

    shadow->ApplyMask(mask);
    g.DrawPicture(shadow, left + dx, baseLine - ascent - dy);
}
