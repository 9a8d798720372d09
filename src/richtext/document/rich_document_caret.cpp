// The caret's moves by characters, by composed lines at a remembered column, and to the ends of its line, its
// paragraph and the document. None of them touches the selection, composes or draws.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"

namespace {

// Where line `line` of the paragraph ends, as a caret offset.
qint64 lineEnd(const RichParagraph& paragraph, qint64 line)
{
    if (line >= paragraph.getLineCount() - 1)
        return paragraph.getLength();
    return std::clamp<qint64>(paragraph.getLineLength(0, line), 0, paragraph.getLength());
}

// The composed line of the paragraph on which the caret shows.
qint64 caretLine(const RichParagraph& paragraph, const RichInsertionOffset& caret)
{
    // The bias settles a caret at a wrap point, where one offset is both the end of a line and the
    // start of the next.
    qint64 line = 0, lineOffset = 0;
    paragraph.findLine(0, caret.offset, caret.bias, line, lineOffset);
    return line;
}

} // namespace

// Moves by `count` positions from the caret, backwards when it is negative. A sum that yields no
// position leaves the caret where it is.
void RichDocument::moveInsertionPoint(qint64 count, bool recalculate)
{
    if (count == 0)
        return;
    const auto target = *getInsertionOffset() + count;
    if (!target)
        return;
    // At a wrap point the bias makes the caret show at the start of the lower line, whichever
    // direction it came from.
    if (isOffsetBetweenLines(*target))
        target->bias = true;
    insertionPoint->setInsertionPoint(target.get(), recalculate);
}

// Puts the caret on `line` at column `x`. The line's end is the default, and the column is
// searched for only when the line is wider than `x`, so a short line takes the caret at its end. A
// null paragraph or a line out of range changes nothing.
void RichDocument::moveToLine(const Ref<RichParagraph>& paragraph, qint64 line, qint64 x, double scale)
{
    if (!paragraph || line < 0 || line >= paragraph->getLineCount())
        return;
    qint64 offset = lineEnd(*paragraph, line);
    if (paragraph->getLine(line)->getWidth(scale) > double(x))
        offset = std::clamp<qint64>(findLineOffset(*paragraph, x, line, scale), 0, paragraph->getLength());
    insertionPoint->setInsertionPoint(paragraph, offset, false, false);
    // Column 0 of a wrapped line has the same offset as the end of the line above, so the bias
    // must keep the caret on this line. For other columns it is cleared, so that a caret at the
    // line's end does not show on the next one.
    insertionPoint->setBias(x == 0);
}

// Steps from the caret's line to line + `count`. A target outside the paragraph goes to the
// adjoining line of its neighbour: the last line of the previous paragraph or the first of the
// next, however far the count overshoots. With no neighbour the caret goes to the document's
// beginning or end. The caller keeps `x`, so the column survives passing through shorter lines.
void RichDocument::moveInsertionPointByLine(qint64 count, qint64 x, double scale)
{
    if (count == 0)
        return;
    const auto caret = getInsertionOffset();
    if ((count < 0 && caret->isBeginning()) || (count > 0 && caret->isEnd()))
        return;
    const auto paragraph = insertionPoint->getCurrentParagraph();
    if (!paragraph)
        return;
    qint64 lineOffset = 0;
    const qint64 target = paragraph->getInsertionLine(caret->offset, caret->bias, lineOffset) + count;
    if (target < 0) {
        const auto previous = getPreviousParagraph(paragraph->getAbsoluteIndex());
        if (!previous)
            insertionPoint->setInsertionPoint(qint64(0), qint64(0), false, true);
        else
            moveToLine(previous, previous->getLineCount() - 1, x, scale);
    } else if (target >= paragraph->getLineCount()) {
        if (const auto next = getNextParagraph(paragraph->getAbsoluteIndex()))
            moveToLine(next, 0, x, scale);
        else
            moveInsertionPointToEnd(false);
    } else {
        moveToLine(paragraph, target, x, scale);
    }
}

void RichDocument::moveInsertionPointInCurrentLine(qint64 x, double scale)
{
    const auto caret = getInsertionOffset();
    const auto paragraph = insertionPoint->getCurrentParagraph();
    if (!paragraph)
        return;
    qint64 lineOffset = 0;
    moveToLine(paragraph, paragraph->getInsertionLine(caret->offset, caret->bias, lineOffset), x, scale);
}

void RichDocument::moveInsertionPointToBeginning(bool recalculate)
{
    insertionPoint->setInsertionPoint(qint64(0), qint64(0), recalculate, false);
}

void RichDocument::moveInsertionPointToEnd(bool recalculate)
{
    if (paragraphs.empty())
        return;
    const auto& last = paragraphs.back();
    insertionPoint->setInsertionPoint(last, last->getLength(), recalculate, false);
}

void RichDocument::moveInsertionPointToParagraphStart(bool recalculate)
{
    if (const auto paragraph = insertionPoint->getCurrentParagraph())
        insertionPoint->setInsertionPoint(paragraph, 0, recalculate, false);
}

void RichDocument::moveInsertionPointToParagraphEnd(bool recalculate)
{
    if (const auto paragraph = insertionPoint->getCurrentParagraph())
        insertionPoint->setInsertionPoint(paragraph, paragraph->getLength(), recalculate, false);
}

// Goes to where the line above ends, which is the same offset as this line's start. With lines of
// 10 and 8 characters and the caret at 14, the line is 1 and the target 10.
void RichDocument::moveInsertionPointToLineStart(bool recalculate)
{
    const auto paragraph = insertionPoint->getCurrentParagraph();
    if (!paragraph)
        return;
    const auto caret = getInsertionOffset();
    const qint64 line = caretLine(*paragraph, *caret);
    // The caret already shows at a line start, so there is nothing to move. Without the bias, an
    // offset between lines means the end of the upper line, and the code below goes to that line's
    // start.
    if (caret->bias && (caret->offset == 0 || isOffsetBetweenLines(*caret)))
        return;
    const qint64 target = line == 0 ? 0 : lineEnd(*paragraph, line - 1);
    insertionPoint->setInsertionPoint(paragraph, target, recalculate, false);
    insertionPoint->setBias(true);
}

void RichDocument::moveInsertionPointToLineEnd(bool recalculate)
{
    const auto paragraph = insertionPoint->getCurrentParagraph();
    if (!paragraph)
        return;
    // A caret at a wrap point that shows at the start of the next line goes to the end of that line.
    const qint64 target = lineEnd(*paragraph, caretLine(*paragraph, *getInsertionOffset()));
    insertionPoint->setInsertionPoint(paragraph, target, recalculate, false);
}
