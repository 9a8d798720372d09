// Breaking a paragraph's items into lines at its wrap width, incrementally from the edited line, and the widths and
// heights that layout reads from the result.
//
// Every character lies in exactly one line. White space that a continuation line would skip at its start stays at
// the end of the line before it instead, where it hangs beyond the margin and is drawn without decorations.
#include "richtext/model/rich_paragraph.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"

#include "platform/base/guard.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"

#include <algorithm>
#include <cmath>

namespace {

bool isRun(const Ref<RichObject>& item)
{
    return bool(item.as<RichStyleRun>());
}

} // namespace

void RichParagraph::composeLines()
{
    if (!m_dirty)
        return;
    optimizeParagraph();
    m_dirty = false;
    clearProxies(-1);

    qint64 restartLine = 0;
    qint64 position = 1;
    if (m_characterInsertionPoint != -1 && !m_composeClean && !m_lines.empty()) {
        qint64 line = 0, lineOffset = 0;
        findLine(0, m_characterInsertionPoint, true, line, lineOffset);
        restartLine = std::max<qint64>(line - 1, 0);
        // A line that looked beyond its end for where to break, past the start of the edit, breaks anew too.
        while (restartLine > 0 && lineReaches(restartLine - 1, m_characterInsertionPoint))
            --restartLine;
        position = getLineLength(0, restartLine - 1) + 1;
    }
    clearLines(restartLine - 1);
    updatePositions(false);
    // One character for each position: markers, which hold none, add nothing here.
    std::u32string text;
    for (const auto& item : m_items)
        if (item->getLength() > 0)
            text += item->getText(true).toStdU32String();
    m_composeText = &text;
    const ScopeExit forget([this] { m_composeText = nullptr; });

    const Ref<RichTextEditor> control = getParentControl();
    if (control && control->isSingleViewMode()) {
        m_lines.clear();
        qint64 start = 1;
        m_lines.push_back(parseLine(start, 0, true));
    } else if (!composeFrom(restartLine, position)) {
        // What the kept lines held has changed under them: compose the paragraph whole.
        clearLines(-1);
        composeFrom(0, 1);
    }

    if (m_lines.size() == 1) {
        m_lines.front()->setLineType(RichLine::Line_Type::OnlyLine, m_pa->beforeSpace, m_pa->afterSpace);
    } else {
        m_lines.front()->setLineType(RichLine::Line_Type::FirstLine, m_pa->beforeSpace, 0);
        m_lines.back()->setLineType(RichLine::Line_Type::LastLine, 0, m_pa->afterSpace);
    }
    trimLines();
    computeHeight();
    m_characterInsertionPoint = -1;
    m_composeClean = true;
}

// Appends the lines from `position` on; false when a restart after line 0 finds no line there.
bool RichParagraph::composeFrom(qint64 restartLine, qint64 position)
{
    const bool first = restartLine == 0;
    Ref<RichLine> line = parseLine(position, first ? getFirstLineWidth(1.0) : getWrapWidth(), first);
    if (!line && !first)
        return false;
    if (!line) {
        // An empty paragraph, or one whose margins leave no room: one line all the same, holding all there is.
        line = getLength() > 0 ? lineOfRest(1) : Ref<RichLine>();
        if (!line) {
            line = makeRef<RichLine>(getParentControl(), refTo(this), 0, getLineSpacing());
            if (!m_items.empty())
                line->addObject(cloneItem(m_items.front()));
        }
        m_lines.push_back(line);
        return true;
    }
    m_lines.push_back(line);
    const double wrapWidth = getWrapWidth();
    if (wrapWidth <= 0) {
        // No room to wrap: what the first line leaves goes on one more line, so that nothing is lost.
        if (const auto rest = lineOfRest(position))
            m_lines.push_back(rest);
        return true;
    }
    while ((line = parseLine(position, wrapWidth, false)))
        m_lines.push_back(line);
    return true;
}

