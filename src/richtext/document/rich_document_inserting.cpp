// Inserting for the editor's keys and commands: text in a style, tabs, segments, whole new content; and removing
// paragraphs, emptying the document and moving a paragraph past its neighbour.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_segment.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"
#include "richtext/xml/rich_xml.h"

#include "platform/base/exception.h"

namespace {

// Counts a surrogate pair as one character, as the offsets of a paragraph do: a letter followed by
// a pair is three units of the string but gives 2. Using size() instead would put the caret too
// far behind the text.
qint64 lengthOf(const QString& text)
{
    qint64 surrogates = 0;
    for (const QChar c : text)
        surrogates += c.isHighSurrogate() ? 1 : 0;
    return qint64(text.size()) - surrogates;
}

// Text without paragraph ends into the paragraph at `offset`, its tabs as tab items; answers the offset behind it.
qint64 putLine(RichParagraph& paragraph, qint64 offset, const QString& line)
{
    // The split keeps the tabs as pieces of their own. "ab", a tab and "c" put in at offset 4 move
    // it to 6, 7 and 8, and 8 is returned. An empty line has no pieces and gives the offset back
    // unchanged.
    for (const QString& piece : RichDocument::splitString(line, QStringLiteral("\t"))) {
        if (piece == QStringLiteral("\t")) {
            paragraph.insertTabCharacter(offset);
            ++offset;
            continue;
        }
        paragraph.setComposeLinesHint(offset);
        paragraph.insertString(offset, piece);
        offset += lengthOf(piece);
    }
    paragraph.updatePositions(false);
    paragraph.makeDirty();
    return offset;
}

} // namespace

void RichDocument::deselectAll()
{
    // The end of a selection may be set while nothing is selected yet, and that leftover has to be
    // cleared too.
    if (!isSelected() && !selectEnd->isSet())
        return;
    // Read before the selection is cleared, so that the caret can be put back at the same place.
    const auto caret = getInsertionOffset();
    clearSelection();
    insertionPoint->setInsertionPoint(caret.get(), false);
}

// Leaves an empty run carrying the style at the offset, for the text that is put there next. The
// run is cloned from the item at the offset, so what the style does not set stays as in its
// surroundings. Nothing is inserted if that item is no style run or already has this style. The
// run holds no characters, so the caller's offset stays good.
void RichDocument::insertStyleAtInsertion(const Ref<RichParagraph>& paragraph, qint64 offset,
                                          const Ref<RichCharacterStyle>& style)
{
    if (!style || !paragraph)
        return;
    const auto item = paragraph->getItem(paragraph->findItem(offset, true));
    const auto copy = item ? item->clone().as<RichStyleRun>() : Ref<RichStyleRun>();
    if (!copy || copy->isSameCharacterStyle(*style))
        return;
    copy->setText(QString(), 0);
    copy->setSaveState(true);
    copy->updateWithStyle(style.get());
    paragraph->insertObjects(offset, {copy});
    paragraph->updatePositions(false);
}

// Unlike a plain split this keeps the separators, so joining the pieces gives the text again: "a",
// two tabs and "b" become four pieces, with no empty one between the tabs. Empty text gives an
// empty list.
QStringList RichDocument::splitString(const QString& text, const QString& separator)
{
    const QStringList parts = text.split(separator);
    if (parts.size() <= 1)
        return text.isEmpty() ? QStringList() : parts;
    QStringList pieces;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i].isEmpty())
            pieces.push_back(parts[i]);
        if (i + 1 < parts.size())
            pieces.push_back(separator);
    }
    return pieces;
}

// A paragraph end passes the second split unchanged, since it holds no tab, and so stays a piece
// of its own.
QStringList RichDocument::segmentString(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : splitString(text, QStringLiteral("\r")))
        pieces += splitString(piece, QStringLiteral("\t"));
    return pieces;
}

// Without a current paragraph the run is left as it came.
void RichDocument::copyStyleAtInsertion(RichStyleRun& run) const
{
    if (const auto paragraph = insertionPoint->getCurrentParagraph())
        paragraph->copyStyleAtOffset(getInsertionOffset()->offset, run);
}

// An offset outside the paragraph is moved to its nearest end, but a missing paragraph throws. The
// caret goes one further, as a tab takes one position.
void RichDocument::insertTabCharacter(const RichInsertionOffset& position)
{
    const auto paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        throwNilObject();
    const qint64 offset = std::clamp<qint64>(position.offset, 0, paragraph->getLength());
    paragraph->insertTabCharacter(offset);
    paragraph->updatePositions(false);
    paragraph->makeDirty();
    insertionPoint->setInsertionPoint(paragraph, offset + 1, true, false);
}

