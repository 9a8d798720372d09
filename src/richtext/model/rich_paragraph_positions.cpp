// Caret offsets and lines, where the caret is drawn, positions and items, and the document's selection in the
// paragraph.
#include "richtext/model/rich_paragraph.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include <algorithm>
#include <cmath>

void RichParagraph::findLine(qint64 startLine, qint64 offset, bool bias, qint64& line, qint64& lineOffset) const
{
    const qint64 count = getLineCount();
    for (qint64 i = std::max<qint64>(startLine, 0); i < count; ++i) {
        const auto& candidate = m_lines[size_t(i)];
        // Line offsets count from 1 and caret offsets from 0, so start is the number of characters
        // before the line.
        const qint64 start = candidate->getParagraphOffset() - 1;
        const qint64 length = candidate->getLength();
        if (start <= offset && offset <= start + length) {
            line = bias && offset == start + length ? std::min(i + 1, count - 1) : i;
            lineOffset = offset - start;
            return;
        }
    }
    if (count == 0) {
        line = lineOffset = 0;
    } else {
        // An offset that no line from startLine on covers ends up at the end of the last line.
        line = count - 1;
        lineOffset = m_lines.back()->getLength();
    }
}

qint64 RichParagraph::getInsertionLine(qint64 offset, bool bias, qint64& lineOffset) const
{
    qint64 line = 0;
    findLine(0, offset, bias, line, lineOffset);
    return line;
}

qint64 RichParagraph::getCaretOffset(qint64 offset, bool bias) const
{
    qint64 line = 0, lineOffset = 0;
    findLine(0, offset, bias, line, lineOffset);
    const auto found = getLine(line);
    // The width is cut to a whole number and measured from the line's own start: indent and
    // alignment are not included, as they are in getInsertionPoint().
    return found ? qint64(found->getOffsetWidth(lineOffset, getParentControl()->getDisplayScale())) : 0;
}

qint64 RichParagraph::findOffsetInLine(qint64 line, qint64 x, double scale) const
{
    // The line must exist; the result of getLine() is used without a check.
    return getLine(line)->findOffset(double(x), scale);
}

void RichParagraph::getInsertionPoint(qint64 firstLine, RichInsertionPoint& caret, double& x, double& y, double& ascent,
                                      double& descent) const
{
    // Without lines the four output values stay as the caller set them.
    if (m_lines.empty())
        return;
    const double scale = getParentControl()->getDisplayScale();
    const auto position = caret.getOffset();
    qint64 index = 0, lineOffset = 0;
    findLine(firstLine, position->offset, position->bias, index, lineOffset);
    const auto& line = m_lines[size_t(index)];
    // With the bias set, x is not assigned here and must come in with a value, since the alignment
    // is still added to it below.
    if (!caret.getBias())
        x = line->getOffsetWidth(lineOffset, scale);
    const auto first = getLine(firstLine);
    // The height is counted from firstLine, so a part of the paragraph that begins at a later line
    // starts at 0.
    y = double(line->getYPos() - (first ? first->getYPos() : 0));
    if (const auto part = caret.getCurrentProxyParagraph(); part && !part->isFirstParagraphOnPage())
        y += getBeforeParagraphSpaceLength() * scale;
    const double width = line->getWidth(scale);
    switch (m_pa->alignment) {
    case Alignment_Type::Left:
        if (index == 0)
            x += getFirstIndentWidth(scale);
        break;
    case Alignment_Type::Center:
        // A centred line wider than the column (spaces hang at its end) is drawn from the column's left edge.
        if (index == 0)
            x += std::max(getFirstIndentWidth(scale) + std::round((getFirstLineWidth(scale) - width) / 2), 0.0);
        else
            x += std::max(std::round((getWrapWidth() * scale - width) / 2), 0.0);
        break;
    case Alignment_Type::Right: x += std::round(getWrapWidth() * scale) - width; break;
    case Alignment_Type::None:
        // Drawn as left-aligned lines.
        if (index == 0)
            x += getFirstIndentWidth(scale);
        break;
    }
    ascent = line->getOffsetAscent(lineOffset, scale);
    descent = line->getOffsetDecent(lineOffset, scale);
}

void RichParagraph::getIndexOffsetFromPosition(qint64 position, qint64& index, qint64& offset) const
{
    index = findItem(position, false);
    // Both results are -1 when no item holds the position.
    if (index < 0 || index >= getItemCount()) {
        index = offset = -1;
        return;
    }
    // The inverse of getPosition(): with an item that starts at 6, position 8 is offset 3, and 6 +
    // 3 - 1 leads back to 8.
    offset = position - m_items[size_t(index)]->getStartPosition() + 1;
}

qint64 RichParagraph::getPosition(qint64 index, qint64 offset) const
{
    checkIndex(index, getItemCount());
    return m_items[size_t(index)]->getStartPosition() + offset - 1;
}

bool RichParagraph::hasSelection() const
{
    Ref<RichInsertionOffset> start, end;
    getDocument()->getSelectionRange(start, end);
    // Only paragraph indices are compared, so a selection whose start and end coincide counts as
    // well.
    return start->paragraph <= m_absoluteIndex && m_absoluteIndex <= end->paragraph;
}

qint64 RichParagraph::getSelectionStartOffset() const
{
    qint64 sum = 0;
    for (const auto& item : m_items) {
        if (item->isSelected()) {
            qint64 first = -1, last = -1;
            item->getSelection(first, last);
            // The result is the number of characters before the selection. If the first item has 5
            // characters and the second is selected from its 2nd, it is 5 + 2 - 1 = 6.
            return sum + first - 1;
        }
        sum += item->getLength();
    }
    return sum;
}

qint64 RichParagraph::getSelectionEndOffset() const
{
    qint64 sum = 0;
    for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) {
        if ((*item)->isSelected()) {
            qint64 first = -1, last = -1;
            (*item)->getSelection(first, last);
            // Counted from the back: with items of 5 and 4 characters and the second selected up
            // to its 3rd, 9 - (0 + 4 - 3) = 8.
            return getLength() - (sum + (*item)->getLength() - last);
        }
        sum += (*item)->getLength();
    }
    // Without a selection this comes to 0 while the start offset is the full length, so the start
    // then lies behind the end.
    return getLength() - sum;
}

bool RichParagraph::isAllSelected() const
{
    // Only the two ends are asked, which relies on the selection being one unbroken range.
    return !m_items.empty() && m_items.front()->isFirstPositionSelected() && m_items.back()->isLastPositionSelected();
}

bool RichParagraph::isFirstPositionSelected() const
{
    for (const auto& item : m_items)
        if (item->getLength() >= 1)
            return item->isFirstPositionSelected();
    return false;
}

bool RichParagraph::isLastPositionSelected() const
{
    return !m_items.empty() && m_items.back()->isLastPositionSelected();
}