Ref<RichLine> RichParagraph::parseLine(qint64& position, double width, bool firstLine)
{
    const Ref<RichTextEditor> control = getParentControl();
    if (control && control->isSingleViewMode()) {
        // One line of everything; tabs still reach their stops, so that they keep a width.
        if (!m_items.empty())
            populateTabs(0, 1);
        const qint64 last = getItemCount() - 1;
        return getSubRun(1, 0, 1, last, last >= 0 ? m_items.back()->getLength() : 0);
    }
    if (width <= 0)
        return nullptr;
    qint64 startIndex, startOffset;
    if (!findRunItem(position, startIndex, startOffset))
        return nullptr;
    populateTabs(startIndex, startOffset);
    qint64 endIndex, endOffset;
    findEndPosition(startIndex, startOffset, endIndex, endOffset, width);
    if (!firstLine) {
        trimStartPosition(startIndex, startOffset, position);
        if (startIndex == -1)
            return nullptr;
    }
    trimEndPosition(startIndex, startOffset, endIndex, endOffset);
    const Ref<RichLine> line = getSubRun(position, startIndex, startOffset, endIndex, endOffset);
    position += line->getLength();
    return line;
}

// Whether composing line `index` again, from where it starts, reads any character after the first `offset`: those
// it holds, the ones up to where the width runs out, and the one after both.
bool RichParagraph::lineReaches(qint64 index, qint64 offset)
{
    const Ref<RichLine>& line = m_lines[size_t(index)];
    const qint64 start = line->getParagraphOffset();
    const double width = index == 0 ? getFirstLineWidth(1.0) : getWrapWidth();
    qint64 startIndex, startOffset;
    if (start + line->getLength() > offset || width <= 0 || !findRunItem(start, startIndex, startOffset))
        return true;
    populateTabs(startIndex, startOffset);
    qint64 endIndex, endOffset;
    findEndPosition(startIndex, startOffset, endIndex, endOffset, width);
    return getPosition(endIndex, endOffset) + 1 > offset;
}

// Everything from `position` to the paragraph's end, unwrapped.
Ref<RichLine> RichParagraph::lineOfRest(qint64 position)
{
    qint64 startIndex, startOffset;
    if (!findRunItem(position, startIndex, startOffset))
        return nullptr;
    const qint64 last = getItemCount() - 1;
    return getSubRun(position, startIndex, startOffset, last, m_items.back()->getLength());
}

namespace {

// A run's characters `first` to `last` as a run of their own, copied without copying the rest of a long run.
Ref<RichObject> cutClone(const Ref<RichObject>& item, qint64 first, qint64 last)
{
    const Ref<RichObject> piece = item->clone();
    // A run that goes whole onto a line keeps its measurements.
    if (first <= 1 && last >= item->getLength())
        return piece;
    if (const auto run = item.as<RichStyleRun>())
        piece.cast<RichStyleRun>()->setText(run->getText(std::max<qint64>(first, 1), last), -1);
    return piece;
}

// The window of a run's characters that the search for a line's end measures at first; it grows until it is wider
// than the line. A paragraph of a million characters is not measured whole for each of its lines.
constexpr qint64 kMeasuringWindow = 256;

} // namespace

void RichParagraph::findEndPosition(qint64 startIndex, qint64 startOffset, qint64& endIndex, qint64& endOffset,
                                    double lineWidth) const
{
    const Ref<RichObject>& start = m_items[size_t(startIndex)];
    const qint64 length = start->getLength();
    startOffset = std::max<qint64>(startOffset, 1);
    qint64 measuredTo = length;
    double rest = 0;
    for (qint64 window = kMeasuringWindow;; window *= 4) {
        measuredTo = std::min(length, startOffset + window - 1);
        rest = start->getWidth(startOffset, measuredTo, 1.0, 0);
        if (measuredTo >= length || rest >= lineWidth)
            break;
    }
    if (lineWidth <= rest) {
        endIndex = startIndex;
        if (measuredTo >= length) {
            endOffset = start->seekEndPosition(startOffset, qint64(lineWidth));
        } else {
            const auto window = cutClone(start, startOffset, measuredTo);
            endOffset = startOffset - 1 + window->seekEndPosition(1, qint64(lineWidth));
        }
        return;
    }
    double sum = rest;
    for (qint64 k = startIndex + 1;; ++k) {
        if (k >= getItemCount()) {
            endIndex = getItemCount() - 1;
            endOffset = m_items.back()->getLength();
            return;
        }
        const Ref<RichObject>& item = m_items[size_t(k)];
        const double width = item->getWidth(1.0, sum);
        if (lineWidth <= sum + width) {
            if (lineWidth == sum + width) {
                endIndex = k;
                endOffset = item->getLength();
                return;
            }
            const qint64 fits = item->seekEndPosition(1, qint64(lineWidth - sum));
            if (fits == 0) {
                endIndex = k - 1;
                endOffset = m_items[size_t(k - 1)]->getLength();
            } else {
                endIndex = k;
                endOffset = fits;
            }
            return;
        }
        sum += width;
    }
}

