/*
 * Holds what every item of a line has in common: its place in the paragraph, its colours and
 * lines, its link and shadow settings, its share of the selection and its XML attributes. A line
 * sets an item's paragraph and position, then calls drawBackground and later drawForeground, which
 * hand over to the paint hooks; the draw helpers here paint the selection, marks, underlines and
 * links. Painting also records where the item and its highlight were drawn, for later queries.
 * Drawing records and decorations are held apart and created on demand, so plain items stay small.
 * The text methods are neutral defaults for items without text.
 */
#include "richtext/model/rich_object.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/formats/xml.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"

#include <algorithm>
#include <cmath>

namespace {

// The width painted for an item that measures 0, so that its background can still be seen.
constexpr double kEmptyBackgroundWidth = 5;
// The width of the selection bar in a paragraph without characters.
constexpr double kEmptySelectionWidth = 5;
constexpr int kBackgroundDarkening = 50;
const QColor kUnfocusedSelection(0xDA, 0xDA, 0xDA);

QColor darkened(const QColor& color)
{
    // Each channel stops at 0: (218, 218, 218) becomes (168, 168, 168), and (30, 60, 20) becomes
    // (0, 10, 0).
    return QColor(std::max(color.red() - kBackgroundDarkening, 0), std::max(color.green() - kBackgroundDarkening, 0),
                  std::max(color.blue() - kBackgroundDarkening, 0));
}

// The thickness of text lines: a tenth of the size, a little more than half of it drawn, never below one pixel.
double lineThickness(double fontSize, double scale)
{
    // Size 20 gives 1.1. Size 12 gives 0.66, which is below 1, so the scale is used instead.
    const double thickness = fontSize / 10 * 0.55;
    return thickness < 1 ? scale : thickness;
}

double lineTop(double y, double fontSize, double scale)
{
    // Cut to a whole pixel: for a base line at 100, size 20 and scale 1, 102.75 becomes 102.
    // Underlines and link lines share this, so they fall on the same pixels.
    return std::trunc(y + 0.75 * scale + fontSize / 10);
}

} // namespace

RichObject::RichObject(const Ref<RichTextEditor>& control, bool newId) : RichBase(control)
{
    if (newId)
        id = RichUtilities::getNewID();
}

RichObject::RichObject(const Ref<RichTextEditor>& control, const XmlAttributes& attributes, bool newId)
    : RichObject(control, newId)
{
    readBaseAttributes(attributes);
}

RichObject::RichObject(const Ref<RichTextEditor>& control, const XmlElement& element, bool newId)
    : RichObject(control, element.attributes(), newId)
{}

void RichObject::readBaseAttributes(const XmlAttributes& a)
{
    using namespace RichUtilities;
    // The second argument is the colour used when the attribute gives none. A name changed here
    // has to change in getBaseXML as well.
    backgroundColor = stringToColor(a.value("bc"), Qt::white);
    useBackgroundColorFlag = stringToBoolean(a.value("bcd"));
    markColor = stringToColor(a.value("mc"), Qt::white);
    marked = stringToBoolean(a.value("m"));
    strikeThrough = stringToBoolean(a.value("st"));
    textColor = stringToColor(a.value("tc"), Qt::black);
    underline = stringToBoolean(a.value("u"));
    readXMLTagData(a.value("tg"));
    // Filled in a copy and stored once at the end, so an item whose values are all defaults holds
    // no decorations.
    auto values = decorations();
    values.HyperLink = a.value("cushl");
    values.hyperLinkColor = stringToColor(a.value("cushlc"), Qt::white);
    values.hyperLinkColorRollover = stringToColor(a.value("cushlcr"), Qt::white);
    values.hyperLinkColorVisited = stringToColor(a.value("cushlcv"), Qt::white);
    values.hyperLinkColorDisabled = stringToColor(a.value("cushlcd"), Qt::white);
    values.hasShadow = stringToBoolean(a.value("cuhs"));
    values.shadowColor = stringToColor(a.value("cusc"), Qt::black);
    values.shadowBlur = stringToNumber(a.value("cusb"));
    values.shadowOffset = stringToNumber(a.value("cuso"));
    values.shadowOpacity = stringToNumber(a.value("cusop"));
    values.shadowAngle = stringToNumber(a.value("cusa"));
    values.colorOpacity = stringToNumber(a.value("cuto"));
    setDecorations(values);
}

