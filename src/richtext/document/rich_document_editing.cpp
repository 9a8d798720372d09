// Editing at the caret and over ranges: what the undo records need to take an edit back and make it again.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"

#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/xml/rich_xml.h"

#include "platform/base/exception.h"

Ref<RichInsertionOffset> RichDocument::getInsertionOffset() const
{
    return insertionPoint->getOffset();
}

// Brings a position inside the document: first the paragraph, then the offset against that
// paragraph's length. In a document of three paragraphs whose last has 20 characters, paragraph 9
// offset 50 becomes paragraph 2 offset 20. The bias is kept. An empty document has no valid
// position and throws.
Ref<RichInsertionOffset> RichDocument::clamped(const RichInsertionOffset& position) const
{
    if (paragraphs.empty())
        throwNilObject();
    const qint64 paragraph = std::clamp<qint64>(position.paragraph, 0, getParagraphCount() - 1);
    const qint64 offset = std::clamp<qint64>(position.offset, 0, getParagraph(paragraph)->getLength());
    return RichInsertionOffset::make(refTo(const_cast<RichDocument*>(this)), paragraph, offset, position.bias);
}

// Accepts the ends in either order. Nothing happens while selections are inhibited, when an end is
// unset or when the document is empty.
void RichDocument::selectSegment(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    const auto control = getParentControl();
    if ((control && control->InhibitSelections) || !start.isSet() || !end.isSet() || paragraphs.empty())
        return;
    auto from = clamped(start), to = clamped(end);
    if (from->compare(to.get()) > 0)
        std::swap(from, to);
    if (isSelected())
        deselectAll();
    setSelectionRange(*from, *to);
    insertionPoint->setCaretState(false);
}

// Deletes by selecting the range and deleting the selection. An empty range deletes nothing, but
// still drops the selection and moves the caret there.
void RichDocument::deleteSegment(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    auto from = clamped(start), to = clamped(end);
    if (from->compare(to.get()) > 0)
        std::swap(from, to);
    if (from->compare(to.get()) == 0) {
        clearSelection();
        setInsertionPoint(from->paragraph, from->offset, false);
        return;
    }
    setSelectionRange(*from, *to);
    deleteSelected();
}

// Appends the paragraph after `index` to the one at `index` and removes it. The caret ends where
// the two texts meet. Without a following paragraph nothing changes.
void RichDocument::combineParagraphs(qint64 index)
{
    const auto first = getParagraph(index);
    const auto second = getParagraph(index + 1);
    if (!first || !second)
        return;
    // Read before the text is appended, as the length then no longer tells where the join was.
    const qint64 join = first->getLength();
    // An empty paragraph holds one empty run, which would stand between the two texts.
    if (join == 0)
        first->clearItems(-1);
    // An empty second paragraph adds nothing to existing text. If the first was empty its items
    // are gone by now, so it takes the second's even when they hold only an empty run.
    if (second->getLength() > 0 || join == 0)
        first->addParagraph(*second);
    first->makeDirty();
    removeParagraph(index + 1);
    setInsertionPoint(index, join, false);
}