Ref<RichLine> RichParagraph::getSubRun(qint64 position, qint64 startIndex, qint64 startOffset, qint64 endIndex,
                                       qint64 endOffset) const
{
    auto line =
        makeRef<RichLine>(getParentControl(), refTo(const_cast<RichParagraph*>(this)), position, getLineSpacing());
    if (startIndex < 0 || endIndex < 0)
        return line;
    const auto& first = m_items[size_t(startIndex)];
    const qint64 last = getItemCount() - 1;
    if (position == 1 && startIndex == 0 && startOffset <= 1 && endIndex == last &&
        endOffset >= m_items.back()->getLength()) {
        for (const auto& item : m_items)
            line->addSharedObject(item);
        return line;
    }
    if (startIndex == endIndex) {
        line->addObject(cutClone(first, startOffset, endOffset));
        return line;
    }
    line->addObject(startOffset < 1 ? cloneItem(first) : cutClone(first, startOffset, first->getLength()));
    for (qint64 i = startIndex + 1; i < endIndex; ++i)
        line->addObject(cloneItem(m_items[size_t(i)]));
    if (endOffset > 0)
        line->addObject(cutClone(m_items[size_t(endIndex)], 1, endOffset));
    return line;
}

void RichParagraph::populateTabs(qint64 startIndex, qint64 startOffset)
{
    const auto place = [this](RichTab& tab, double x) {
        const double stop = findTabStop(x);
        tab.setTabPosition(stop);
        tab.Leader = findTabStopLeader(x);
        return stop * 72;
    };
    // Without a tab from here on, no position needs to be known.
    if (std::none_of(m_items.begin() + startIndex, m_items.end(),
                     [](const auto& item) { return bool(item.template as<RichTab>()); }))
        return;
    const Ref<RichObject>& start = m_items[size_t(startIndex)];
    double x = 0;
    if (const auto tab = start.as<RichTab>())
        x = place(*tab, 0);
    else
        x = start->getWidth(std::max<qint64>(startOffset, 1), start->getLength(), 1.0, 0);
    for (qint64 i = startIndex + 1; i < getItemCount(); ++i) {
        const Ref<RichObject>& item = m_items[size_t(i)];
        if (const auto tab = item.as<RichTab>())
            x = place(*tab, x);
        else
            x += item->getWidth(1.0, 0);
    }
}

char32_t RichParagraph::characterAt(qint64 position) const
{
    const auto& text = *m_composeText;
    return position >= 1 && position <= qint64(text.size()) ? text[size_t(position - 1)] : 0;
}

// A continuation line starts where the line before it ended; the start only ever moves back to there.
void RichParagraph::trimStartPosition(qint64& index, qint64& offset, qint64 requested)
{
    if (index == 0 && offset == 0)
        return;
    qint64 b = getPosition(index, offset);
    if (m_pa->alignment == Alignment_Type::Right) {
        while (b > requested && isSpace(characterAt(b - 1)))
            --b;
    }
    b = std::max(b, requested);
    getIndexOffsetFromPosition(b, index, offset);
}

void RichParagraph::trimEndPosition(qint64 startIndex, qint64 startOffset, qint64& endIndex, qint64& endOffset)
{
    const qint64 length = getLength();
    const qint64 f = getPosition(endIndex, endOffset);
    if (f >= length || (f + 1 <= qint64(m_composeText->size()) && characterAt(f + 1) == 0))
        return;
    const auto isWhite = [this](qint64 p) { return isSpace(characterAt(p)); };
    // White space other than a tab that a line gives up goes with it rather than starting the next line.
    const auto hangSpaces = [&](qint64 end) {
        if (m_pa->alignment == Alignment_Type::Right)
            return end;
        while (end < length && isWhite(end + 1) && characterAt(end + 1) != U'\t' && characterAt(end + 1) != 0)
            ++end;
        return end;
    };
    qint64 end = f;
    const qint64 start = getPosition(startIndex, std::max<qint64>(startOffset, 1));
    if (m_pa->alignment == Alignment_Type::Left && isWhite(f)) {
        if (characterAt(f) == U'\t')
            return;
        end = hangSpaces(f);
    } else {
        qint64 w = f;
        while (w >= start && !isWhite(w))
            --w;
        if (w < start)
            return;
        if (m_pa->alignment == Alignment_Type::Right) {
            qint64 v = w;
            while (v >= start && isWhite(v))
                --v;
            end = v >= start ? v : w;
        } else {
            end = hangSpaces(w);
        }
    }
    getIndexOffsetFromPosition(end, endIndex, endOffset);
}