RichObject::RichObject(const RichObject& other) : RichBase(other)
{
    *this = other;
}

RichObject& RichObject::operator=(const RichObject& other)
{
    // The id is taken over too, so a copy carries the same id as its source. A new field has to be
    // added here and, if it is to be copied there as well, in copy().
    if (this == &other)
        return *this;
    RichBase::operator=(other);
    paragraph = other.paragraph;
    endPosition = other.endPosition;
    id = other.id;
    startPosition = other.startPosition;
    trimSide = other.trimSide;
    backgroundColor = other.backgroundColor;
    markColor = other.markColor;
    // The record is duplicated rather than shared, so drawing the copy does not move the
    // original's box.
    m_drawing = other.m_drawing ? std::make_unique<Drawing>(*other.m_drawing) : nullptr;
    textColor = other.textColor;
    emptySelect = other.emptySelect;
    marked = other.marked;
    strikeThrough = other.strikeThrough;
    underline = other.underline;
    useBackgroundColorFlag = other.useBackgroundColorFlag;
    setDecorations(other.decorations());
    return *this;
}

RichObject::~RichObject() = default;

const RichObject::Drawing& RichObject::drawing() const
{
    // For reading only: an item that was never drawn answers default values. Writers use
    // editDrawing, which creates the record first.
    return heldOrDefault(m_drawing);
}

RichObject::Drawing& RichObject::editDrawing()
{
    return heldOrMade(m_drawing);
}

const RichObject::Decorations& RichObject::decorations() const
{
    return heldOrDefault(m_decorations);
}

RichObject::Decorations& RichObject::editDecorations()
{
    return heldOrMade(m_decorations);
}

void RichObject::setDecorations(const Decorations& values)
{
    // decorations() may hand out the held object itself. Returning early keeps the reset below
    // from destroying what the caller still refers to.
    if (&values == m_decorations.get())
        return;
    // Decorations equal to the defaults are dropped instead of stored, so going back to plain
    // frees their memory.
    if (values == Decorations())
        m_decorations.reset();
    else if (m_decorations)
        *m_decorations = values;
    else
        m_decorations = std::make_unique<Decorations>(values);
}

Ref<RichObject> RichObject::clone()
{
    // The base answers this very object, not a copy. A kind that a line has to change on its own
    // must override it, as ownItems and the trimming depend on a separate object.
    return refTo(this);
}

void RichObject::copy(RichObject& target) const
{
    // Unlike assignment, this leaves the target's paragraph, its last drawn page and place and its
    // emptySelect as they are.
    RichBase::copy(target);
    target.endPosition = endPosition;
    target.startPosition = startPosition;
    target.backgroundColor = backgroundColor;
    target.useBackgroundColorFlag = useBackgroundColorFlag;
    target.id = id;
    target.trimSide = trimSide;
    target.markColor = markColor;
    target.marked = marked;
    target.strikeThrough = strikeThrough;
    target.textColor = textColor;
    target.underline = underline;
    // Skipped only when neither side has a record. If just the target has one, its old selection
    // box is overwritten with the defaults.
    if (m_drawing || target.m_drawing) {
        const Drawing& box = drawing();
        Drawing& targetBox = target.editDrawing();
        targetBox.selectX = box.selectX;
        targetBox.selectY = box.selectY;
        targetBox.selectWidth = box.selectWidth;
        targetBox.selectHeight = box.selectHeight;
    }
    target.setDecorations(decorations());
}

void RichObject::updateWithStyle(const RichCharacterStyle* style)
{
    // Only the background colour is taken from a style here, and only from a character style: a
    // paragraph style's background is not put on the item. A null style changes nothing.
    if (style && style->isBackgroundColorDefined() && !dynamic_cast<const RichParagraphStyle*>(style))
        changeBackgroundColor(style->getBackgroundColor());
}

void RichObject::changeBackgroundColor()
{
    // The colour itself stays; getBaseXML does not write it while the flag is off.
    useBackgroundColorFlag = false;
}

