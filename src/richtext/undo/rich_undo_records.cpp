/*
 * Undo records that replay an edit on the document in both directions. A record keeps clones of
 * positions together with XML, cloned objects or attribute values, and reaches the document
 * through document(). Positions are plain paragraph and offset pairs that are not adjusted to
 * later edits, so a record fits the document state its own step left, and steps must be undone and
 * redone in strict sequence. Some records read the document in their constructor or in finish() or
 * setNewContent(), so the moment of those calls matters. Restoring mostly means deleting a
 * stretch, placing the caret and inserting XML there, with selection and paragraph attributes set
 * afterwards.
 */
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/undo/rich_undo.h"

#include "platform/base/exception.h"

#include <algorithm>

namespace {

// Counts code points, not UTF-16 units: a letter followed by one emoji stored as a surrogate pair
// is 3 QChars but gives 2.
qint64 codePoints(const QString& text)
{
    return qint64(text.toStdU32String().size());
}

// A copy of a position, or nil for none.
Ref<RichInsertionOffset> copyOf(const RichInsertionOffset* position)
{
    return position ? position->clone() : nullptr;
}

// A position whose paragraph does not exist is passed over in silence, unlike in attributesAt(),
// which throws. Restoring may therefore name a paragraph that is not there, while recording may
// not.
void setAttributes(RichDocument& doc, const RichInsertionOffset& position, const RichUtilities::ParagraphAttributes& pa)
{
    if (const auto paragraph = doc.getParagraph(position.paragraph)) {
        paragraph->setParagraphAttributes(pa);
        paragraph->makeDirty();
    }
}

RichUtilities::ParagraphAttributes attributesAt(RichDocument& doc, const RichInsertionOffset& position)
{
    const auto paragraph = doc.getParagraph(position.paragraph);
    if (!paragraph)
        throwNilObject();
    return paragraph->getParagraphAttributes();
}

// The paragraphs from the one of `first` to the one of `last` make way for `paragraphs`, XML of whole paragraphs.
void replaceParagraphs(RichDocument& doc, const RichInsertionOffset& first, const RichInsertionOffset& last,
                       const QString& paragraphs)
{
    // Works on clones because the offsets are widened to whole paragraphs, while the caller's
    // positions belong to a record and are needed again. With first (2,4) and last (4,1), the
    // stretch becomes (2,0) up to the full length of paragraph 4.
    const auto from = first.clone();
    from->offset = 0;
    const auto to = last.clone();
    const auto end = doc.getParagraph(to->paragraph);
    to->offset = end ? end->getLength() : 0;
    // The two ends are equal when the stretch is one empty paragraph; there is nothing to delete
    // then, and the insertion fills that paragraph.
    if (from->compare(to.get()) < 0)
        doc.deleteSegment(*from, *to);
    doc.setInsertionPoint(from.get(), false);
    doc.insertXml(paragraphs, true, true);
}

bool samePlace(const RichInsertionOffset& a, const RichInsertionOffset& b)
{
    return a.paragraph == b.paragraph && a.offset == b.offset;
}

} // namespace

// --- The base

RichUndoBase::RichUndoBase(RichUndoManager& manager, const QString& name)
    : RichBase(manager.getControl()), parent(&manager), undoName(name)
{}

// Throws instead of returning nil, so the records can use the reference without a check of their
// own.
RichDocument& RichUndoBase::document() const
{
    const auto document = getDocument();
    if (!document)
        throwNilObject();
    return *document;
}

// --- Typing

RichUndoContentItem::RichUndoContentItem(const RichInsertionOffset& offset, bool isReturn)
    : startOffset(offset.clone()), isReturn(isReturn)
{}

// Used for the XML of a finished stretch, which is what redo() inserts again.
void RichUndoContentItem::setContent(const QString& text)
{
    content = text;
    hasTyping = true;
}

// Takes the place where the latest key went in and how long that key was, not the end itself. A
// later call overwrites both, so the stretch grows with the typing while startOffset stays.
void RichUndoContentItem::setEndPosition(const RichInsertionOffset& offset, qint64 length)
{
    endOffset = offset.clone();
    endLength = length;
    hasTyping = true;
}

