// The paragraph's data: construction, copying, clearing, its attributes, and the bookkeeping of its caches.
#include "richtext/model/rich_paragraph.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph_proxy.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_utilities.h"

#include <algorithm>

namespace {

// Doubles as the mark for "no colour of its own": setBackgroundColor() without an argument stores
// it, and getBackgroundColor() lets a style's colour win over it.
const QColor kOpaqueWhite(255, 255, 255);

} // namespace

RichParagraph::Alignment_Type RichParagraph::GetAlignmentFromValue(qint64 value)
{
    return value >= 1 && value <= 3 ? Alignment_Type(value) : Alignment_Type::None;
}

RichParagraph::RichParagraph(const Ref<RichTextEditor>& control, qint64 absoluteIndex) : RichBase(control)
{
    // Built once and then shared, so a new paragraph costs no attribute block of its own until one
    // of its attributes is changed.
    static const RichShared<RichUtilities::ParagraphAttributes> defaults(
        {.alignment = Alignment_Type::Left, .lineSpacing = 1.0, .backgroundColor = kOpaqueWhite});
    m_pa = defaults;
    setAbsoluteIndex(absoluteIndex);
    m_id = RichUtilities::getNewID();
    // A paragraph starts with one empty run, which carries the character style for the first text.
    // addObject() would drop it as empty, hence the fast variant.
    addObjectFast(makeRef<RichStyleRun>(control, true));
}

RichParagraph::RichParagraph(const Ref<RichTextEditor>& control, qint64 absoluteIndex, const RichParagraph& model)
    : RichParagraph(control, absoluteIndex)
{
    // The model's style gives the look of the empty run; its attributes, the style's number among them, and its tab
    // stops are then the model's own, so that the style's paragraph settings need not be applied one by one first.
    if (const Ref<RichParagraphStyle> style = getDocument()->getParagraphStyleById(model.getParagraphStyle()))
        for (const auto& item : m_items)
            item->updateWithStyle(style.get());
    // Passing false skips setParagraphStyle(): the model's whole attribute block is taken over in
    // one step, style number included.
    copyParagraphStyle(model, false);
    makeDirty();
}

RichParagraph::RichParagraph(const Ref<RichTextEditor>& control, qint64 absoluteIndex, qint64 paragraphStyle)
    : RichParagraph(control, absoluteIndex)
{
    setParagraphStyle(paragraphStyle, true);
    // Needed although setParagraphStyle() marks the paragraph too, because that method returns
    // early when the document lacks the style.
    makeDirty();
}

RichParagraph::~RichParagraph() = default;

Ref<RichParagraph> RichParagraph::clone(bool newId) const
{
    auto copy = makeRef<RichParagraph>(getParentControl(), -1, *this);
    // The constructor has put in an empty run; without this it would stand in front of the copied
    // items.
    copy->clearItems(-1);
    copy->tag = tag;
    if (!newId)
        copy->m_id = m_id;
    // A copy numbers its items anew, so it takes tabs of its own where a line shares its paragraph's.
    for (const auto& item : m_items)
        if (const auto tab = item.as<RichTab>())
            copy->addObjectFast(makeRef<RichTab>(*tab));
        else
            copy->addObjectFast(item->clone());
    // The items were appended without bookkeeping, so the cached length and texts are dropped here
    // and the positions flagged for renumbering.
    copy->makeDirty();
    return copy;
}

Ref<RichParagraph> RichParagraph::clone(qint64 start, qint64 end) const
{
    auto copy = clone(false);
    const qint64 length = getLength();
    // The tail goes first so that `start` still names the same character afterwards. With length
    // 10, clone(4, 7) deletes 8 to 10, then 1 to 3, and keeps four characters.
    if (end < length)
        copy->deleteSegment(end + 1, length);
    if (start > 1)
        copy->deleteSegment(1, start - 1);
    copy->makeDirty();
    return copy;
}

Ref<RichObject> RichParagraph::cloneItem(const Ref<RichObject>& item)
{
    return item->clone();
}

// Leaves no item at all, not even an empty run; optimizeParagraph() puts one back. Attributes and
// tab stops stay.
void RichParagraph::clear()
{
    clearItems(-1);
    clearProxies(-1);
    clearLines(-1);
}

void RichParagraph::clearItems(qint64 lastIndex)
{
    m_currentText.clear();
    m_currentTextWithPictures.clear();
    if (lastIndex < getItemCount() - 1) {
        m_items.resize(size_t(std::max<qint64>(lastIndex + 1, 0)));
        // The length counts what is left, also while items are appended without bookkeeping.
        m_length = -1;
    }
}