void RichObject::changeBackgroundColor(const QColor& color)
{
    backgroundColor = color;
    useBackgroundColorFlag = true;
}

void RichObject::changeColor(const QColor& color)
{
    textColor = color;
}

void RichObject::ChangeHyperLink(const QString& target, bool newWindow)
{
    editDecorations().HyperLink = target;
    editDecorations().inNewWindow = newWindow;
}

void RichObject::ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                      const QColor& disabled, bool underlineNormal, bool underlineRollover,
                                      bool underlineVisited, bool underlineDisabled)
{
    if (normal != decorations().hyperLinkColor || rollover != decorations().hyperLinkColorRollover ||
        visited != decorations().hyperLinkColorVisited || disabled != decorations().hyperLinkColorDisabled) {
        editDecorations().hyperLinkColor = normal;
        editDecorations().hyperLinkColorRollover = rollover;
        editDecorations().hyperLinkColorVisited = visited;
        editDecorations().hyperLinkColorDisabled = disabled;
        editDecorations().useCustomHyperLinkColor = true;
    } else {
        editDecorations().useCustomHyperLinkColor = false;
    }
    // Stored the other way round: the fields say "no underline", so false, the value
    // removeHyperlinks sets, means underlined.
    editDecorations().noHyperlinkUlNormal = !underlineNormal;
    editDecorations().noHyperlinkUlRollover = !underlineRollover;
    editDecorations().noHyperlinkUlVisited = !underlineVisited;
    editDecorations().noHyperlinkUlDisabled = !underlineDisabled;
}

void RichObject::changeMark()
{
    marked = false;
}

void RichObject::changeMark(const QColor& color)
{
    marked = true;
    markColor = color;
}

void RichObject::ChangeOpacity(double percent)
{
    // Goes through setDecorations so that returning to the default value can free the decorations.
    auto values = decorations();
    values.colorOpacity = percent;
    setDecorations(values);
}

void RichObject::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle)
{
    editDecorations().hasShadow = on;
    editDecorations().shadowColor = color;
    editDecorations().shadowOffset = offset;
    editDecorations().shadowBlur = blur;
    editDecorations().shadowOpacity = opacity;
    editDecorations().shadowAngle = angle;
}

void RichObject::changeStyle(int code, bool on)
{
    switch (code) {
    // Plain ignores `on` and also sets the text back to black. The mark and the background stay.
    case Plain:
        underline = false;
        strikeThrough = false;
        textColor = Qt::black;
        break;
    case Underline: underline = on; break;
    case StrikeThrough: strikeThrough = on; break;
    default: break;
    }
}

void RichObject::clearLines()
{
    // The mark counts as a line too. RichLine::trim uses this for the spaces at a line's ends;
    // colours are kept, and so is the mark's colour.
    underline = strikeThrough = marked = false;
}

void RichObject::removeHyperlinks()
{
    const auto control = getParentControl();
    // Starting from the current values keeps the shadow and the opacity; only the link settings
    // are put back, with the editor's colours as defaults. The control must still exist, as it is
    // used without a check.
    auto values = decorations();
    values.HyperLink.clear();
    values.hyperLinkColor = control->defaultHyperLinkColor;
    values.hyperLinkColorDisabled = control->defaultHyperLinkColorDisabled;
    values.hyperLinkColorRollover = control->defaultHyperLinkColorRollover;
    values.hyperLinkColorVisited = control->defaultHyperLinkColorVisited;
    values.useCustomHyperLinkColor = false;
    values.noHyperlinkUlNormal = values.noHyperlinkUlRollover = values.noHyperlinkUlVisited =
        values.noHyperlinkUlDisabled = false;
    setDecorations(values);
}

void RichObject::setParagraph(const Ref<RichParagraph>& owner)
{
    paragraph = owner;
}

void RichObject::setPosition(qint64 position)
{
    startPosition = position;
    // Both ends are included: position 5 and length 3 give 5 to 7. An empty item ends one before
    // its start. The end is not updated by itself, so set the position again after the length has
    // changed.
    endPosition = position + getLength() - 1;
}

void RichObject::setTrimSide(qint64 value)
{
    trimSide = value;
    reset();
}

