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

constexpr double kScriptReduction = 0.66;
constexpr double kSuperscriptRaise = 0.3;
constexpr double kSubscriptDrop = 0.7;
constexpr qint64 kLargestSize = 1000;
constexpr double kBlurDivisor = 1.7;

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
    color.setAlpha(255 - int(std::lround(percent / 100 * 255)));
    return color;
}

} // namespace

RichStyleRun::RichStyleRun(const Ref<RichTextEditor>& control, bool newId) : RichObject(control, newId)
{
    reset();
}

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

void RichStyleRun::readRunAttributes(const XmlAttributes& a)
{
    using namespace RichUtilities;
    const auto control = getParentControl();
    RichRunLook look;
    look.bold = stringToBoolean(a.value("b"));
    look.characterSpacing = number::truncate(stringToNumber(a.value("ts")));
    look.font = RichTextEditor::checkFontName(a.value("f"));
    look.fontSize = sizeOrDefault(number::truncate(stringToNumber(a.value("s"))));
    look.italic = stringToBoolean(a.value("i"));
    // Sizes beyond what the editor can set come only from foreign data; they are held to its largest.
    look.originalFontSize = std::clamp(stringToNumber(a.value("os")), 0.0, double(kLargestSize));
    look.characterStyle = number::truncate(stringToNumber(a.value("cs")));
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
    if (stringToBoolean(a.value("sps")))
        look.scriptLevel = 1;
    else if (stringToBoolean(a.value("sbs")))
        look.scriptLevel = -1;
    m_look.set(look);
    const QString content = a.value("t");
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
    run->m_look = m_look;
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
    if (defaultCharacterStyle)
        run->defaultCharacterStyle = defaultCharacterStyle->clone();
    return run;
}

void RichStyleRun::copyStyleData(RichCharacterStyle& style)
{
    style.setBold(bold());
    style.setCharacterSpacing(characterSpacing());
    style.setFontName(font());
    style.setFontSize(fontSize());
    style.setItalic(italic());
    style.setTextColor(textColor);
    style.setBackgroundColor(backgroundColor);
    style.setUnderline(underline);
    style.setStrikeThrough(strikeThrough);
    style.setScriptLevel(scriptLevel());
}

void RichStyleRun::copyStyleData(RichStyleRun& target)
{
    // The whole look but the named style, which stays the target's.
    RichRunLook look = *m_look;
    look.characterStyle = target.getCharacterStyle();
    target.m_look.set(look);
    target.setFont(font());
    target.setFontSize(fontSize());
    target.textColor = textColor;
    target.underline = underline;
    target.strikeThrough = strikeThrough;
    // The window a link opens in stays the target's.
    auto values = decorations();
    values.inNewWindow = target.decorations().inNewWindow;
    target.setDecorations(values);
    target.reset();
}

void RichStyleRun::updateWithStyle(const RichCharacterStyle* style)
{
    if (!style)
        return;
    RichObject::updateWithStyle(style);
    RichRunLook look = *m_look;
    if (style->isBoldDefined())
        look.bold = style->getBold();
    if (style->isCharacterSpacingDefined())
        look.characterSpacing = style->getCharacterSpacing();
    if (style->isItalicDefined())
        look.italic = style->getItalic();
    if (style->isUnderlineDefined())
        underline = style->getUnderline();
    if (style->isStrikeThroughDefined())
        strikeThrough = style->getStrikeThrough();
    if (style->isScriptLevelDefined())
        look.scriptLevel = style->getScriptLevel();
    if (style->isFontNameDefined())
        look.font = RichTextEditor::checkFontName(style->getFontName());
    if (style->isFontSizeDefined())
        look.fontSize = sizeOrDefault(style->getFontSize());
    m_look.set(look);
    if (style->isTextColorDefined())
        textColor = style->getTextColor();
    bool markOn = false;
    if (style->isMarkDefined(markOn)) {
        marked = markOn;
        markColor = style->getMarkColor();
    }
    reset();
}

void RichStyleRun::updateWithStyle(const RichParagraphStyle* style)
{
    updateWithStyle(static_cast<const RichCharacterStyle*>(style));
}