void RichParagraph::clearLines(qint64 lastIndex)
{
    const qint64 keep = std::max<qint64>(lastIndex, -1) + 1;
    // Without this check a `lastIndex` past the end would make resize() grow the list with nil
    // lines.
    if (keep < getLineCount())
        m_lines.resize(size_t(keep));
}

void RichParagraph::clearProxies(qint64 page)
{
    // Each clear takes the proxy out of this list, so the walk starts over after every one.
    for (;;) {
        const auto found = std::find_if(m_proxies.begin(), m_proxies.end(),
                                        [page](const auto& proxy) { return proxy->getAbsolutePage() >= page; });
        if (found == m_proxies.end())
            return;
        // Holds the proxy alive while clear() takes it out of the list. That removal also
        // invalidates `found`, so the proxy is searched for again below.
        const Ref<RichParagraphProxy> proxy = *found;
        proxy->clear();
        // A proxy whose page is gone is still taken off the list.
        const auto again = std::find(m_proxies.begin(), m_proxies.end(), proxy);
        if (again != m_proxies.end())
            m_proxies.erase(again);
    }
}

// Answers nil outside the list, so optimizeParagraph() can ask for the neighbours of the first and
// last item without checking bounds.
Ref<RichObject> RichParagraph::getItem(qint64 index) const
{
    return index < 0 || index >= getItemCount() ? Ref<RichObject>() : m_items[size_t(index)];
}

qint64 RichParagraph::getLength() const
{
    // -1 means not yet counted. Code that adds, removes or shortens items has to set it back, or
    // the old sum is answered.
    if (m_length == -1) {
        qint64 sum = 0;
        for (const auto& item : m_items)
            sum += item->getLength();
        m_length = sum;
    }
    return m_length;
}

double RichParagraph::getBeforeParagraphSpaceLength() const
{
    // The attribute is in inches, the answer in points: 0.5 gives 36. The value is kept until
    // reset().
    if (m_beforeParagraphSpaceCache == -1)
        m_beforeParagraphSpaceCache = m_pa->beforeSpace * 72;
    return m_beforeParagraphSpaceCache;
}

double RichParagraph::getAfterParagraphSpaceLength() const
{
    if (m_afterParagraphSpaceCache == -1)
        m_afterParagraphSpaceCache = m_pa->afterSpace * 72;
    return m_afterParagraphSpaceCache;
}

// With a yellow style, a white paragraph shows yellow and a red one stays red. White therefore
// cannot be set over a coloured style; without a style colour the paragraph's own value is
// answered, white included.
QColor RichParagraph::getBackgroundColor() const
{
    const Ref<RichParagraphStyle> style = getDocument()->getParagraphStyleById(m_pa->paragraphStyle);
    if (style && style->isBackgroundColorDefined()) {
        const QColor styleColor = style->getBackgroundColor();
        if (m_pa->backgroundColor != kOpaqueWhite && m_pa->backgroundColor != styleColor)
            return m_pa->backgroundColor;
        return styleColor;
    }
    return m_pa->backgroundColor;
}

// --- Setters

void RichParagraph::setParagraphAttributes(const RichUtilities::ParagraphAttributes& attributes)
{
    // Margins or alignment may differ on every line, so a pending hint no longer holds. Cached
    // widths and spaces stay until the caller uses reset() or makeDirty().
    lowerComposeHint(-1);
    m_pa.set(attributes);
}

void RichParagraph::setAlignment(Alignment_Type alignment)
{
    // makeDirty() withdraws the hint only on a paragraph unedited since its last composition. If
    // an earlier edit has left a hint pending, this call is what widens the next composition to
    // all lines.
    lowerComposeHint(-1);
    m_pa.setMember(&RichUtilities::ParagraphAttributes::alignment, alignment);
    makeDirty();
}

void RichParagraph::setLineSpacing(double spacing)
{
    lowerComposeHint(-1);
    m_pa.setMember(&RichUtilities::ParagraphAttributes::lineSpacing, spacing <= 0 ? 1.0 : spacing);
    makeDirty();
}

void RichParagraph::setBeforeSpace(double inches)
{
    // Space above or below does not move line breaks, so a hint that is already pending is left as
    // it is.
    m_pa.setMember(&RichUtilities::ParagraphAttributes::beforeSpace, inches);
    makeDirty();
}

void RichParagraph::setAfterSpace(double inches)
{
    m_pa.setMember(&RichUtilities::ParagraphAttributes::afterSpace, inches);
    makeDirty();
}