QColor RichObject::getHyperLinkColor(int state) const
{
    if (decorations().useCustomHyperLinkColor) {
        switch (state) {
        case Normal: return decorations().hyperLinkColor;
        case Rollover: return decorations().hyperLinkColorRollover;
        case Visited: return decorations().hyperLinkColorVisited;
        case Disabled: return decorations().hyperLinkColorDisabled;
        default: return Qt::black;
        }
    }
    // Keeps the state within the array below. The array's order has to follow the values of
    // Normal, Rollover, Visited and Disabled.
    if (state < Normal || state > Disabled)
        return Qt::black;
    const auto control = getParentControl();
    const QColor defaults[] = {control->defaultHyperLinkColor, control->defaultHyperLinkColorRollover,
                               control->defaultHyperLinkColorVisited, control->defaultHyperLinkColorDisabled};
    return defaults[state];
}

void RichObject::getHyperLinkColorAndUnderline(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                               bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                               bool& underlineDisabled) const
{
    // These are the item's stored colours even while it uses the editor's defaults;
    // getHyperLinkColor gives the one that is drawn.
    normal = decorations().hyperLinkColor;
    rollover = decorations().hyperLinkColorRollover;
    visited = decorations().hyperLinkColorVisited;
    disabled = decorations().hyperLinkColorDisabled;
    underlineNormal = !decorations().noHyperlinkUlNormal;
    underlineRollover = !decorations().noHyperlinkUlRollover;
    underlineVisited = !decorations().noHyperlinkUlVisited;
    underlineDisabled = !decorations().noHyperlinkUlDisabled;
}

double RichObject::getObjectScale(bool printing, double scale) const
{
    // Must choose as RichLine::drawingScale does, since the line places the items by widths
    // measured at that scale.
    return printing ? scale : getParentControl()->getDisplayScale();
}

void RichObject::dump(std::vector<QString>& lines) const
{
    lines.push_back("Start Position: " + QString::number(startPosition));
    lines.push_back("End Position: " + QString::number(endPosition));
}

bool RichObject::callConstructContextualMenu(DesktopMenuItem& base, double x, double y)
{
    return onConstructContextualMenu(base, x, y);
}

bool RichObject::callContextualMenuAction(DesktopMenuItem& chosen)
{
    return onContextualMenuAction(chosen);
}

QString RichObject::getCharacter(qint64) const
{
    return "@";
}

QString RichObject::getText(bool objects) const
{
    // Either way one character long, so offsets stay right. The null character tells an object
    // from a typed space; with false, an object reads as a space.
    return objects ? QString(QChar(0)) : QString(" ");
}

QString RichObject::getText(qint64, qint64) const
{
    return " ";
}

bool RichObject::isEmpty(bool) const
{
    // An object is content even though it has no text, so RichLine::addObject does not take it for
    // the empty placeholder.
    return false;
}

bool RichObject::isSame(const RichObject*) const
{
    return true;
}

qint64 RichObject::seekEndPosition(qint64, double)
{
    return 0;
}

// Without text there is nothing to edit, so these do nothing and callers need not ask for the kind
// first.
void RichObject::insertText(qint64, const QString&) {}
void RichObject::deleteLeft(qint64) {}
void RichObject::deleteMid(qint64, qint64) {}
void RichObject::deleteRight(qint64) {}
void RichObject::deleteText(qint64) {}

namespace {

// The selection of the item's document, or false when it has none.
bool selectionOf(const RichObject& item, Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end)
{
    const auto document = item.getDocument();
    if (!document)
        return false;
    document->getSelectionRange(start, end);
    return start && end;
}

} // namespace