qsizetype RichStyleRun::unitOf(qint64 index) const
{
    if (index <= 1)
        return 0;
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

QString RichStyleRun::getCharacter(qint64 index) const
{
    return index < 1 || index > m_length ? QString() : getText(index, index);
}

QString RichStyleRun::getText(bool) const
{
    return m_text;
}

QString RichStyleRun::getText(qint64 first, qint64 last) const
{
    first = std::max<qint64>(first, 1);
    last = std::min(last, m_length);
    if (last < first)
        return {};
    const qsizetype from = unitOf(first);
    return m_text.mid(from, unitOf(last + 1) - from);
}

bool RichStyleRun::isEmpty(bool strict) const
{
    return m_length == 0 || (!strict && m_text.trimmed().isEmpty());
}

bool RichStyleRun::isSame(const RichObject* other) const
{
    const auto* run = dynamic_cast<const RichStyleRun*>(other);
    return run && isSameStyle(*run) && text::same(m_text, run->m_text);
}

qint64 RichStyleRun::seekEndPosition(qint64 start, double width)
{
    if (width <= 0 || start > m_length)
        return start;
    start = std::max<qint64>(start, 1);
    const auto fits = [&](qint64 last) { return getWidth(start, last, 1.0, 0) <= width; };
    // The part that can hold the line grows by doubling, so that a paragraph of a million characters costs a few
    // measurements of one line's length for each line, not one of the whole paragraph.
    qint64 low = start - 1;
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
        const qint64 middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    qint64 last = low;
    while (last + 1 <= m_length && getCharacter(last + 1) == " ")
        ++last;
    return std::max(last, start);
}

void RichStyleRun::insertText(qint64 position, const QString& text)
{
    const qint64 head = std::clamp<qint64>(position - startPosition + 1, 0, m_length);
    m_text.insert(unitOf(head + 1), text);
    m_wide = m_wide || hasSurrogates(text);
    m_length += countCharacters(text);
    endPosition = startPosition + m_length - 1;
    // The widths measured belong to the old text.
    dropWidths();
}

void RichStyleRun::deleteLeft(qint64 position)
{
    if (position <= 0 || m_length == 0)
        return;
    setText(getText(position, m_length), -1);
}

void RichStyleRun::deleteRight(qint64 count)
{
    if (m_length == 0 || count > m_length || count < 0)
        return;
    setText(getText(1, count), count);
}

void RichStyleRun::deleteMid(qint64 first, qint64 last)
{
    first = std::max<qint64>(first, 1);
    last = std::min(last, m_length);
    if (last < first)
        return;
    setText(getText(1, first - 1) + getText(last + 1, m_length), -1);
}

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
        m_measures->widths.shrink_to_fit();
    }
}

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

void RichStyleRun::setStoredText(QString text)
{
    m_wide = hasSurrogates(text);
    m_length = m_wide ? countCharacters(text) : text.size();
    m_text = std::move(text);
}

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

QString RichStyleRun::font() const
{
    if (m_look->font.isEmpty())
        m_look.setMember(&RichRunLook::font, RichTextEditor::checkFontName(QString()));
    return m_look->font;
}

void RichStyleRun::setFont(const QString& name)
{
    m_look.setMember(&RichRunLook::font, RichTextEditor::checkFontName(name));
}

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
        if (look.scriptLevel == 0)
            look.originalFontSize = double(look.fontSize);
        look.scriptLevel = !on ? 0 : code == Superscript ? 1 : -1;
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