// Nil as long as no key was recorded. With the last key at offset 7 and a length of 1, the end is
// offset 8.
Ref<RichInsertionOffset> RichUndoContentItem::end() const
{
    return endOffset ? *endOffset + endLength : nullptr;
}

RichUndoTyping::RichUndoTyping(RichUndoManager& manager, const RichInsertionOffset& offset)
    : RichUndoBase(manager, QStringLiteral("Typing"))
{
    // Typing starts with an open, still empty stretch. If the first key is a return,
    // completeLastItem() drops this item again.
    contents.emplace_back(offset, false);
}

// A return closes the stretch before it and becomes an item of its own; other text extends the
// open stretch or starts one behind a return. Typing "a", "b", return, "c" gives three items: the
// stretch "ab", the return, the stretch "c".
void RichUndoTyping::addKey(const RichInsertionOffset& offset, const QString& text)
{
    if (text == QStringLiteral("\r")) {
        // Has to come before the new item is appended, because it works on the last item in the
        // list.
        completeLastItem();
        contents.emplace_back(offset, true);
        contents.back().setEndPosition(offset, 1);
        return;
    }
    if (contents.empty() || contents.back().isReturn)
        contents.emplace_back(offset, false);
    // A text of several characters, from an input method or a paste as keys, is one key as long as it is.
    contents.back().setEndPosition(offset, codePoints(text));
}

// Tells whether a key at this position belongs to the same step. After a return in paragraph 3
// that is (4,0) and nothing else; in a stretch without a key it is the start; otherwise it is the
// place right behind the last key. A caret moved elsewhere thus fails the test.
bool RichUndoTyping::continuesAt(const RichInsertionOffset& offset) const
{
    if (contents.empty())
        return false;
    const auto& last = contents.back();
    if (last.isReturn)
        return offset.paragraph == last.startOffset->paragraph + 1 && offset.offset == 0;
    if (!last.hasEndPoint())
        return samePlace(offset, *last.startOffset);
    const auto end = last.end();
    return end && samePlace(offset, *end);
}

// Reads the XML of the open stretch from the document, so it must run while the typed text still
// stands there. Calling it again is harmless to the list: the content is read anew, and a return
// at the end needs no capture.
void RichUndoTyping::completeLastItem()
{
    if (contents.empty() || contents.back().isReturn)
        return;
    auto& last = contents.back();
    // A stretch that never got a key has no end to read up to and would only stand in the way of
    // undo(), so it is removed.
    if (!last.hasEndPoint()) {
        contents.pop_back();
        return;
    }
    // A deletion recorded after the stretch may have taken its end away for now; the capture before the undo of the
    // stretch, once that deletion is undone, is the one that counts.
    if (const auto end = last.end())
        last.setContent(document().getXML(*last.startOffset, *end));
}

void RichUndoTyping::finish()
{
    completeLastItem();
}

// More than one item means that something was typed or a return was made. A single item counts if
// it is a return or has content, which leaves out the empty stretch the constructor adds.
bool RichUndoTyping::isUndoable() const
{
    if (contents.empty())
        return false;
    if (contents.size() > 1)
        return true;
    return contents.front().isReturn || contents.front().hasContent();
}

// Removes everything from the first typed stretch to the end of the last in one deletion, which
// takes the returns between them along. Returns before the first and behind the last stretch lie
// outside that range and are undone by joining paragraphs.
void RichUndoTyping::undo()
{
    if (contents.empty())
        return;
    auto& doc = document();
    const size_t n = contents.size();
    // For return, "ab", return, both counts are 1 and the deletion covers item 1 alone; two joins
    // then follow. If there are only returns, leading reaches n and trailing stays 0, so that no
    // return is counted twice.
    size_t leading = 0, trailing = 0;
    while (leading < n && contents[leading].isReturn)
        ++leading;
    if (leading < n)
        while (trailing < n && contents[n - 1 - trailing].isReturn)
            ++trailing;
    doc.deselectAll();
    if (leading + trailing < n) {
        const auto& first = contents[leading];
        const auto& last = contents[n - 1 - trailing];
        const auto end = last.end();
        if (!end)
            throwNilObject();
        doc.deleteSegment(*first.startOffset, *end);
    }
    // The joins use the paragraph where the step began. Its index does not change while the
    // paragraphs behind it are drawn in one by one, so the same call can be repeated.
    const auto& start = *contents.front().startOffset;
    for (size_t i = 0; i < leading + trailing; ++i)
        doc.combineParagraphs(start.paragraph);
    if (doc.getParagraph(start.paragraph))
        doc.setInsertionPoint(start.paragraph, start.offset, false);
}