void RichParagraph::setFirstIndent(double inches)
{
    lowerComposeHint(-1);
    m_wrapWidthCache = -1;
    // Unlike the margins, the indent is not held at 0 or above: a negative one starts the first
    // line to the left of the others.
    m_pa.setMember(&RichUtilities::ParagraphAttributes::firstIndent, inches);
    makeDirty();
}

// In single view too the paragraph is marked: its one line is drawn from the margin, and the document must know
// to draw it again.
void RichParagraph::setLeftMargin(double inches)
{
    lowerComposeHint(-1);
    m_wrapWidthCache = -1;
    m_pa.setMember(&RichUtilities::ParagraphAttributes::leftMargin, std::max(inches, 0.0));
    makeDirty();
}

void RichParagraph::setRightMargin(double inches)
{
    lowerComposeHint(-1);
    m_wrapWidthCache = -1;
    m_pa.setMember(&RichUtilities::ParagraphAttributes::rightMargin, std::max(inches, 0.0));
    makeDirty();
}

void RichParagraph::setBackgroundColor()
{
    m_pa.setMember(&RichUtilities::ParagraphAttributes::backgroundColor, kOpaqueWhite);
}

void RichParagraph::setBackgroundColor(const QColor& color)
{
    // Colour changes no measurement, so neither overload marks the paragraph; a caller that wants
    // it redrawn must see to that.
    m_pa.setMember(&RichUtilities::ParagraphAttributes::backgroundColor, color);
}

void RichParagraph::setParagraphStyle(qint64 styleId, bool updateItems)
{
    const Ref<RichParagraphStyle> style = getDocument()->getParagraphStyleById(styleId);
    m_pa.setMember(&RichUtilities::ParagraphAttributes::paragraphStyle, styleId);
    if (!style)
        return;
    if (updateItems)
        for (const auto& item : m_items)
            item->updateWithStyle(style.get());
    // A setting the style leaves undefined falls back to 0 or left alignment instead of keeping
    // the paragraph's old value. The style's background colour is not copied, since
    // getBackgroundColor() looks it up on each call.
    setFirstIndent(style->isFirstIndentDefined() ? style->getFirstIndent() : 0);
    setLeftMargin(style->isLeftMarginDefined() ? style->getLeftMargin() : 0);
    setRightMargin(style->isRightMarginDefined() ? style->getRightMargin() : 0);
    m_pa.setMember(&RichUtilities::ParagraphAttributes::alignment,
                   style->isAlignmentDefined() ? Alignment_Type(style->getAlignment()) : Alignment_Type::Left);
    setBeforeSpace(style->getBeforeSpace());
    setAfterSpace(style->getAfterSpace());
    setLineSpacing(style->getLineSpacing());
    makeDirty();
}

// Copies the style's values without changing the paragraph's style number. A defined background
// colour becomes the paragraph's own here, so it no longer follows a later change of the style.
void RichParagraph::updateSettings(const RichParagraphStyle& style)
{
    setAfterSpace(style.getAfterSpace());
    setFirstIndent(style.getFirstIndent());
    setAlignment(Alignment_Type(style.getAlignment()));
    setBeforeSpace(style.getBeforeSpace());
    setLeftMargin(style.getLeftMargin());
    setLineSpacing(style.getLineSpacing());
    setRightMargin(style.getRightMargin());
    if (style.isBackgroundColorDefined())
        setBackgroundColor(style.getBackgroundColor());
}

void RichParagraph::verifyAttibutes()
{
    const double width = getDocument()->getMarginWidth();
    // Margins that add up to exactly the column width also count as leaving no room.
    if (width > m_pa->leftMargin + m_pa->rightMargin)
        return;
    auto attributes = *m_pa;
    // First gives up the margin opposite the aligned side. In a 6 inch column with margins 4 and
    // 3, left alignment drops the right one and keeps 4; with a left margin of 7 that is not
    // enough, and the check below clears both.
    switch (attributes.alignment) {
    case Alignment_Type::Left: attributes.rightMargin = 0; break;
    case Alignment_Type::Center: attributes.leftMargin = attributes.rightMargin = 0; break;
    case Alignment_Type::Right: attributes.leftMargin = 0; break;
    case Alignment_Type::None: break;
    }
    if (getDocument()->getMarginWidth() <= attributes.leftMargin + attributes.rightMargin)
        attributes.leftMargin = attributes.rightMargin = 0;
    m_pa.set(attributes);
    lowerComposeHint(-1);
    reset();
}

// --- Bookkeeping