// Inserts text at the caret, with each carriage return starting a new paragraph, and returns how
// far the text reaches in caret positions. "ab", a return and "c" give 2 + 1 + 1 = 4.
qint64 RichDocument::insertString(const QString& text)
{
    qint64 inserted = 0;
    const QStringList pieces = text.split(QChar('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Read anew for each piece, because the previous round moved the caret.
        auto caret = getInsertionOffset();
        auto paragraph = getParagraph(caret->paragraph);
        if (!paragraph)
            throwNilObject();
        qint64 offset = std::clamp<qint64>(caret->offset, 0, paragraph->getLength());
        if (i > 0) {
            paragraph = insertNewParagraph(paragraph, offset);
            offset = 0;
            ++inserted;
        }
        const QString& piece = pieces[i];
        if (!piece.isEmpty()) {
            paragraph->setComposeLinesHint(offset);
            paragraph->insertString(offset, piece);
            paragraph->makeDirty();
            // Offsets count code points, not UTF-16 units: a character stored as a surrogate pair
            // has size 2 in the QString but moves the caret by 1.
            const qint64 length = qint64(piece.toStdU32String().size());
            offset += length;
            inserted += length;
        }
        setInsertionPoint(paragraph->getAbsoluteIndex(), offset, false);
    }
    return inserted;
}

void RichDocument::insertObject(const Ref<RichObject>& item)
{
    if (!item || !insertionPoint->getCurrentParagraph())
        return;
    if (isSelected())
        deleteSelected();
    // Read after the selection is deleted, since that deletion can move the caret.
    const auto caret = getInsertionOffset();
    const auto paragraph = getParagraph(caret->paragraph);
    if (!paragraph)
        return;
    const qint64 offset = std::clamp<qint64>(caret->offset, 0, paragraph->getLength());
    paragraph->insertObjects(offset, {item});
    paragraph->setComposeLinesHint(offset);
    paragraph->makeDirty();
    setInsertionPoint(paragraph->getAbsoluteIndex(), offset + item->getLength(), false);
}

// Deletes the character after the caret (`forward`) or before it and returns what went, for undo:
// a paragraph mark for a break, a copy of the item otherwise, or null at the document's outer
// ends.
Ref<RichBase> RichDocument::deleteCharacter(bool forward)
{
    const auto caret = clamped(*getInsertionOffset());
    const auto paragraph = getParagraph(caret->paragraph);
    const qint64 length = paragraph->getLength();
    const qint64 index = caret->paragraph;
    // The break between this paragraph and the next (forward at the end) or the one before (back at the start).
    const bool atBreak = forward ? caret->offset >= length : caret->offset == 0;
    deletedSurroundings = {};
    if (atBreak) {
        // The paragraph that disappears into the one before it. At the end of paragraph 2,
        // deleting forward joins 3 into 2; at the start of paragraph 2, deleting back joins 2 into
        // 1.
        const qint64 joined = forward ? index + 1 : index;
        const auto gone = getParagraph(joined);
        if (joined == 0 || !gone)
            return nullptr;
        // The mark must be filled before combineParagraphs runs, which removes this paragraph and
        // may clear the items of the one it joins.
        auto mark = makeRef<RichParagraphMark>(getParentControl(), -1, *gone);
        for (qint64 i = 0; i < gone->getItemCount(); ++i)
            mark->joinedItems.push_back(RichParagraph::cloneItem(gone->getItem(i)));
        mark->copyParagraphStyle(*gone, true);
        // An empty paragraph that the text joins keeps only the style of its empty run, which the mark carries so
        // that splitting them again gives it back.
        mark->clearItems(-1);
        const auto into = getParagraph(joined - 1);
        if (into->getLength() == 0)
            for (qint64 i = 0; i < into->getItemCount(); ++i)
                mark->addObjectFast(RichParagraph::cloneItem(into->getItem(i)));
        combineParagraphs(joined - 1);
        return mark;
    }
    // Characters are numbered from 1 here. With the caret at offset 3, deleting forward takes
    // character 4 and deleting back takes character 3.
    const qint64 position = forward ? caret->offset + 1 : caret->offset;
    const auto copy = paragraph->clone(position, position);
    Ref<RichObject> item;
    // The copy can hold empty runs as well; the first item with a length is the deleted one.
    for (qint64 i = 0; i < copy->getItemCount() && !item; ++i)
        if (copy->getItem(i)->getLength() > 0)
            item = copy->getItem(i);
    deletedSurroundings = {item, nullptr, nullptr};
    // For an item that is not text, the empty runs directly beside it are copied too, before the
    // deletion can affect them.
    if (item && !item.as<RichStyleRun>()) {
        // The item that goes is the one the paragraph finds at the position.
        paragraph->updatePositions(false);
        const qint64 i = paragraph->findItem(position, false);
        const auto emptyRun = [&](qint64 j) -> Ref<RichObject> {
            const auto run = j >= 0 && j < paragraph->getItemCount() ? paragraph->getItem(j) : nullptr;
            return run && run.as<RichStyleRun>() && run->getLength() == 0 ? RichParagraph::cloneItem(run) : nullptr;
        };
        if (i < paragraph->getItemCount() && !paragraph->getItem(i).as<RichStyleRun>()) {
            deletedSurroundings.before = emptyRun(i - 1);
            deletedSurroundings.after = emptyRun(i + 1);
        }
    }
    paragraph->deleteCharacter(position);
    paragraph->makeDirty();
    // Deleting forward leaves the caret in place; deleting back moves it one to the left.
    setInsertionPoint(index, forward ? caret->offset : caret->offset - 1, false);
    return item;
}

// Splits the paragraph at the caret and gives the break to the second half, so the text after the
// caret opens a new page. At the start of a paragraph an empty one stays behind on the old page.
void RichDocument::insertPageBreak()
{
    const auto caret = clamped(*getInsertionOffset());
    const auto paragraph = getParagraph(caret->paragraph);
    const auto rest = insertNewParagraph(paragraph, caret->offset);
    rest->setPageBreak(true);
    rest->makeDirty();
    markAllPagesDirty();
    setInsertionPoint(rest->getAbsoluteIndex(), 0, false);
}

// Both ends are brought inside the document first, so offsets past a paragraph's end are accepted.
QString RichDocument::getXML(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    return RichXml::getXML(*this, *clamped(start), *clamped(end));
}

void RichDocument::insertXml(const QString& xml, bool singleParagraphAttributes, bool forceParagraphAttributes)
{
    RichXml::insertXml(*this, xml, singleParagraphAttributes, forceParagraphAttributes);
}
