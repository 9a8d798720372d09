// Putting items into a paragraph and taking characters out: building, typing, tabs, deleting and splitting.
#include "richtext/model/rich_paragraph.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"

#include "platform/base/text.h"

#include <algorithm>

namespace {

bool isRun(const Ref<RichObject>& item)
{
    return bool(item.as<RichStyleRun>());
}

} // namespace

// The bare append: no merging, no dirty mark and no renumbering, so each caller sees to those
// itself. It does set the item's paragraph, which a direct push onto m_items would miss.
void RichParagraph::addObjectFast(const Ref<RichObject>& item)
{
    item->setParagraph(refTo(this));
    m_items.push_back(item);
}

void RichParagraph::addObject(const Ref<RichObject>& item)
{
    // Once the paragraph has two items or more, an item without length is dropped unless it is a
    // marker. With fewer items an empty run is kept, as it can be the paragraph's placeholder.
    const qint64 last = getItemCount() - 1;
    if (last >= 1 && item->getLength() <= 0 && !item.as<RichMarker>())
        return;
    lowerComposeHint(-1);
    m_length = -1;
    const auto run = item.as<RichStyleRun>();
    if (run)
        run->removeLineEndings();
    if (m_items.empty()) {
        addObjectFast(item);
        makeDirty();
        return;
    }
    // A run in the style of the last one is not stored itself: its text joins the last run, and
    // the caller's object does not become part of the paragraph. The two text members are cleared
    // here because this path returns before makeDirty().
    if (const auto lastRun = m_items.back().as<RichStyleRun>(); run && lastRun) {
        if (run->isSameStyle(*lastRun)) {
            lastRun->appendText(run->getText(false));
            m_currentText.clear();
            m_currentTextWithPictures.clear();
            return;
        }
        // A lone empty run only held the place and gives way to the new run. When the new item is
        // no run, this block is not entered and the empty run stays in front of it.
        if (m_items.size() == 1 && lastRun->getLength() == 0)
            m_items.clear();
    }
    addObjectFast(item);
    makeDirty();
}

void RichParagraph::addObjects(const std::vector<Ref<RichObject>>& items)
{
    m_length = -1;
    for (const auto& item : items)
        addObject(item);
    makeDirty();
    // addObject() does not call updatePositions(), so one call after the loop serves the whole
    // batch.
    updatePositions(false);
}

void RichParagraph::addParagraph(const RichParagraph& other)
{
    // No clone is made here: an item that is stored gets this paragraph as its owner. Runs that
    // match in style are joined on the way, so the item count can grow by less than the other
    // paragraph's count.
    for (qint64 i = 0; i < other.getItemCount(); ++i)
        addObject(other.getItem(i));
    updatePositions(false);
    makeDirty();
}

void RichParagraph::addText(const QString& text, qint64 textLength)
{
    const QString plain = text::replaceLineEndings(text, QString());
    // A length given for the original text no longer fits once line endings are gone, so -1
    // replaces it. With "a\nb" and 3, two characters are left and the 3 is not passed on.
    if (plain.size() != text.size())
        textLength = -1;
    auto run = makeRef<RichStyleRun>(getParentControl(), plain, true, textLength);
    if (const Ref<RichParagraphStyle> style = getDocument()->getParagraphStyleById(m_pa->paragraphStyle))
        run->updateWithStyle(style.get());
    // Going through addObject() lets the first piece join a last run of the same style.
    for (const auto& piece : run->splitOnTabs())
        addObject(piece);
}

void RichParagraph::insertObject(qint64 index, const Ref<RichObject>& item, bool renumber)
{
    // The bound is one above the item count, so an index equal to the count is valid and appends.
    checkIndex(index, getItemCount() + 1);
    lowerComposeHint(-1);
    m_items.insert(m_items.begin() + index, item);
    // With renumber false this method leaves the renumbering to its caller, who can then insert
    // several items and renumber once.
    if (renumber) {
        m_positionsChanged = true;
        updatePositions(false);
    }
    makeDirty();
}