// Sets the caret once, at the first start. From there each insertion leaves the caret where the
// next item belongs, so the items have to be replayed in the order they were typed.
void RichUndoTyping::redo()
{
    if (contents.empty())
        return;
    auto& doc = document();
    doc.deselectAll();
    doc.setInsertionPoint(contents.front().startOffset.get(), false);
    for (const auto& item : contents) {
        if (item.isReturn)
            doc.insertString(QStringLiteral("\r"));
        else
            doc.insertXml(item.content, true, false);
    }
}

// --- Backspace and forward delete

RichUndoDeletion::RichUndoDeletion(RichUndoManager& manager, const RichInsertionOffset& offset, bool forward)
    : RichUndoBase(manager, forward ? QStringLiteral("Forward Delete") : QStringLiteral("Backspace")), forward(forward)
{
    paragraphPosition = offset.clone();
}

// Puts the objects back from left to right, starting at paragraphPosition, which therefore has to
// be the left end of the deleted stretch for backspace as well. Clones are inserted rather than
// the recorded objects, so the record stays intact for another undo after a redo.
void RichUndoDeletion::undo()
{
    auto& doc = document();
    doc.deselectAll();
    doc.setInsertionPoint(paragraphPosition.get(), false);
    const auto restore = [&](size_t index) {
        const Ref<RichBase>& item = obj[index];
        // A deleted paragraph end is recorded as a paragraph. It is tested first, because bringing
        // it back means splitting the caret's paragraph instead of inserting an object.
        if (const auto mark = item.as<RichParagraph>()) {
            const auto caret = doc.getInsertionOffset();
            const auto first = doc.getParagraph(caret->paragraph);
            const auto rest = doc.insertNewParagraph(first, caret->offset);
            rest->copyParagraphStyle(*mark, false);
            // If the split leaves nothing in front of the caret, the first half gets the recorded
            // items, which carry the style the empty paragraph had.
            if (mark->getItemCount() > 0 && first->getLength() == 0) {
                first->clearItems(-1);
                for (qint64 i = 0; i < mark->getItemCount(); ++i)
                    first->addObject(RichParagraph::cloneItem(mark->getItem(i)));
                first->makeDirty();
            }
            // The paragraph the join took whole gets its items back as they stood.
            if (const auto joined = item.as<RichParagraphMark>(); joined && !joined->joinedItems.empty()) {
                QString text;
                for (const auto& object : joined->joinedItems)
                    text += object->getText(true);
                // The items go back only if they spell exactly the text now behind the split. If
                // the joined items read "abc" but the second half reads "abcd", replacing them
                // would lose the "d", so the second half stays as the split made it.
                if (rest->getText(true) == text) {
                    rest->clearItems(-1);
                    for (const auto& object : joined->joinedItems)
                        rest->addObjectFast(RichParagraph::cloneItem(object));
                    rest->updatePositions(true);
                }
            }
            rest->makeDirty();
            // The caret moves to the start of the second half, so that the object restored next
            // lands behind the paragraph end.
            doc.setInsertionPoint(rest->getAbsoluteIndex(), 0, false);
        } else if (const auto object = item.as<RichObject>()) {
            const auto copy = RichParagraph::cloneItem(object);
            doc.insertObject(copy);
            // The entries of surroundings pair with those of obj by index, but the list may be
            // shorter; objects without an entry keep the neighbours the insertion gave them.
            if (index < surroundings.size())
                restoreSurroundings(doc, copy, surroundings[index]);
        }
    };
    // Forward delete records objects from left to right, backspace from right to left. Backspacing
    // over "abc" records c, b, a, so the list is read from its end to insert a, b, c. Only forward
    // delete needs the caret put back, as it stood in front of the text.
    if (forward) {
        for (size_t i = 0; i < obj.size(); ++i)
            restore(i);
        doc.setInsertionPoint(paragraphPosition.get(), false);
    } else {
        for (size_t i = obj.size(); i-- > 0;)
            restore(i);
    }
}

