// The caret and the selection as the editor's commands and keys set them, and the selection extended by characters
// and by lines from the end at which the caret stands.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"

Ref<RichInsertionOffset> RichDocument::newInsertionOffset(qint64 paragraph, qint64 offset) const
{
    // The position takes a reference to a document that is not const, so the const is cast away
    // here. Its bias starts as false.
    return RichInsertionOffset::make(refTo(const_cast<RichDocument*>(this)), paragraph, offset, false);
}

Ref<RichInsertionOffset> RichDocument::newInsertionOffset(const RichInsertionOffset& position) const
{
    return newInsertionOffset(position.paragraph, position.offset);
}

void RichDocument::setInsertionPoint(const Ref<RichParagraph>& paragraph, qint64 offset, bool recalculate)
{
    if (paragraph)
        insertionPoint->setInsertionPoint(paragraph, offset, recalculate, false);
}

// An empty document has no paragraph for the caret to stand in, so there the caret stays as
// reset() leaves it.
void RichDocument::resetInsertionCaret()
{
    insertionPoint->reset();
    if (!paragraphs.empty())
        insertionPoint->setInsertionPoint(qint64(0), qint64(0), true, true);
}

// Stores the ends as given, without putting them in order or moving the caret. The biases are
// worked out from both ends and so come after both are set; the event comes last, so that a
// listener reads the finished range.
void RichDocument::setSelectionRange(qint64 startParagraph, qint64 startOffset, qint64 endParagraph, qint64 endOffset)
{
    selectStart->set(startParagraph, startOffset);
    selectEnd->set(endParagraph, endOffset);
    RichInsertionOffset::setRelativeEndBias(*selectStart, *selectEnd);
    if (const auto control = getParentControl())
        control->callSelectionChangedEvent();
}

qint64 RichDocument::getSelectionLength() const
{
    if (!isSelected())
        return 0;
    Ref<RichInsertionOffset> start, end;
    getSelectionRange(start, end);
    qint64 length = *end - *start;
    // An end in an empty paragraph with its bias false adds one, so that a selected empty
    // paragraph has a length: a difference of 0 gives 1. addToSelection compares its count with
    // this length to tell when the selection is used up.
    const auto last = getParagraph(end->paragraph);
    if (last && last->getLength() == 0 && !end->bias)
        ++length;
    return length;
}

// Both ends count as selected: for a range from offset 2 to 5 of one paragraph, 2 and 5 give true,
// 1 and 6 false.
bool RichDocument::isPositionSelected(const RichInsertionOffset& position) const
{
    return isSelected() && position.compare(selectStart.get()) >= 0 && position.compare(selectEnd.get()) <= 0;
}

void RichDocument::selectAll()
{
    const auto control = getParentControl();
    if ((control && control->InhibitSelections) || paragraphs.empty())
        return;
    // The return above for a document without paragraphs keeps this index at 0 or more, so there
    // is a last paragraph to ask for its length.
    const qint64 last = getParagraphCount() - 1;
    setSelectionRange(0, 0, last, getParagraph(last)->getLength());
    insertionPoint->setCaretState(false);
}

void RichDocument::selectSegment(qint64 startParagraph, qint64 startOffset, qint64 endParagraph, qint64 endOffset)
{
    selectSegment(*newInsertionOffset(startParagraph, startOffset), *newInsertionOffset(endParagraph, endOffset));
}