// Replaces the selection with the text and leaves the caret behind it. A lone paragraph end or tab
// is handled on its own, one line goes into the caret's paragraph, and several lines split that
// paragraph: "A", "B" and "C" put between "one" and "two" give "oneA", "B" and "Ctwo", with the
// caret at 1 in the last.
void RichDocument::insertString(const QString& text, const Ref<RichCharacterStyle>& style)
{
    if (text.isEmpty())
        return;
    const QString prepared = RichUtilities::prepareText(text);
    if (prepared.isEmpty() || !insertionPoint->getCurrentParagraph())
        return;
    if (isSelected())
        deleteSelected();
    // Read only after the deletion, which may have changed both the paragraph and the offset of
    // the caret.
    const auto caret = clamped(*getInsertionOffset());
    const auto paragraph = getParagraph(caret->paragraph);
    const qint64 offset = caret->offset;
    if (prepared == QStringLiteral("\r")) {
        const auto rest = insertNewParagraph(paragraph, offset);
        rest->setPageBreak(false);
        insertionPoint->setInsertionPoint(rest, 0, true, false);
        return;
    }
    if (prepared == QStringLiteral("\t")) {
        insertTabCharacter(*caret);
        return;
    }
    const QStringList lines = prepared.split(QChar('\r'));
    insertStyleAtInsertion(paragraph, offset, style);
    if (lines.size() == 1) {
        const qint64 end = putLine(*paragraph, offset, lines.front());
        insertionPoint->setInsertionPoint(paragraph, end, true, false);
        return;
    }
    // Many lines: the paragraphs are made apart and go into the list in one piece, so that a long paste costs time
    // in proportion to its length.
    const auto control = getParentControl();
    const qint64 index = paragraph->getAbsoluteIndex();
    // What stood behind the caret is taken before the first line goes in, as it belongs behind the
    // last line. The items are addressed from 1, so the first one after the caret is offset + 1.
    std::vector<Ref<RichObject>> rest = paragraph->getLeftOvers(offset + 1);
    putLine(*paragraph, offset, lines.front());
    std::vector<Ref<RichParagraph>> added;
    added.reserve(size_t(lines.size() - 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        auto next = makeRef<RichParagraph>(control, index + qint64(i), *paragraph);
        // The new paragraphs are modelled on the one at the caret, but a page break must not be
        // repeated with each pasted line.
        next->setPageBreak(false);
        const bool last = i == lines.size() - 1;
        if (last && !rest.empty()) {
            // The items the new paragraph was made with give way to those carried over. The last
            // line is then put in at 0, in front of them.
            next->clearItems(-1);
            next->addObjects(rest);
        }
        next->updatePositions(true);
        insertStyleAtInsertion(next, 0, style);
        putLine(*next, 0, lines[i]);
        added.push_back(std::move(next));
    }
    paragraphs.insert(paragraphs.begin() + index + 1, added.begin(), added.end());
    // The new paragraphs were given their indexes when made, but those behind them have moved down
    // by as many places.
    renumberParagraphs(index + 1);
    layoutInvalid = true;
    paragraph->makeDirty();
    const auto& lastParagraph = added.back();
    insertionPoint->setInsertionPoint(lastParagraph, lengthOf(lines.back()), true, false);
}

// Turns caret offsets, which lie between characters, into character positions counted from 1 with
// both ends included: a start of 2 and an end of 5 give characters 3 to 5. An unset, empty or
// reversed range gives an empty segment, not null.
Ref<RichSegment> RichDocument::getSegment(const RichInsertionOffset& start, const RichInsertionOffset& end) const
{
    auto segment = makeRef<RichSegment>();
    if (!start.isSet() || !end.isSet() || start.compare(&end) >= 0)
        return segment;
    const auto first = getParagraph(start.paragraph);
    const auto last = getParagraph(end.paragraph);
    if (!first || !last)
        return segment;
    if (first == last) {
        segment->addParagraph(first, start.offset + 1, end.offset);
        return segment;
    }
    segment->addParagraph(first, start.offset + 1, first->getLength());
    for (qint64 i = start.paragraph + 1; i < end.paragraph; ++i)
        segment->addParagraph(paragraphs[size_t(i)]);
    segment->addParagraph(last, 1, end.offset);
    return segment;
}

void RichDocument::insertSegment(const Ref<RichSegment>& segment)
{
    if (!segment)
        return;
    // Through the XML format, so that every attribute travels with the content.
    const auto control = getParentControl();
    auto scratch = makeRef<RichDocument>(control);
    for (const auto& paragraph : segment->items) {
        // Clones go into the scratch document, so the segment keeps its own paragraphs and can be
        // inserted again after dispose() has cleared the scratch.
        auto copy = paragraph->clone(false);
        copy->setParent(control);
        scratch->appendParagraph(copy);
    }
    if (scratch->paragraphs.empty())
        scratch->addNewParagraph();
    // The end of the range below is built from the last paragraph's absolute index, which must
    // therefore be right first.
    scratch->renumberParagraphs(0);
    const auto from = scratch->newInsertionOffset(0, 0);
    const auto& lastParagraph = scratch->paragraphs.back();
    const auto to = scratch->newInsertionOffset(lastParagraph->getAbsoluteIndex(), lastParagraph->getLength());
    const QString xml = RichXml::getXML(*scratch, *from, *to);
    scratch->dispose();
    insertXml(xml, false, false);
}

// The selection and the dirty marks go first, as they refer to the paragraphs about to be removed.
// One empty page and one empty paragraph are then put back before composing, so the caret has a
// place to be reset to.
void RichDocument::deleteAll()
{
    clearSelection();
    dirtyIndexes.clear();
    clearParagraphs();
    clearPages();
    addNewPage(0);
    addNewParagraph();
    compose();
    resetInsertionCaret();
}

// An unknown id gives index -1 and changes nothing.
void RichDocument::deleteParagraph(qint64 id)
{
    const qint64 index = findParagraphIndex(id);
    if (index >= 0 && index < getParagraphCount())
        removeParagraph(index);
}

// Each paragraph end starts a new paragraph, so "a", two paragraph ends and "b" give three, the
// middle one empty. Splitting an empty text still yields one empty line, so the document is not
// left without a paragraph. Nothing is composed here; the layout is only marked as invalid.
void RichDocument::setText(const QString& text)
{
    const QString prepared = RichUtilities::prepareText(text);
    clearParagraphs();
    dirtyIndexes.clear();
    const QStringList lines = prepared.split(QChar('\r'));
    paragraphs.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        const auto paragraph = addNewParagraph();
        if (!line.isEmpty())
            paragraph->addText(line, -1);
    }
    renumberParagraphs(0);
    layoutInvalid = true;
    markAllPagesDirty();
    setInsertionPoint(0, 0, false);
}