// The empty runs next to a restored tab or object become those that stood there before its deletion: the insertion
// gives it neighbours in the style of the text around, which need not be the style that was typed next to it.
void RichUndoDeletion::restoreSurroundings(RichDocument& doc, const Ref<RichObject>& restored,
                                           const std::pair<Ref<RichObject>, Ref<RichObject>>& around)
{
    // A nil side means that there is no run to restore there, and that side is left as it is.
    if (!around.first && !around.second)
        return;
    const auto caret = doc.getInsertionOffset();
    const auto paragraph = doc.getParagraph(caret->paragraph);
    if (!paragraph)
        return;
    std::vector<Ref<RichObject>> items;
    for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
        items.push_back(paragraph->getItem(i));
    // Looks for the very object that was inserted, not an equal one. If the paragraph does not
    // hold it as an item of its own, there are no neighbours to correct.
    const auto at = std::find(items.begin(), items.end(), restored);
    if (at == items.end())
        return;
    const auto isEmptyRun = [](const Ref<RichObject>& run) { return run.as<RichStyleRun>() && run->getLength() == 0; };
    // The index must keep pointing at the restored object. With the items "ab", tab and index 1, a
    // run put in front of the tab goes to 1 and moves the tab to 2; the increment follows it, so
    // that the right side is then looked up at 3.
    size_t index = size_t(at - items.begin());
    if (around.first) {
        if (index > 0 && isEmptyRun(items[index - 1]))
            items[index - 1] = RichParagraph::cloneItem(around.first);
        else
            items.insert(items.begin() + qint64(index++), RichParagraph::cloneItem(around.first));
    }
    if (around.second) {
        if (index + 1 < items.size() && isEmptyRun(items[index + 1]))
            items[index + 1] = RichParagraph::cloneItem(around.second);
        else
            items.insert(items.begin() + qint64(index + 1), RichParagraph::cloneItem(around.second));
    }
    // The paragraph is rebuilt from the corrected list, without passing through an append that
    // could drop the empty runs again.
    paragraph->clearItems(-1);
    for (const auto& item : items)
        paragraph->addObjectFast(item);
    paragraph->updatePositions(true);
    paragraph->makeDirty();
}

// Deletes forward whichever key was used at first, since paragraphPosition is the left end. One
// deletion is made for each recorded object, so obj must hold exactly one entry per deleted
// character or paragraph end.
void RichUndoDeletion::redo()
{
    auto& doc = document();
    doc.deselectAll();
    doc.setInsertionPoint(paragraphPosition.get(), false);
    for (size_t i = 0; i < obj.size(); ++i) {
        doc.deleteCharacter(true);
        doc.compose();
    }
}

// --- A deleted range

RichUndoDelete::RichUndoDelete(RichUndoManager& manager, const QString& name, const RichInsertionOffset& start,
                               const RichInsertionOffset& end, const QString& content)
    : RichUndoBase(manager, name)
{
    startPosition = start.clone();
    endPosition = end.clone();
    this->content = content;
    // Both ends and the paragraphs around them are read here, so the record must be made before
    // the range is deleted; later the last paragraph would already have been joined to the first.
    firstPa = attributesAt(document(), start);
    lastPa = attributesAt(document(), end);
    paragraphsBefore = manager.paragraphsXml(start, end);
}

void RichUndoDelete::undo()
{
    auto& doc = document();
    doc.deselectAll();
    // After the deletion, the range has shrunk into the paragraph of its start. For a range from
    // (2,4) to (5,1), that is paragraph 2, and it alone makes way for the recorded paragraphs 2 to
    // 5. Without such a record, the deleted content is inserted at the start instead.
    const auto joined = doc.getParagraph(startPosition->paragraph);
    if (paragraphsBefore.isEmpty() || !joined) {
        doc.setInsertionPoint(startPosition.get(), false);
        doc.insertXml(content, false, false);
    } else {
        replaceParagraphs(doc, *startPosition, *startPosition, paragraphsBefore);
    }
    doc.selectSegment(*startPosition, *endPosition);
    // Follows the insertion, because the last paragraph exists again only then and the insertion
    // may have set other attributes.
    setAttributes(doc, *startPosition, firstPa);
    setAttributes(doc, *endPosition, lastPa);
    doc.markAllParagraphsDirty();
}

void RichUndoDelete::redo()
{
    auto& doc = document();
    doc.deleteSegment(*startPosition, *endPosition);
}