void RichDocument::reselect()
{
    if (!isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    getSelectionRange(start, end);
    selectSegment(*start, *end);
}

void RichDocument::getSelectedParagraphIndexes(qint64& first, qint64& last) const
{
    if (isSelected()) {
        first = selectStart->paragraph;
        last = selectEnd->paragraph;
    } else {
        // Without a selection both indexes name the caret's paragraph, and a negative one becomes
        // 0. An empty document can therefore give 0 as well, so a caller must check the index
        // against the paragraph count.
        first = last = std::max<qint64>(getInsertionOffset()->paragraph, 0);
    }
}

std::vector<Ref<RichParagraph>> RichDocument::getSelectedParagraphs() const
{
    qint64 first = 0, last = 0;
    getSelectedParagraphIndexes(first, last);
    std::vector<Ref<RichParagraph>> selected;
    // Limits both indexes to the paragraphs there are. In an empty document the loop would run
    // from 0 to -1, so the list comes back empty.
    for (qint64 i = std::max<qint64>(first, 0); i <= std::min(last, getParagraphCount() - 1); ++i)
        selected.push_back(paragraphs[size_t(i)]);
    return selected;
}

// The anchor names the end at which the caret stands and which moves, not the end that stays. A
// caret at or before the start gives Left; any other place, even one inside the selection, gives
// Right.
void RichDocument::setAnchor()
{
    if (!isSelected()) {
        anchor = AnchorTag::None;
        return;
    }
    anchor = getInsertionOffset()->compare(selectStart.get()) <= 0 ? AnchorTag::Left : AnchorTag::Right;
}

// The caller sets the anchor first when a selection is to remain, because it decides which end
// gets the caret. The caret is placed without recalculating, which is left to the caller.
void RichDocument::updateSelectionAndAnchor(bool selected, const RichInsertionOffset& start,
                                            const RichInsertionOffset& end)
{
    deselectAll();
    if (!selected) {
        anchor = AnchorTag::None;
        return;
    }
    auto from = start.clone(), to = end.clone();
    selectSegment(*from, *to);
    // The ends may arrive in either order. They are sorted before the caret is placed, so that
    // Right means the later end and Left the earlier one.
    if (from->compare(to.get()) > 0)
        std::swap(from, to);
    setInsertionPoint(anchor == AnchorTag::Right ? to.get() : from.get(), false);
}

namespace {

using AnchorTag = RichDocument::AnchorTag;
using Offset = Ref<RichInsertionOffset>;

bool isEmptyParagraphStart(const RichDocument& doc, const RichInsertionOffset& position)
{
    const auto paragraph = doc.getParagraph(position.paragraph);
    return position.offset == 0 && paragraph && paragraph->getLength() == 0;
}

// False for a missing paragraph as well as for an empty one, so a negated test covers both.
bool nonEmpty(const RichDocument& doc, const RichInsertionOffset& position)
{
    const auto paragraph = doc.getParagraph(position.paragraph);
    return paragraph && paragraph->getLength() > 0;
}

// The steps of addToSelection, one for each end the caret may stand at; each says whether a selection remains.

bool extendFromCaret(RichDocument& doc, qint64 count, qint64 length, Offset& start, Offset& end)
{
    const auto caret = doc.getInsertionOffset();
    // A selection that has a length but no anchor has no end to move: the range is kept as it is.
    if (length != 0)
        return true;
    if (count < 0) {
        if (caret->isBeginning())
            return false;
        start = *caret + count;
        end = caret->clone();
        // Going back out of an empty paragraph leaves that paragraph unselected. With the caret in
        // empty paragraph 3 and 5 characters in paragraph 2, the end becomes offset 5 of paragraph
        // 2.
        if (isEmptyParagraphStart(doc, *end)) {
            end->paragraph = std::max<qint64>(end->paragraph - 1, 0);
            end->offset = doc.getParagraph(end->paragraph)->getLength();
            end->bias = false;
        }
        doc.anchor = AnchorTag::Left;
        doc.setInsertionPoint(start.get(), true);
    } else {
        if (caret->isEnd())
            return false;
        start = caret->clone();
        end = *caret + count;
        // Going forward from an empty paragraph selects the paragraph itself first. For a count of
        // 1 both ends keep the same paragraph and offset and differ only in their bias.
        if (isEmptyParagraphStart(doc, *start)) {
            start->bias = true;
            if (count == 1)
                end = RichInsertionOffset::make(refTo(&doc), start->paragraph, 0, false);
        }
        doc.anchor = AnchorTag::Right;
        doc.setInsertionPoint(end.get(), true);
    }
    return true;
}

bool extendAtStart(RichDocument& doc, qint64 count, qint64 length, Offset& start, Offset& end)
{
    if (count >= 0) {
        // The count uses up the whole selection: the caret goes to the far end and nothing stays
        // selected. An end in an empty paragraph goes one position further, so that the caret
        // leaves that paragraph.
        if (length > 0 && count == length) {
            doc.anchor = AnchorTag::None;
            if (!nonEmpty(doc, *end))
                end = *end + 1;
            doc.setInsertionPoint(end.get(), true);
            return false;
        }
        const auto target = *start + count;
        if (target->compare(end.get()) <= 0) {
            start = target;
        } else {
            // The moving start has passed the end, so the ends change roles. With 4 to 6 selected
            // and a count of 3, the target is 7: the selection becomes 6 to 7 and the caret now
            // stands at its right.
            start = end;
            end = target;
            doc.anchor = AnchorTag::Right;
        }
    } else {
        start = *start + count;
        // A start at the end of a paragraph with text would take in none of its characters, so it
        // goes back one more: in a paragraph of 5 characters, from offset 5 to 4.
        if (start->isEndOfParagraph() && nonEmpty(doc, *start))
            start = *start - 1;
        if (start->isBetweenLines())
            start->bias = true;
    }
    return true;
}

bool extendAtEnd(RichDocument& doc, qint64 count, qint64 length, Offset& start, Offset& end)
{
    if (count <= 0) {
        if (length >= 1 && -count == length) {
            doc.anchor = AnchorTag::None;
            doc.setInsertionPoint(start.get(), true);
            return false;
        }
        const auto target = *end + count;
        if (target->compare(start.get()) < 0) {
            // The mirror case of extendAtStart: with 4 to 6 selected and a count of -3, the target
            // is 3 and the selection becomes 3 to 4, with the caret at its left.
            end = start;
            start = target;
            doc.anchor = AnchorTag::Left;
        } else {
            end = target;
            // An end drawn back to the beginning of a later paragraph covers none of its text, so
            // it steps back once more. Within the start's own paragraph it stays, or it could fall
            // before the start.
            if (end->isBeginningOfParagraph() && nonEmpty(doc, *end) && end->paragraph > start->paragraph)
                end = *end - 1;
        }
    } else {
        end = *end + count;
        // Growing onto the beginning of a paragraph with text takes in its first character too, so
        // that the step shows there.
        if (end->isBeginningOfParagraph() && nonEmpty(doc, *end))
            end = *end + 1;
        else
            end->bias = false;
    }
    return true;
}

} // namespace

// A positive count moves the caret's end towards the end of the document, a negative one towards
// its beginning. The steps work on the two handles and set the anchor, which
// updateSelectionAndAnchor then reads.
void RichDocument::addToSelection(qint64 count)
{
    if (count == 0)
        return;
    Offset start, end;
    qint64 length = 0;
    if (isSelected()) {
        getSelectionRange(start, end);
        length = getSelectionLength();
    } else {
        start = getInsertionOffset();
        end = start->clone();
    }
    bool selected = false;
    switch (anchor) {
    case AnchorTag::None: selected = extendFromCaret(*this, count, length, start, end); break;
    case AnchorTag::Left: selected = extendAtStart(*this, count, length, start, end); break;
    case AnchorTag::Right: selected = extendAtEnd(*this, count, length, start, end); break;
    }
    updateSelectionAndAnchor(selected, *start, *end);
    // The caret was placed without recalculating, so its horizontal offset is renewed here;
    // addToSelectionByLine starts from that offset.
    insertionPoint->calculateCaretOffset();
}

namespace {

// The position `count` composed lines from `from`, nearest to `x`: past the first line of the document its start,
// past the last its end. At most one paragraph is crossed, as the caret's moves by line do.
Ref<RichInsertionOffset> lineTarget(const RichDocument& doc, const RichInsertionOffset& from, qint64 count, qint64 x,
                                    double scale)
{
    const auto paragraph = doc.getParagraph(from.paragraph);
    if (!paragraph || paragraph->getLineCount() == 0)
        return from.clone();
    qint64 lineOffset = 0;
    const qint64 target = paragraph->getInsertionLine(from.offset, from.bias, lineOffset) + count;
    Ref<RichParagraph> onto = paragraph;
    qint64 line = target;
    if (target < 0) {
        onto = doc.getPreviousParagraph(from.paragraph);
        if (!onto)
            return doc.newInsertionOffset(0, 0);
        line = onto->getLineCount() - 1;
    } else if (target >= paragraph->getLineCount()) {
        onto = doc.getNextParagraph(from.paragraph);
        if (!onto) {
            const auto last = doc.getParagraph(doc.getParagraphCount() - 1);
            return RichInsertionOffset::make(from.getDocument(), last->getAbsoluteIndex(), last->getLength(), false);
        }
        line = 0;
    }
    // The line's end is the default and stays for a line no wider than x. Only a wider line is
    // searched for the offset nearest to x.
    qint64 offset = onto->getLineLength(0, line);
    if (const auto composed = onto->getLine(line); composed && composed->getWidth(scale) > double(x))
        offset = doc.findLineOffset(*onto, x, line, scale);
    offset = std::clamp<qint64>(offset, 0, onto->getLength());
    // An x of 0 is the left edge, so the bias ties the position to the start of this line and not
    // to the end of the line above, which can have the same offset.
    return RichInsertionOffset::make(from.getDocument(), onto->getAbsoluteIndex(), offset, x == 0);
}

} // namespace

void RichDocument::addToSelectionByLine(qint64 count)
{
    if (count == 0)
        return;
    const auto control = getParentControl();
    const double scale = control ? control->getDisplayScale() : 1.0;
    // The caret is placed below without recalculating its horizontal offset, so that a move
    // through a short line need not lose the column for the next one.
    const qint64 x = qint64(insertionPoint->getCaretOffset(false));
    Ref<RichInsertionOffset> fixed, moving;
    if (isSelected()) {
        Ref<RichInsertionOffset> start, end;
        getSelectionRange(start, end);
        if (anchor == AnchorTag::Left) {
            moving = start;
            fixed = end;
        } else if (anchor == AnchorTag::Right) {
            moving = end;
            fixed = start;
        } else {
            // A selection without an anchor does not tell which end moves, so it is dropped and
            // the call ends without a move by line.
            updateSelectionAndAnchor(false, *start, *end);
            return;
        }
    } else {
        fixed = getInsertionOffset();
        moving = fixed->clone();
    }
    const auto reached = lineTarget(*this, *moving, count, x, scale);
    const int side = reached->compare(fixed.get());
    // The moving end has met the fixed one, so nothing remains selected and only the caret is set.
    // Its bias follows the same rule as in lineTarget.
    if (side == 0) {
        deselectAll();
        setInsertionPoint(reached->paragraph, reached->offset, false);
        insertionPoint->setBias(x == 0);
        anchor = AnchorTag::None;
        return;
    }
    // The moving end may pass the fixed one, and then stands on its other side: the anchor follows it.
    anchor = side < 0 ? AnchorTag::Left : AnchorTag::Right;
    if (side < 0)
        updateSelectionAndAnchor(true, *reached, *fixed);
    else
        updateSelectionAndAnchor(true, *fixed, *reached);
}