// A hint names the only place that changed since the lines were composed. An edit that came without one may have
// changed any line: the next composition starts at the first.
void RichParagraph::setComposeLinesHint(qint64 offset)
{
    // Has to come before makeDirty(), which on a clean paragraph sets -1, and -1 cannot be
    // narrowed again. Hints of 40, 12 and 30 after a composition leave 12.
    if (m_composeClean)
        m_characterInsertionPoint = std::max<qint64>(offset, -1);
    else
        lowerComposeHint(offset);
    m_composeClean = false;
}

void RichParagraph::lowerComposeHint(qint64 offset)
{
    if (m_characterInsertionPoint != -1)
        m_characterInsertionPoint = offset < 0 ? -1 : std::min(m_characterInsertionPoint, offset);
}

void RichParagraph::makeDirty()
{
    // Reached while still clean only if no hint was given for this edit; an earlier hint is kept
    // otherwise.
    if (m_composeClean) {
        m_characterInsertionPoint = -1;
        m_composeClean = false;
    }
    // The document is told by index, so m_absoluteIndex must be up to date before an edit.
    if (const auto document = getDocument())
        document->setDirtyParagraph(m_absoluteIndex);
    reset();
    m_dirty = true;
    m_positionsChanged = true;
}

// Drops only values that are worked out again on demand; the lines, the dirty flag and the compose
// hint stay.
void RichParagraph::reset()
{
    for (const auto& item : m_items)
        item->reset();
    m_wrapWidthCache = -1;
    m_beforeParagraphSpaceCache = -1;
    m_afterParagraphSpaceCache = -1;
    m_singleLineWidth = -1;
    m_wordCountCache = -1;
    m_length = -1;
    m_currentText.clear();
    m_currentTextWithPictures.clear();
}

void RichParagraph::notifyChangeScale()
{
    for (const auto& item : m_items)
        item->callScaleChanged();
}

void RichParagraph::updatePositions(bool force)
{
    if (!force && !m_positionsChanged)
        return;
    // Lengths 3, 0 and 2 give the ranges 1 to 3, 4 to 3 and 4 to 5: an empty item shares its start
    // with the item after it.
    qint64 position = 1;
    for (const auto& item : m_items) {
        item->setPosition(position);
        position = item->getEndPosition() + 1;
    }
    m_positionsChanged = false;
}

void RichParagraph::splitItem(qint64 index, qint64 offset)
{
    if (index < 0 || index >= getItemCount())
        return;
    const Ref<RichObject>& item = m_items[size_t(index)];
    // Other items copy as themselves, so only a run can be cut in two.
    if (!item.as<RichStyleRun>())
        return;
    const Ref<RichObject> rest = item->clone();
    // For "abcdef" and offset 4 the copy keeps "def" and the item "abc". An offset past the end
    // leaves nothing in the copy, and the list stays as it was.
    rest->deleteLeft(offset);
    if (rest->getLength() > 0 && offset <= item->getLength()) {
        item->deleteRight(std::max<qint64>(offset - 1, 0));
        rest->setParagraph(refTo(this));
        // The insertion may move the list's storage, so the reference `item` must not be used
        // after this line.
        m_items.insert(m_items.begin() + index + 1, rest);
        m_length = -1;
        m_positionsChanged = true;
    }
    updatePositions(false);
}

namespace {

bool isRun(const Ref<RichObject>& item)
{
    return item && item.as<RichStyleRun>();
}

// An empty run that reports itself as saved is not disposable, and so survives the clean-up below.
bool isDisposableEmptyRun(const Ref<RichObject>& item)
{
    const auto run = item.as<RichStyleRun>();
    return run && run->getLength() == 0 && !run->isSaved();
}

// False unless both are runs, so a tab or marker between two runs keeps them from being merged.
bool sameStyle(const Ref<RichObject>& a, const Ref<RichObject>& b)
{
    const auto runA = a.as<RichStyleRun>();
    const auto runB = b.as<RichStyleRun>();
    return runA && runB && runA->isSameStyle(*runB);
}

} // namespace