void RichStyleRun::changeCharacterStyle(qint64 styleId)
{
    if (styleId != 0) {
        saveDefaultCharacterStyle();
        const auto document = getDocument();
        const auto style = document ? document->getCharacterStyle(styleId) : nullptr;
        setCharacterStyle(styleId);
        updateWithStyle(style.get());
        return;
    }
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

void RichStyleRun::changeToTitleCase(const QString& context)
{
    const QString contextTitled = text::titlecase(context);
    const QString titled = text::titlecase(context + m_text);
    // What the context became is cut off, whatever the mapping did to its length.
    setText(titled.mid(titled.startsWith(contextTitled) ? contextTitled.size() : context.size()), -1);
}

void RichStyleRun::makeFontBigger()
{
    setFontSize(std::min(kLargestSize, fontSize() + 1));
}

void RichStyleRun::makeFontSmaller()
{
    setFontSize(std::max<qint64>(1, fontSize() - 1));
}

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

bool RichStyleRun::isSameStyle(const RichStyleRun& o) const
{
    if (marked != o.marked)
        return false;
    return bold() == o.bold() && characterSpacing() == o.characterSpacing() && text::same(font(), o.font()) &&
           italic() == o.italic() && fontSize() == o.fontSize() && textColor == o.textColor &&
           underline == o.underline && scriptLevel() == o.scriptLevel() && (!marked || markColor == o.markColor) &&
           strikeThrough == o.strikeThrough && useBackgroundColorFlag == o.useBackgroundColorFlag &&
           (!useBackgroundColorFlag || getBackgroundColor() == o.getBackgroundColor()) &&
           text::same(decorations().HyperLink, o.decorations().HyperLink) &&
           decorations().hasShadow == o.decorations().hasShadow &&
           decorations().shadowBlur == o.decorations().shadowBlur &&
           decorations().shadowColor == o.decorations().shadowColor &&
           decorations().shadowOffset == o.decorations().shadowOffset &&
           decorations().shadowOpacity == o.decorations().shadowOpacity &&
           decorations().shadowAngle == o.decorations().shadowAngle &&
           decorations().colorOpacity == o.decorations().colorOpacity;
}

bool RichStyleRun::isSameCharacterStyle(const RichCharacterStyle& s) const
{
    bool markOn = false;
    return (!s.isBackgroundColorDefined() || getBackgroundColor() == s.getBackgroundColor()) &&
           (!s.isBoldDefined() || bold() == s.getBold()) &&
           (!s.isCharacterSpacingDefined() || characterSpacing() == s.getCharacterSpacing()) &&
           (!s.isFontNameDefined() || text::same(font(), s.getFontName())) &&
           (!s.isFontSizeDefined() || fontSize() == s.getFontSize()) &&
           (!s.isItalicDefined() || italic() == s.getItalic()) &&
           (!s.isMarkDefined(markOn) || markColor == s.getMarkColor()) &&
           (!s.isScriptLevelDefined() || scriptLevel() == s.getScriptLevel()) &&
           (!s.isStrikeThroughDefined() || strikeThrough == s.getStrikeThrough()) &&
           (!s.isTextColorDefined() || textColor == s.getTextColor()) &&
           (!s.isUnderlineDefined() || underline == s.getUnderline());
}

QString RichStyleRun::findDifference(const RichStyleRun& o) const
{
    const QStringList lines{
        "bold: " + boolText(bold()) + " " + boolText(o.bold()),
        "characterSpacing: " + QString::number(characterSpacing()) + " " + QString::number(o.characterSpacing()),
        "font: " + font() + " " + o.font(),
        "italic: " + boolText(italic()) + " " + boolText(o.italic()),
        "fontSize: " + QString::number(fontSize()) + " " + QString::number(o.fontSize()),
        "textColor: " + colourText(textColor) + " " + colourText(o.textColor),
        "underline: " + boolText(underline) + " " + boolText(o.underline),
        "scriptLevel: " + QString::number(scriptLevel()) + " " + QString::number(o.scriptLevel()),
        "strikeThrough: " + boolText(strikeThrough) + " " + boolText(o.strikeThrough),
        "backgroundColor: " + colourText(backgroundColor) + " " + colourText(o.backgroundColor),
        "hyperlink: " + decorations().HyperLink + " " + o.decorations().HyperLink,
        "hyperlinkcolor: " + colourText(decorations().hyperLinkColor) + " " +
            colourText(o.decorations().hyperLinkColor),
    };
    return lines.join("\n");
}

void RichStyleRun::dump(std::vector<QString>& lines) const
{
    lines.push_back("Style Run");
    lines.push_back("");
    RichObject::dump(lines);
    lines.push_back("text: \"" + m_text + "\"");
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
    element.SetAttribute("f", font());
    element.SetAttribute("s", QString::number(fontSize()));
    element.SetAttribute("os", numberToString(originalFontSize()));
    element.SetAttribute("te", "true");
    element.SetAttribute("t", QString::fromLatin1(encoding::toBase64(m_text.toUtf8())));
    parent.appendChild(std::move(element));
}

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

double RichStyleRun::lookupWidth(qint64 first, qint64 last, double scale)
{
    // Keyed by the scale too: a width measured for the screen is no width on paper or at double size.
    const Width key{qint32(first), qint32(last), float(scale), 0};
    std::vector<Width>& widths = heldOrMade(m_measures).widths;
    for (const Width& cached : widths)
        if (cached.first == key.first && cached.last == key.last && cached.scale == key.scale)
            return cached.width;
    const float width = float(RichUtilities::getStringWidth(*this, first, last, scale));
    if (widths.size() < std::size_t(kWidthCacheLimit))
        widths.push_back({key.first, key.last, key.scale, width});
    return width;
}

double RichStyleRun::originalSize() const
{
    return double(originalFontSize() >= 1 ? qint64(originalFontSize()) : getParentControl()->DefaultFontSize);
}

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
    drawObjectBackground(g, left, right, top, height, printing, scale);
    drawSelectedBackground(g, left, right, top, height, printing);
}