// --- Character and paragraph formatting

RichUndoContent::RichUndoContent(RichUndoManager& manager, const QString& name) : RichUndoBase(manager, name) {}

RichUndoContent::RichUndoContent(RichUndoManager& manager, const QString& name, const RichInsertionOffset& start,
                                 const RichInsertionOffset& end, const QString& before, const QString& after)
    : RichUndoBase(manager, name), originalContent(before), newContent(after)
{
    startPosition = start.clone();
    endPosition = end.clone();
}

// Serves both directions with the same two positions, which works because formatting does not
// change the length of the text. The selection at the end shows the stretch that was changed.
void RichUndoContent::changeContent(const QString& text)
{
    // A step whose new content was never taken (its change did not complete) has nothing to put in place of the
    // stretch, which therefore stays.
    if (text.isEmpty())
        return;
    auto& doc = document();
    doc.deleteSegment(*startPosition, *endPosition);
    doc.insertXml(text, wholeParagraphs, false);
    doc.selectSegment(*startPosition, *endPosition);
}

// Must be made before the change. The range is widened to whole paragraphs, so that the XML
// carries their attributes: (1,3) to (2,2) becomes (1,0) to the end of paragraph 2.
RichUndoParagraph::RichUndoParagraph(RichUndoManager& manager, const QString& name, const RichInsertionOffset& start,
                                     const RichInsertionOffset& end)
    : RichUndoContent(manager, name)
{
    wholeParagraphs = true;
    auto& doc = document();
    startPosition = doc.clamped(start);
    startPosition->offset = 0;
    endPosition = doc.clamped(end);
    endPosition->offset = doc.getParagraph(endPosition->paragraph)->getLength();
    originalContent = doc.getXML(*startPosition, *endPosition);
    // Start and end coincide for a single empty paragraph, whose range holds no paragraphs as XML.
    // A clone of the paragraph keeps its state instead, and emptyBefore also marks the record as
    // being of this kind.
    if (startPosition->compare(endPosition.get()) == 0)
        emptyBefore = doc.getParagraph(startPosition->paragraph)->clone(false);
}

// To be called once the change is complete. It reads the same positions as the constructor, so the
// change must not have altered text or paragraph count.
void RichUndoParagraph::setNewContent()
{
    newContent = document().getXML(*startPosition, *endPosition);
    if (emptyBefore)
        emptyAfter = document().getParagraph(startPosition->paragraph)->clone(false);
}

// A nil state, as emptyAfter is until setNewContent() ran, leaves the paragraph untouched. The
// items are cloned so that the state can be applied any number of times.
void RichUndoParagraph::restoreEmpty(const Ref<RichParagraph>& state)
{
    const auto paragraph = document().getParagraph(startPosition->paragraph);
    if (!state || !paragraph)
        return;
    paragraph->copyParagraphStyle(*state, false);
    // The style of its empty run too, which a change of paragraph style sets.
    paragraph->clearItems(-1);
    for (qint64 i = 0; i < state->getItemCount(); ++i)
        paragraph->addObjectFast(RichParagraph::cloneItem(state->getItem(i)));
    paragraph->updatePositions(true);
    paragraph->makeDirty();
}

void RichUndoParagraph::redo()
{
    // The test is on emptyBefore here too, since it tells the kind of record; a missing emptyAfter
    // is dealt with in restoreEmpty().
    if (emptyBefore)
        restoreEmpty(emptyAfter);
    else
        RichUndoContent::redo();
}

void RichUndoParagraph::undo()
{
    if (emptyBefore)
        restoreEmpty(emptyBefore);
    else
        RichUndoContent::undo();
}

// --- Paste, drop and move

RichUndoPaste::RichUndoPaste(RichUndoManager& manager, const RichInsertionOffset* start, const RichInsertionOffset* end,
                             const RichInsertionOffset& newOffset, const QString& selectedContent,
                             const QString& newContent, const RichUtilities::ParagraphAttributes& firstPa)
    : RichUndoBase(manager, QStringLiteral("Paste")), newOffset(newOffset.clone()), selectedContent(selectedContent),
      newContent(newContent), firstPa(firstPa)
{
    // Either position may be nil. newOffset is the place where the pasted content ends, so start
    // to newOffset is what undo() takes away.
    startPosition = copyOf(start);
    endPosition = copyOf(end);
}