void RichParagraph::trimLines()
{
    for (const auto& line : m_lines)
        line->trim(m_pa->alignment);
}

qint64 RichParagraph::isPreviousItemTab(qint64 index) const
{
    for (qint64 i = index - 1; i >= 0; --i) {
        const Ref<RichObject>& item = m_items[size_t(i)];
        if (const auto tab = item.as<RichTab>())
            return qint64(tab->getWidth(getParentControl()->getDisplayScale(), 0));
        if (isRun(item) && item->getLength() > 0)
            return 0;
    }
    return 0;
}

std::vector<Ref<RichObject>> RichParagraph::getLeftOvers(qint64 position)
{
    updatePositions(false);
    // A split in front of the first character moves everything.
    position = std::max<qint64>(position, 1);
    lowerComposeHint(position - 1);
    std::vector<Ref<RichObject>> result;
    qint64 index, offset;
    if (!findRunItem(position, index, offset)) {
        if (const auto lastRun = m_items.empty() ? Ref<RichStyleRun>() : m_items.back().as<RichStyleRun>()) {
            const auto empty = lastRun->clone();
            empty.cast<RichStyleRun>()->setText(QString(), 0);
            result.push_back(empty);
        } else {
            result.push_back(newPlainRun());
        }
        return result;
    }
    const Ref<RichObject> item = m_items[size_t(index)];
    if (isRun(item)) {
        if (index > 0 && offset == 1 && isRun(m_items[size_t(index - 1)])) {
            const auto empty = m_items[size_t(index - 1)]->clone();
            empty.cast<RichStyleRun>()->setText(QString(), 0);
            result.push_back(empty);
        }
        const auto rest = item->clone();
        rest->deleteLeft(offset);
        result.push_back(rest);
        item->deleteRight(offset - 1);
    } else {
        result.push_back(item);
        m_items.erase(m_items.begin() + index);
        --index;
    }
    for (qint64 i = index + 1; i < getItemCount(); ++i)
        result.push_back(m_items[size_t(i)]);
    clearItems(index);
    if (m_items.empty())
        addObjectFast(newRunInParagraphStyle());
    makeDirty();
    return result;
}

// --- Widths and heights

double RichParagraph::getWrapWidth() const
{
    if (m_wrapWidthCache == -1)
        m_wrapWidthCache = (getDocument()->getMarginWidth() - m_pa->leftMargin - m_pa->rightMargin) * 72;
    return m_wrapWidthCache;
}

double RichParagraph::getFirstLineWidth(double scale) const
{
    return (getDocument()->getMarginWidth() - m_pa->leftMargin - m_pa->rightMargin - m_pa->firstIndent) * 72 * scale;
}

double RichParagraph::getSingleLineWidth() const
{
    if (m_singleLineWidth < 0) {
        double sum = 0;
        for (const auto& item : m_items)
            sum += item->getWidth(1.0, 0);
        m_singleLineWidth = sum;
    }
    return m_singleLineWidth;
}

void RichParagraph::computeHeight()
{
    double sum = 0;
    for (const auto& line : m_lines)
        sum += line->getHeight(1.0);
    m_height = sum + getBeforeParagraphSpaceLength() + getAfterParagraphSpaceLength();
}

double RichParagraph::getHeight(bool withSpaceBefore) const
{
    return withSpaceBefore ? m_height : m_height - getBeforeParagraphSpaceLength();
}

double RichParagraph::getHeight(bool withSpaceBefore, qint64 first, qint64 last, double scale) const
{
    if (last < first)
        return 0;
    double sum = withSpaceBefore ? m_pa->beforeSpace * 72 : 0;
    const qint64 count = getLineCount();
    for (qint64 i = std::max<qint64>(first, 0); i <= last && i < count; ++i)
        sum += m_lines[size_t(i)]->getHeight(1.0);
    if (last >= count - 1)
        sum += m_pa->afterSpace * 72;
    return sum * scale;
}

double RichParagraph::getBaseLineOffset(qint64 first, qint64 last) const
{
    double sum = 0;
    for (qint64 k = std::max<qint64>(first, 1); k <= last && k < getLineCount(); ++k)
        sum += m_lines[size_t(k - 1)]->getDescent(1.0) + m_lines[size_t(k)]->getAscent(1.0);
    return sum * getParentControl()->getDisplayScale();
}