// The index at which an insertion at an item found by findItem() goes, and the item that is there.
qint64 RichParagraph::insertionIndexAfter(qint64 found, Ref<RichObject>& target) const
{
    const qint64 count = getItemCount();
    // An index equal to the item count means appending, and target is then the last item rather
    // than one at that index. The paragraph must not be empty, and found must not be negative.
    if (found >= count) {
        target = m_items.back();
        return count;
    }
    // A monolithic item cannot be cut, so the insertion goes behind it. In "ab", tab, "c", finding
    // the tab (1) gives index 2 and the run "c"; finding "ab" gives 0, and the caller splits that
    // run.
    qint64 index = m_items[size_t(found)]->isMonolithic() ? found + 1 : found;
    if (index >= count) {
        target = m_items.back();
        return count;
    }
    target = m_items[size_t(index)];
    return index;
}

// An offset before the start or beyond the end inserts there, at the start or the end.
qint64 RichParagraph::clampedOffset(qint64 offset) const
{
    return std::clamp<qint64>(offset, 0, getLength());
}

namespace {

// The offset 0 of a paragraph that starts with a tab lies in front of the tab.
bool beforeLeadingTab(const std::vector<Ref<RichObject>>& items, qint64 offset)
{
    // Any monolithic item with a length counts here, not just a tab; one without length does not.
    return offset <= 0 && !items.empty() && items.front()->isMonolithic() && items.front()->getLength() > 0;
}

} // namespace

void RichParagraph::insertObjects(qint64 offset, const std::vector<Ref<RichObject>>& objects)
{
    offset = clampedOffset(offset);
    lowerComposeHint(offset);
    m_length = -1;
    // The start positions must be current before the search, because the split below subtracts the
    // target's start position from the offset.
    updatePositions(false);
    const qint64 found = findItem(offset, true);
    qint64 index = 0;
    if (found != -1) {
        Ref<RichObject> target = m_items.front();
        if (!beforeLeadingTab(m_items, offset))
            index = insertionIndexAfter(found, target);
        if (target.as<RichTab>()) {
            // An empty run stands between the new objects and the tab, for the text typed after them.
            const auto spacer = newRunInParagraphStyle();
            spacer->setParagraph(refTo(this));
            // The objects go in later at this same index, which pushes the spacer behind them.
            m_items.insert(m_items.begin() + std::min<qint64>(index, getItemCount()), spacer);
        } else if (index < getItemCount() && isRun(target)) {
            // splitItem() takes the 1-based place in the item where the second half begins. For a
            // run that starts at position 6 and offset 7 this is 7 - 6 + 2 = 3: two characters
            // stay in front, and the objects go between the halves.
            splitItem(index, offset - target->getStartPosition() + 2);
            ++index;
        }
    }
    // One range insert: a paragraph read from a long text gets its many runs in linear time.
    const auto self = refTo(this);
    for (const auto& object : objects)
        object->setParagraph(self);
    m_items.insert(m_items.begin() + std::min<qint64>(index, getItemCount()), objects.begin(), objects.end());
    // An empty list put into an empty paragraph would leave no item at all, so a plain run is
    // added.
    if (m_items.empty())
        addObjectFast(newPlainRun());
    makeDirty();
}