void RichUndoPaste::undo()
{
    auto& doc = document();
    // With the old paragraphs on record, the pasted ones are replaced as a whole. If (3,2) to
    // (3,6) was selected and the paste ended at (4,5), paragraphs 3 and 4 go, the old paragraph 3
    // returns, and offsets 2 to 6 are selected again.
    if (startPosition && endPosition && !paragraphsBefore.isEmpty()) {
        doc.deselectAll();
        replaceParagraphs(doc, *startPosition, *newOffset, paragraphsBefore);
        doc.setInsertionPoint(startPosition.get(), false);
        if (!selectedContent.isEmpty())
            doc.selectSegment(*startPosition, *endPosition);
        doc.markAllParagraphsDirty();
        return;
    }
    if (startPosition && endPosition) {
        doc.deleteSegment(*startPosition, *newOffset);
        if (const auto paragraph = doc.getInsertionPoint()->getCurrentParagraph()) {
            // The pasted content may have given this paragraph its own attributes, which deleting
            // the text does not take back.
            paragraph->setParagraphAttributes(firstPa);
            // The empty runs the cut leaves go; one the paragraph held before the paste (in front of a leading tab)
            // stays.
            paragraph->optimizeParagraph();
            paragraph->makeDirty();
        }
    }
    doc.deselectAll();
    if (!selectedContent.isEmpty() && startPosition && endPosition) {
        doc.insertXml(selectedContent, true, true);
        doc.selectSegment(*startPosition, *endPosition);
    }
}

void RichUndoPaste::redo()
{
    auto& doc = document();
    doc.deselectAll();
    if (!startPosition)
        throwNilObject();
    // Repeats the paste as it happened: the selected text goes first, and only then is
    // startPosition the right place for the new content. newOffset still holds, as the same
    // content goes in at the same place.
    if (!selectedContent.isEmpty() && endPosition)
        doc.deleteSegment(*startPosition, *endPosition);
    doc.setInsertionPoint(startPosition.get(), false);
    doc.insertXml(newContent, true, false);
    doc.selectSegment(*startPosition, *newOffset);
}

RichUndoDrop::RichUndoDrop(RichUndoManager& manager, const RichInsertionOffset& start, const RichInsertionOffset& end,
                           const QString& content)
    : RichUndoBase(manager, QStringLiteral("Drop"))
{
    startPosition = start.clone();
    endPosition = end.clone();
    this->content = content;
}

void RichUndoDrop::undo()
{
    auto& doc = document();
    // Without recorded paragraphs, it is enough to cut the dropped stretch out again.
    if (paragraphsBefore.isEmpty()) {
        doc.deleteSegment(*startPosition, *endPosition);
        return;
    }
    doc.deselectAll();
    replaceParagraphs(doc, *startPosition, *endPosition, paragraphsBefore);
    doc.setInsertionPoint(startPosition.get(), false);
    doc.markAllParagraphsDirty();
}

void RichUndoDrop::redo()
{
    auto& doc = document();
    doc.deselectAll();
    doc.setInsertionPoint(startPosition.get(), false);
    doc.insertXml(content, false, false);
}

RichUndoMove::RichUndoMove(RichUndoManager& manager, const RichInsertionOffset& start,
                           const RichInsertionOffset& selectStart, const RichInsertionOffset& selectEnd,
                           const QString& content, const RichUtilities::ParagraphAttributes& firstPa,
                           const RichUtilities::ParagraphAttributes& lastPa)
    : RichUndoBase(manager, QStringLiteral("Move")), selectStart(selectStart.clone()), selectEnd(selectEnd.clone()),
      firstPa(firstPa), lastPa(lastPa)
{
    startPosition = start.clone();
    this->content = content;
    // Reads the attributes at the target, so the moved text must already stand between selectStart
    // and selectEnd when the record is made.
    selectStartPa = attributesAt(document(), selectStart);
    selectEndPa = attributesAt(document(), selectEnd);
}