bool RichObject::isSelected() const
{
    Ref<RichInsertionOffset> start, end;
    const auto owner = getParagraph();
    // Equal ends are a mere caret and select nothing; an unset end counts as no selection.
    if (!owner || !selectionOf(*this, start, end) || start->compare(end.get()) == 0 || !start->isSet() || !end->isSet())
        return false;
    const qint64 p = owner->getAbsoluteIndex();
    // A selection offset is a place between characters, while positions count characters from 1.
    // From offset 2 to 5 the selected characters are 3 to 5, hence one is added at the start only.
    const qint64 s = start->offset + 1;
    const qint64 e = end->offset;
    if (p < start->paragraph || p > end->paragraph)
        return false;
    if (p > start->paragraph && p < end->paragraph)
        return true;
    // The selection reaches over the item, starts in it or ends in it. For an item at 4 to 8,
    // those are for example characters 2 to 10, 6 to 10 and 2 to 5.
    if (start->paragraph == end->paragraph)
        return (s < startPosition && endPosition < e) || (startPosition <= s && s <= endPosition) ||
               (startPosition <= e && e <= endPosition);
    // In the first paragraph everything from the start on is selected, in the last everything up
    // to the end. An empty item counts as selected in both.
    if (p == start->paragraph)
        return getLength() == 0 || endPosition >= s;
    return getLength() == 0 || startPosition <= e;
}

void RichObject::getSelection(qint64& first, qint64& last)
{
    // The result counts from 1 within the item, and -1 for both means none. The flag is cleared on
    // each call, so it describes the latest one only.
    first = last = -1;
    emptySelect = false;
    Ref<RichInsertionOffset> start, end;
    const auto owner = getParagraph();
    if (!owner || !selectionOf(*this, start, end))
        return;
    const qint64 p = owner->getAbsoluteIndex();
    const qint64 s = start->offset + 1;
    const qint64 e = end->offset;
    if (p < start->paragraph || p > end->paragraph)
        return;
    // Without characters there is no range to give: first and last stay -1 and emptySelect tells
    // the drawing to paint a narrow bar.
    if (owner->getLength() == 0) {
        emptySelect = true;
        return;
    }
    if (p > start->paragraph && p < end->paragraph) {
        first = 1;
        last = getLength();
    } else if (start->paragraph == end->paragraph) {
        if ((s <= startPosition && endPosition <= e) || (startPosition <= s && s <= endPosition) ||
            (startPosition <= e && e <= endPosition)) {
            // Not cut to the item: for one at 4 to 8 and selected characters 3 to 5, first is 0
            // and last is 2. Callers that measure text must bound both.
            first = s - startPosition + 1;
            last = e - startPosition + 1;
        }
    } else if (p == start->paragraph) {
        // An item lying wholly before the selection gets a first beyond its length, so first >
        // last means nothing of it is selected.
        first = s - startPosition + 1;
        last = getLength();
    } else {
        first = 1;
        last = e - startPosition + 1;
    }
}

bool RichObject::isFirstPositionSelected()
{
    qint64 first, last;
    getSelection(first, last);
    return first == 1;
}

bool RichObject::isLastPositionSelected()
{
    qint64 first, last;
    getSelection(first, last);
    return last >= getLength();
}

void RichObject::drawBackground(Graphics& g, double x, double y, double left, double right, double top, double height,
                                bool printing, double scale)
{
    onPaintBackground(g, x, y, left, right, top, height, printing, scale);
}

void RichObject::drawForeground(Graphics& g, qint64 page, double x, double y, double left, double right,
                                double spaceBefore, double spaceAfter, bool printing, double scale)
{
    onPaintForeground(g, x, y, left, right, spaceBefore, spaceAfter, printing, scale);
    // Noted after painting, for getLastDrawnCoordinates. The values are kept as floats, so they
    // come back slightly rounded when they have many digits.
    Drawing& drawn = editDrawing();
    drawn.lastDrawnPage = page;
    drawn.lastDrawnX = float(x);
    drawn.lastDrawnY = float(y);
}

void RichObject::getLastDrawnCoordinates(qint64& page, double& x, double& y) const
{
    const Drawing& drawn = drawing();
    page = drawn.lastDrawnPage;
    x = drawn.lastDrawnX;
    y = drawn.lastDrawnY;
}

void RichObject::drawObjectBackground(Graphics& g, double x, double right, double top, double height, bool printing,
                                      double scale)
{
    if (!useBackgroundColor())
        return;
    double width = getWidth(getObjectScale(printing, scale), 0);
    // Cut at the right edge: x = 90, a width of 30 and right = 100 leave 10.
    if (right < x + width)
        width = right - x;
    if (width == 0)
        width = kEmptyBackgroundWidth;
    g.SetDrawingColor(getBackgroundColor());
    g.FillRectangle(x, top, width, height);
}