void RichStyleRun::onPaintForeground(Graphics& g, double left, double baseLine, double, double, double, double,
                                     bool printing, double scale)
{
    if (!printing)
        scale = getParentControl()->getDisplayScale();
    if (scriptLevel() > 0)
        baseLine = std::trunc(baseLine - getOriginalAscent(scale) * kSuperscriptRaise);
    else if (scriptLevel() < 0)
        baseLine = std::trunc(baseLine + getOriginalDescent(scale) * kSubscriptDrop);

    const bool decorated = underline || marked || strikeThrough || isHyperlink() || decorations().hasShadow;
    const double width = decorated ? getWidth(scale, 0) : 0;
    drawMark(g, width, left, baseLine, printing, scale);

    g.SetAntiAliased(true);
    g.SetFontName(font());
    g.SetBold(bold());
    g.SetItalic(italic());
    g.SetUnderline(false);
    g.SetCharacterSpacing(int(characterSpacing()));
    if (const double opacity = decorations().colorOpacity; opacity > 0)
        g.SetDrawingColor(withTransparency(isHyperlink() ? decorations().hyperLinkColor : textColor, opacity));
    else
        g.SetDrawingColor(isHyperlink() ? getHyperLinkColor(Normal) : QColor(textColor));
    g.SetFontSize(std::floor(double(fontSize()) * scale + 0.5));

    if (decorations().hasShadow && width > 0 && !isSelected())
        drawShadow(g, left, baseLine, width, scale);
    g.DrawText(m_text, left, baseLine);

    const double size = g.FontSize();
    drawUnderline(size, g, width, left, baseLine, printing, scale);
    drawStrikethrough(size, g, width, left, baseLine, printing, scale);
    drawHyperLink(size, g, width, left, baseLine, printing, scale);
    g.SetCharacterSpacing(0);
}

void RichStyleRun::drawShadow(Graphics& g, double left, double baseLine, double width, double scale)
{
    const double theta = -(decorations().shadowAngle * std::numbers::pi / 180);
    const double dx = decorations().shadowOffset * std::cos(theta);
    const double dy = decorations().shadowOffset * std::sin(theta);
    const int pictureWidth = int(width + dx + 2 * decorations().shadowBlur);
    const int pictureHeight = int(getHeight(scale) + dy + 2 * decorations().shadowBlur);
    // An offset that points further left or up than the text is large leaves no room for a shadow.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return;
    const double ascent = g.FontAscent();

    auto shadow = makeRef<Picture>(pictureWidth, pictureHeight, 32);
    shadow->Graphics().SetDrawingColor(decorations().shadowColor);
    shadow->Graphics().FillRectangle(0, 0, pictureWidth, pictureHeight);

    auto mask = makeRef<Picture>(pictureWidth, pictureHeight, 32);
    Graphics& m = mask->Graphics();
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
    ink.setAlpha(255 - std::clamp(int(decorations().shadowOpacity), 0, 255));
    m.SetDrawingColor(ink);
    m.DrawText(m_text, dx, ascent - dy);
    if (decorations().shadowBlur > 0)
        mask = mask->Blurred(decorations().shadowBlur / kBlurDivisor);

    shadow->ApplyMask(mask);
    g.DrawPicture(shadow, left + dx, baseLine - ascent - dy);
}