void RichParagraph::insertString(qint64 offset, const QString& text)
{
    // At least one item must exist, since the code below reads m_items.back() and indexed items
    // without asking.
    checkIndex(0, getItemCount());
    offset = clampedOffset(offset);
    lowerComposeHint(offset);
    m_length = -1;
    updatePositions(false);
    if (beforeLeadingTab(m_items, offset)) {
        // In front of the tab, in the style of the text that follows it.
        auto run = newRunInParagraphStyle();
        // The first run of the paragraph, wherever it stands, lends its style. If there is none,
        // the run in the paragraph's style is used.
        for (const auto& item : m_items)
            if (const auto model = item.as<RichStyleRun>()) {
                run = model->clone().cast<RichStyleRun>();
                run->ChangeHyperLink(QString(), false);
                break;
            }
        run->setText(text, -1);
        run->setParagraph(refTo(this));
        m_items.insert(m_items.begin(), run);
        makeDirty();
        return;
    }
    const qint64 found = findItem(offset, true);
    qint64 index = 0;
    Ref<RichObject> target;
    if (found >= getItemCount()) {
        target = m_items.back();
        index = getItemCount();
    } else {
        index = found;
        if (m_items[size_t(index)]->isMonolithic()) {
            ++index;
            if (index >= getItemCount()) {
                // Behind a monolithic last item there is no run to type into, so an empty one is
                // added. It is numbered at once, because insertText() further down gets an offset
                // counted from the paragraph's start.
                addObjectFast(newPlainRun());
                m_positionsChanged = true;
                updatePositions(false);
            }
        }
        target = m_items[size_t(index)];
    }
    const auto run = target.as<RichStyleRun>();
    // The text gets a run of its own, in front of the target or at the end, when there is no run
    // here to take it.
    if (target.as<RichTab>() || !run) {
        auto fresh = newPlainRun();
        fresh->setText(text, -1);
        fresh->setParagraph(refTo(this));
        m_items.insert(m_items.begin() + std::min<qint64>(index, getItemCount()), fresh);
    } else if (run->isHyperlink()) {
        // For a link on positions 4 to 8, offsets 4 to 7 lie inside it, 3 lies in front of it and
        // 8 behind it.
        const qint64 start = run->getStartPosition(), end = run->getEndPosition();
        if (start <= offset && offset < end) {
            // After the link's first character, and before its last: the link grows.
            run->insertText(offset, text);
        } else if (offset < start) {
            // In front of a link that opens the paragraph: plain text before it.
            const auto plain = run->clone().cast<RichStyleRun>();
            plain->ChangeHyperLink(QString(), false);
            plain->setText(text, -1);
            plain->setParagraph(refTo(this));
            m_items.insert(m_items.begin() + index, plain);
        } else {
            const Ref<RichObject> next = getItem(index + 1);
            // Text behind a link looks like the run that follows, or like the link without its
            // target if no run follows. Between two links it extends the first one.
            Ref<RichStyleRun> model = next.as<RichStyleRun>();
            if (!model) {
                model = run->clone().cast<RichStyleRun>();
                model->ChangeHyperLink(QString(), false);
            }
            if (model->isHyperlink()) {
                run->insertText(offset, text);
            } else {
                const auto fresh = model->clone().cast<RichStyleRun>();
                fresh->setText(text, -1);
                fresh->setParagraph(refTo(this));
                m_items.insert(m_items.begin() + index + 1, fresh);
            }
        }
    } else {
        run->insertText(offset, text);
    }
    makeDirty();
}

void RichParagraph::insertTabCharacter(qint64 offset)
{
    checkIndex(0, getItemCount());
    offset = clampedOffset(offset);
    lowerComposeHint(offset);
    m_length = -1;
    updatePositions(false);
    qint64 index = 0;
    if (!beforeLeadingTab(m_items, offset)) {
        const qint64 found = findItem(offset, false);
        Ref<RichObject> target;
        index = insertionIndexAfter(found, target);
        if (index < getItemCount() && isRun(target)) {
            // With "abcd" and offset 2 the split is at 3, giving "ab" and "cd". The tab and an
            // empty run then go between them: "ab", tab, "", "cd".
            splitItem(index, offset - target->getStartPosition() + 2);
            ++index;
        }
    }
    auto tab = makeRef<RichTab>(getParentControl(), true);
    tab->setParagraph(refTo(this));
    m_items.insert(m_items.begin() + index, tab);

    // The text typed after the tab looks like the text before it.
    auto after = newRunInParagraphStyle();
    // The search runs backwards from the tab to the nearest run. If there is none, the new run
    // keeps the paragraph's style.
    for (qint64 i = index; i >= 0; --i)
        if (const auto run = m_items[size_t(i)].as<RichStyleRun>()) {
            run->copyStyleData(*after);
            break;
        }
    after->setParagraph(refTo(this));
    m_items.insert(m_items.begin() + index + 1, after);
    makeDirty();
}