QColor RichObject::getObjectColor() const
{
    const auto control = getParentControl();
    // Without a control, the colour is the same as without focus.
    const QColor color = control && control->getFocusState() ? SystemColors::HighlightColor() : kUnfocusedSelection;
    // On an item with its own background the selection is painted darker, so that it differs from
    // the selection on plain text.
    return useBackgroundColor() ? darkened(color) : color;
}

void RichObject::drawSelectedBackground(Graphics& g, double x, double right, double top, double height, bool printing)
{
    if (printing || !isSelected())
        return;
    qint64 first, last;
    // Has to run before emptySelect is read, since it sets the flag.
    getSelection(first, last);
    const double scale = getParentControl()->getDisplayScale();
    double selX = x;
    double width = kEmptySelectionWidth;
    if (!emptySelect) {
        // The box covers the selected characters of this item, whatever the selection holds beyond it.
        first = std::max<qint64>(first, 1);
        last = std::min(last, getLength());
        if (first > last)
            return;
        // The box begins after the characters before `first` and ends with `last`: for 3 to 7 it
        // runs from the width of 2 characters to the width of 7.
        selX = x + (first > 1 ? getWidth(1, first - 1, scale, 0) : 0);
        // When the last character is included, the whole item's width is used, the same measure by
        // which the line places the next item.
        const double end = x + (last == getLength() ? getWidth(scale, 0) : getWidth(1, last, scale, 0));
        width = std::min(end, right) - selX;
        if (width <= 0)
            return;
    }
    // Saved first because the painting below reads the stored box, and
    // RichLine::getSelectionDimensions collects it later.
    saveSelectDimensions(selX, top, width, height);
    g.SetDrawingColor(getObjectColor());
    // Items stand at whole pixels but measure fractions, so the next one may start up to a pixel after this one's
    // width ends: the box reaches out to the next whole pixel, lest a pale seam run through the selection.
    const Drawing& box = drawing();
    // A box from 10.4 with width 20.3 is filled from 10 to 31. Only the fill is widened; the saved
    // box keeps its fractions.
    const double left = std::floor(double(box.selectX));
    const double rightEdge = std::ceil(double(box.selectX) + double(box.selectWidth));
    g.FillRectangle(left, box.selectY, rightEdge - left, box.selectHeight);
}

void RichObject::drawMark(Graphics& g, double width, double x, double y, bool, double scale)
{
    if (getLength() == 0 || !marked)
        return;
    // Two pixels wide, one below the base line, at every scale.
    g.SetPenSize(2 * scale);
    const double lineY = std::trunc(y + scale);
    // The colour is put back because drawUnderline and drawStrikethrough paint with whatever
    // colour is set. The pen size is not restored.
    const QColor saved = g.DrawingColor();
    g.SetDrawingColor(markColor);
    g.DrawLine(x, lineY, x + width, lineY);
    g.SetDrawingColor(saved);
}

void RichObject::drawUnderline(double fontSize, Graphics& g, double width, double x, double y, bool, double scale)
{
    if (getLength() == 0 || !underline || width <= 0)
        return;
    g.SetPenSize(scale);
    // Painted as a filled box in the current drawing colour, which the caller must have set.
    g.FillRectangle(x, lineTop(y, fontSize, scale), width, lineThickness(fontSize, scale));
}

void RichObject::drawStrikethrough(double fontSize, Graphics& g, double width, double x, double y, bool printing,
                                   double scale)
{
    if (getLength() == 0 || !strikeThrough)
        return;
    if (printing)
        g.SetPenSize(1);
    // A third of the ascent above the base line: with an ascent of 12 and a base line at 100, the
    // line starts at 96.
    const double top = std::trunc(y - getAscent(scale) / 3);
    g.FillRectangle(x, top, width, lineThickness(fontSize, scale));
}