namespace {

// Swaps the paragraphs at `index` and `index + 1`, whole.
void swapParagraphs(std::vector<Ref<RichParagraph>>& paragraphs, qint64 index)
{
    std::swap(paragraphs[size_t(index)], paragraphs[size_t(index + 1)]);
}

} // namespace

// With paragraphs A, B, C and the caret in A the order becomes B, A, C, and A ends up selected
// whole, so that repeating the command moves it on. The last paragraph stays where it is.
void RichDocument::moveParagraphForward()
{
    const qint64 index = insertionPoint->getOffset()->paragraph;
    if (index < 0 || index + 1 >= getParagraphCount())
        return;
    swapParagraphs(paragraphs, index);
    // Only the two swapped paragraphs change their numbers, of which this is the lower. It comes
    // before composing and before the caret is set by index.
    renumberParagraphs(index);
    paragraphs[size_t(index)]->makeDirty();
    paragraphs[size_t(index + 1)]->makeDirty();
    layoutInvalid = true;
    markAllPagesDirty();
    compose();
    const auto moved = paragraphs[size_t(index + 1)];
    setInsertionPoint(index + 1, 0, true);
    selectSegment(*newInsertionOffset(index + 1, 0), *newInsertionOffset(index + 1, moved->getLength()));
}

// The mirror of moveParagraphForward: the paragraph changes places with the one above, so the
// lower index of the pair is `index - 1`, and the first paragraph does not move.
void RichDocument::moveParagraphBackward()
{
    const qint64 index = insertionPoint->getOffset()->paragraph;
    if (index <= 0 || index >= getParagraphCount())
        return;
    swapParagraphs(paragraphs, index - 1);
    renumberParagraphs(index - 1);
    paragraphs[size_t(index)]->makeDirty();
    paragraphs[size_t(index - 1)]->makeDirty();
    layoutInvalid = true;
    markAllPagesDirty();
    compose();
    const auto moved = paragraphs[size_t(index - 1)];
    setInsertionPoint(index - 1, 0, true);
    selectSegment(*newInsertionOffset(index - 1, 0), *newInsertionOffset(index - 1, moved->getLength()));
}