void RichParagraph::deleteCharacter(qint64 position)
{
    checkIndex(0, getItemCount());
    updatePositions(false);
    // Positions count from 1, so the character before a caret at offset n is the one at position
    // n.
    position = std::min(position, getLength());
    // Before the first character there is nothing to delete.
    if (position < 1)
        return;
    lowerComposeHint(position - 1);
    m_length = -1;
    qint64 index = findItem(position, false);
    if (index >= getItemCount())
        index = getItemCount() - 1;
    const Ref<RichObject> item = m_items[size_t(index)];
    if (isRun(item)) {
        item->deleteText(position);
    } else {
        // An item that is no run goes as a whole, and a new run follows if it was the last item,
        // so that the paragraph keeps at least one.
        m_items.erase(m_items.begin() + index);
        if (m_items.empty())
            addObjectFast(newRunInParagraphStyle());
    }
    makeDirty();
}

void RichParagraph::deleteSegment(qint64 first, qint64 last)
{
    updatePositions(false);
    // Position 0 is the paragraph's first character here, as clone() of a range passes it.
    first = std::max<qint64>(first, 1);
    last = std::min(last, getLength());
    if (last < first)
        return;
    lowerComposeHint(first - 1);
    qint64 firstIndex, firstOffset, lastIndex, lastOffset;
    if (!findRunItem(first, firstIndex, firstOffset) || !findRunItem(last, lastIndex, lastOffset))
        return;
    // Both ends are inclusive. Deleting 2 to 7 from "abc", "de", "fgh" finds offset 2 in the first
    // run and 2 in the third: "a" and "h" remain, and the run between them is erased.
    const Ref<RichObject> head = m_items[size_t(firstIndex)];
    const Ref<RichObject> tail = m_items[size_t(lastIndex)];
    if (firstIndex == lastIndex) {
        if (isRun(head))
            head->deleteMid(firstOffset, lastOffset);
        else
            m_items[size_t(firstIndex)] = newRunInParagraphStyle();
    } else {
        if (isRun(head))
            head->deleteRight(firstOffset - 1);
        else
            m_items[size_t(firstIndex)] = newRunInParagraphStyle();
        if (isRun(tail))
            tail->deleteLeft(lastOffset + 1);
        else
            m_items[size_t(lastIndex)] = newRunInParagraphStyle();
        m_items.erase(m_items.begin() + firstIndex + 1, m_items.begin() + lastIndex);
    }
    // The runs put in place of tabs or objects have not been given their paragraph yet.
    for (const auto& item : m_items)
        item->setParagraph(refTo(this));
    m_positionsChanged = true;
    reset();
}

qint64 RichParagraph::findAndSplitSegment(qint64 position)
{
    qint64 index, offset;
    // The item count as a result means that no item was found at the position.
    if (!findRunItem(std::max<qint64>(position, 1), index, offset))
        return getItemCount();
    // A tab or an object already begins at its own position; cutting it would copy it.
    if (!isRun(m_items[size_t(index)]))
        return index;
    // The result is the index of the item that now begins at the position: "hello" cut at 3
    // becomes "he" and "llo", and 1 is returned.
    splitItem(index, offset);
    return index + 1;
}

void RichParagraph::copyStyleAtOffset(qint64 offset, RichStyleRun& run) const
{
    qint64 index, itemOffset;
    // When the offset has no item, or the item is no run, the caller's run is left as it was.
    if (!findRunItem(offset, index, itemOffset) || index >= getItemCount())
        return;
    if (const auto source = m_items[size_t(index)].as<RichStyleRun>())
        source->copyStyleData(run);
}

void RichParagraph::removeMarkers()
{
    lowerComposeHint(-1);
    // Going backwards keeps the indices still to be visited valid after an erase.
    for (qint64 i = getItemCount() - 1; i >= 0; --i)
        if (m_items[size_t(i)].as<RichMarker>())
            m_items.erase(m_items.begin() + i);
    // Runs that a marker kept apart may now be neighbours.
    optimizeParagraph();
}