void RichObject::drawHyperLink(double fontSize, Graphics& g, double width, double x, double y, bool, double scale)
{
    if (getLength() == 0 || decorations().noHyperlinkUlNormal || decorations().HyperLink.isEmpty() || width <= 0)
        return;
    g.SetPenSize(scale);
    const QColor saved = g.DrawingColor();
    QColor color = getHyperLinkColor(Normal);
    // The value is the share taken away, so 0 leaves the colour opaque: 25 gives an alpha of 255 -
    // 63 = 192, and 100 gives 0.
    if (const double opacity = decorations().colorOpacity; opacity > 0)
        color.setAlpha(255 - int(opacity / 100 * 255));
    g.SetDrawingColor(color);
    g.FillRectangle(x, lineTop(y, fontSize, scale), width, lineThickness(fontSize, scale));
    g.SetDrawingColor(saved);
}

void RichObject::saveSelectDimensions(double x, double y, double width, double height)
{
    Drawing& box = editDrawing();
    box.selectX = float(x);
    box.selectY = float(y);
    box.selectWidth = float(width);
    box.selectHeight = float(height);
}

void RichObject::getSelectionDimensions(double& x, double& y, double& width, double& height) const
{
    const Drawing& box = drawing();
    x = box.selectX;
    y = box.selectY;
    width = box.selectWidth;
    height = box.selectHeight;
}

void RichObject::getBaseXML(XmlElement& element) const
{
    using namespace RichUtilities;
    // Most values are written only when they are in use, and an absent attribute reads back as its
    // default. The flag is written along with the colour because the reader takes the two
    // separately.
    if (useBackgroundColorFlag) {
        element.SetAttribute("bc", colorToString(backgroundColor));
        element.SetAttribute("bcd", "true");
    }
    if (marked) {
        element.SetAttribute("m", "true");
        element.SetAttribute("mc", colorToString(markColor));
    }
    if (strikeThrough)
        element.SetAttribute("st", "true");
    // Black is left out since readBaseAttributes assumes it when the attribute is missing.
    if (textColor != QColor(Qt::black))
        element.SetAttribute("tc", colorToString(textColor));
    if (underline)
        element.SetAttribute("u", "true");
    // Link colours and underline settings are saved only together with a target.
    if (!decorations().HyperLink.isEmpty()) {
        element.SetAttribute("cushl", decorations().HyperLink);
        element.SetAttribute("cushlc", colorToString(decorations().hyperLinkColor));
        element.SetAttribute("cushlcr", colorToString(decorations().hyperLinkColorRollover));
        element.SetAttribute("cushlcv", colorToString(decorations().hyperLinkColorVisited));
        element.SetAttribute("cushlcd", colorToString(decorations().hyperLinkColorDisabled));
        element.SetAttribute("cushuln", booleanToString(decorations().noHyperlinkUlNormal));
        element.SetAttribute("cushulr", booleanToString(decorations().noHyperlinkUlRollover));
        element.SetAttribute("cushulv", booleanToString(decorations().noHyperlinkUlVisited));
        element.SetAttribute("cushuld", booleanToString(decorations().noHyperlinkUlDisabled));
        // Written as well, so that a link with its own colours reads back with them.
        element.SetAttribute("cushlucc", booleanToString(decorations().useCustomHyperLinkColor));
    }
    // Written for every item, whether or not it has a link or a shadow.
    element.SetAttribute("cuto", numberToString(decorations().colorOpacity));
    if (decorations().hasShadow) {
        element.SetAttribute("cuhs", "true");
        element.SetAttribute("cusc", colorToString(decorations().shadowColor));
        element.SetAttribute("cusb", numberToString(decorations().shadowBlur));
        element.SetAttribute("cuso", numberToString(decorations().shadowOffset));
        element.SetAttribute("cusop", numberToString(decorations().shadowOpacity));
        element.SetAttribute("cusa", numberToString(decorations().shadowAngle));
    }
    getXMLTagData(element);
}

void RichObject::getXML(XmlElement&) const {}

RichMarker::RichMarker(const Ref<RichTextEditor>& control, qint64 type) : RichObject(), type(type)
{
    // The control must not be null here, as its document is fetched directly.
    setOwners(control, control->getDoc());
}

Ref<RichObject> RichMarker::clone()
{
    // The copy gets the owners but no paragraph or position; RichLine::ownItems sets both
    // afterwards. A control that is gone is allowed here and leaves the document null.
    auto marker = makeRef<RichMarker>();
    const auto control = getParentControl();
    marker->setOwners(control, control ? control->getDoc() : nullptr);
    return marker;
}