// Brings the items into their shortest form: needless empty runs go, neighbouring runs of one
// style become one, and at least one item remains. Text and length stay the same, so the paragraph
// is not marked dirty.
void RichParagraph::optimizeParagraph()
{
    Ref<RichStyleRun> templateRun;
    for (const auto& item : m_items)
        if ((templateRun = item.as<RichStyleRun>()))
            break;
    if (!templateRun)
        templateRun = newRunInParagraphStyle();

    const qint64 last = getItemCount() - 1;
    // Walks backwards so that erasing an item does not shift those still to be visited.
    for (qint64 i = last; i >= 0; --i) {
        if (i >= getItemCount() || !isDisposableEmptyRun(m_items[size_t(i)]))
            continue;
        const Ref<RichObject>& item = m_items[size_t(i)];
        const Ref<RichObject> previous = getItem(i - 1);
        const Ref<RichObject> next = getItem(i + 1);
        // An empty run is needless between two runs, beside a run of its own style, or at either
        // end next to a run. Next to a tab it stays, because its style would otherwise be lost.
        const bool remove = (isRun(previous) && isRun(next)) || sameStyle(previous, item) || sameStyle(next, item) ||
                            (i == 0 && isRun(next)) || (i == last && isRun(previous));
        if (remove)
            m_items.erase(m_items.begin() + i);
    }
    // Going backwards, each run takes in what its successor has already gathered: "a", "b", "c"
    // become "a", "bc", then "abc".
    for (qint64 n = getItemCount() - 1; n >= 1; --n) {
        if (sameStyle(m_items[size_t(n)], m_items[size_t(n - 1)])) {
            const auto into = m_items[size_t(n - 1)].as<RichStyleRun>();
            into->appendText(m_items[size_t(n)].as<RichStyleRun>()->getText(false));
            m_items.erase(m_items.begin() + n);
        }
    }
    // Each removal above needs a neighbour that stays, so the list is empty here only if it came
    // in empty, as after clear(). The template is then a new run in the paragraph style.
    if (m_items.empty()) {
        templateRun->setText(QString(), -1);
        addObjectFast(templateRun);
    }
    // `last` is the count from before the removals. In a run followed by two empty ones of other
    // styles, the loop drops only the second; the first has become the end and goes here.
    if (getItemCount() >= 2 && isDisposableEmptyRun(m_items.back()) && isRun(m_items[m_items.size() - 2]))
        m_items.pop_back();
    if (getItemCount() >= 2 && isDisposableEmptyRun(m_items.front()) && isRun(m_items[1]))
        m_items.erase(m_items.begin());
    // Forced, because the erasures above do not set m_positionsChanged.
    updatePositions(true);
    m_length = -1;
    m_currentText.clear();
    m_currentTextWithPictures.clear();
    getLength();
}

// Stricter than optimizeParagraph(): unsaved empty runs go whatever stands beside them. If none of
// the items is left, the paragraph gets an empty run in its paragraph style, not in the style of
// those removed.
void RichParagraph::removeEmptyStyleRuns()
{
    for (qint64 i = getItemCount() - 1; i >= 0; --i)
        if (isDisposableEmptyRun(m_items[size_t(i)]))
            m_items.erase(m_items.begin() + i);
    optimizeParagraph();
}

int RichParagraph::operator_compare(RichParagraph& other)
{
    // Both paragraphs are changed by the comparison. Without this, "ab" held as one run would
    // differ from the same text in two runs of one style. Paragraph attributes are not compared.
    optimizeParagraph();
    other.optimizeParagraph();
    if (getLength() != other.getLength() || !text::same(getText(true), other.getText(true)) ||
        getItemCount() != other.getItemCount())
        return -1;
    for (qint64 i = 0; i < getItemCount(); ++i)
        if (!m_items[size_t(i)]->isSame(other.m_items[size_t(i)].get()))
            return -1;
    return 0;
}

Ref<RichStyleRun> RichParagraph::newRunInParagraphStyle() const
{
    auto run = makeRef<RichStyleRun>(getParentControl(), true);
    if (const Ref<RichParagraphStyle> style = getDocument()->getParagraphStyleById(m_pa->paragraphStyle))
        run->updateWithStyle(style.get());
    return run;
}

Ref<RichStyleRun> RichParagraph::newPlainRun() const
{
    return makeRef<RichStyleRun>(getParentControl(), true);
}

void RichParagraph::setParent(const Ref<RichTextEditor>& control)
{
    // The items keep a control of their own, so they have to be moved along with the paragraph.
    RichBase::setParent(control);
    for (const auto& item : m_items)
        item->setParent(control);
}

void RichParagraph::changeParent(const Ref<RichTextEditor>& control)
{
    setParent(control);
}

void RichParagraph::copyParagraphStyle(const RichParagraph& source, bool takeStyle)
{
    // The items keep their look, and the attributes set here are replaced by the source's below;
    // what remains is that the paragraph is marked dirty. With false nothing is marked, so the
    // caller has to do it.
    if (takeStyle)
        setParagraphStyle(source.getParagraphStyle(), false);
    lowerComposeHint(-1);
    m_pa = source.m_pa;
    // Emptied before the source is read, so `source` must be another paragraph. The stops are
    // cloned, while the attributes are shared until one side changes them.
    m_tabStops.clear();
    for (const auto& stop : source.m_tabStops)
        m_tabStops.push_back(stop->clone());
}