// The moved text leaves the target before it returns to its source, because startPosition counts
// without the copy at the target. Moving "ab" in "abcdef" behind "d" gives "cdabef" with the
// target at 2 to 4; deleting that leaves "cdef", and inserting at 0 gives "abcdef".
void RichUndoMove::undo()
{
    auto& doc = document();
    doc.deselectAll();
    setAttributes(doc, *selectStart, selectStartPa);
    setAttributes(doc, *selectEnd, selectEndPa);
    doc.deleteSegment(*selectStart, *selectEnd);
    doc.compose();
    doc.setInsertionPoint(startPosition.get(), false);
    doc.insertXml(content, true, false);
    // The end of the source is known only now, from the caret behind the inserted text. redo()
    // depends on it and throws if no undo came before.
    endPosition = doc.getInsertionOffset();
    doc.selectSegment(*startPosition, *endPosition);
    setAttributes(doc, *startPosition, firstPa);
    setAttributes(doc, *endPosition, lastPa);
}

void RichUndoMove::redo()
{
    auto& doc = document();
    doc.deselectAll();
    if (!endPosition)
        throwNilObject();
    // The mirror image of undo(): the source goes first, as selectStart counts without it. In
    // "abcdef", deleting 0 to 2 leaves "cdef", and inserting at 2 gives "cdabef".
    doc.deleteSegment(*startPosition, *endPosition);
    doc.compose();
    doc.setInsertionPoint(selectStart.get(), false);
    doc.insertXml(content, false, false);
    doc.selectSegment(*selectStart, *doc.getInsertionOffset());
    setAttributes(doc, *selectStart, selectStartPa);
    setAttributes(doc, *selectEnd, selectEndPa);
}

// --- Margins, page size and page breaks

RichUndoMargins::RichUndoMargins(RichUndoManager& manager, const QString& name,
                                 const RichUtilities::DisplayMargins& margins)
    : RichUndoBase(manager, name), oldMargins(margins)
{}

// Until this is called, a redo does nothing.
void RichUndoMargins::setNewContent(const RichUtilities::DisplayMargins& margins)
{
    newMargins = margins;
    complete = true;
}

void RichUndoMargins::apply(const RichUtilities::DisplayMargins& margins)
{
    // Margins of 0 on every side that no change ever set are no margins to go back to.
    if (&margins == &newMargins && !complete)
        return;
    document().setDisplayMargins(margins);
}

RichUndoPage::RichUndoPage(RichUndoManager& manager, const QString& name, const RichUtilities::DocumentMargins& size)
    : RichUndoBase(manager, name), oldDocMargins(size)
{}

void RichUndoPage::setNewContent(const RichUtilities::DocumentMargins& size)
{
    newDocMargins = size;
    complete = true;
}

void RichUndoPage::apply(const RichUtilities::DocumentMargins& size)
{
    // A page of no size, from a change that was never completed, is not applied.
    if (&size == &newDocMargins && !complete)
        return;
    document().setDocumentMargins(size);
    // A document may be without a control, in which case there is no background to redraw.
    if (const auto control = getParentControl())
        control->invalidateBackground();
}

RichUndoPageBreak::RichUndoPageBreak(RichUndoManager& manager, const RichInsertionOffset& start,
                                     const RichInsertionOffset* end, const QString& content)
    : RichUndoBase(manager, QStringLiteral("Page Break"))
{
    startPosition = start.clone();
    endPosition = copyOf(end);
    this->content = content;
}

// The break replaces the selection, so recorded content is deleted before the break goes in.
void RichUndoPageBreak::redo()
{
    if (!startPosition->isSet())
        return;
    auto& doc = document();
    doc.deselectAll();
    if (!content.isEmpty() && endPosition)
        doc.deleteSegment(*startPosition, *endPosition);
    doc.setInsertionPoint(startPosition.get(), false);
    doc.insertPageBreak();
    doc.markAllPagesDirty();
}

void RichUndoPageBreak::undo()
{
    if (!startPosition->isSet())
        return;
    auto& doc = document();
    doc.deselectAll();
    // Inserting the break split the paragraph, so the halves are joined first. Only then does
    // startPosition lie in one whole paragraph again, where the replaced content can go back.
    doc.combineParagraphs(startPosition->paragraph);
    doc.setInsertionPoint(startPosition.get(), false);
    if (!content.isEmpty() && endPosition) {
        doc.insertXml(content, true, false);
        doc.selectSegment(*startPosition, *endPosition);
    }
    doc.markAllPagesDirty();
}
