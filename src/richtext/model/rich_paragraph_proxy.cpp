/*
 * Measures a run of a paragraph's lines, turns points into paragraph offsets and tells where the
 * run stands on its page. The paragraph is held weakly and the page is looked up by number when
 * needed, so a part keeps neither alive. Heights come from the paragraph through linesHeight(),
 * which supplies the line range. The hit tests compare points with the stored x and y position, so
 * those must be set before a test means anything.
 */
#include "richtext/model/rich_paragraph_proxy.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_utilities.h"

#include <algorithm>
#include <cmath>

// The new id is what the paragraph's and the page's lists use to find this part again; page and
// line range do not identify it.
RichParagraphProxy::RichParagraphProxy(const Ref<RichTextEditor>& control, const Ref<RichParagraph>& paragraph,
                                       qint64 page, qint64 lineStart, qint64 lineEnd, double composePosition)
    : RichBase(control), m_composePosition(composePosition), m_lineEnd(lineEnd), m_lineStart(lineStart),
      m_parent(paragraph)
{
    if (page >= 0)
        m_page = page;
    m_id = RichUtilities::getNewID();
}

Ref<RichPage> RichParagraphProxy::page() const
{
    const auto document = getDocument();
    return document ? document->getPage(m_page) : Ref<RichPage>();
}

// The paragraph is released last because its list has to be reached through it first. A paragraph
// or page that is already gone is passed over.
void RichParagraphProxy::clear()
{
    if (const auto parent = m_parent.lock())
        parent->removeProxy(m_id);
    if (const auto onPage = page())
        onPage->removeProxy(m_id);
    m_parent.reset();
}

bool RichParagraphProxy::isConsistent() const
{
    const auto parent = m_parent.lock();
    if (!parent || m_lineEnd < m_lineStart || m_page < 0)
        return false;
    const auto document = getDocument();
    if (document && m_page > document->getNumberOfPages() - 1)
        return false;
    return parent->getLineCount() - 1 >= m_lineEnd;
}

void RichParagraphProxy::audit() const
{
    [[maybe_unused]] const bool consistent = isConsistent();
}

// Reads straight through the weak reference, so the paragraph must still exist.
double RichParagraphProxy::linesHeight(bool withSpaceBefore, double scale) const
{
    return m_parent->getHeight(withSpaceBefore, m_lineStart, m_lineEnd, scale);
}

double RichParagraphProxy::getHeight(bool withSpaceBefore, double scale)
{
    if (scale == 1.0) {
        // A key of 0 marks the height as not yet measured. The cache keeps the fraction and only
        // the answer is floored: 41.8 is stored and 41 returned.
        if (m_heightCache.cacheKey == 0) {
            m_heightCache.cacheKey = 1.0f;
            m_heightCache.cacheValue = linesHeight(withSpaceBefore, 1.0);
        }
        return std::floor(m_heightCache.cacheValue);
    }
    return std::floor(linesHeight(withSpaceBefore, scale));
}

// The count is the caret's offset in the whole paragraph, as the caret asks; a part that starts further down the
// paragraph begins counting with the characters of the lines before it.
double RichParagraphProxy::findLineHeightToOffset(qint64 count, bool beforeLine, double scale) const
{
    const auto parent = m_parent.lock();
    if (!parent || m_lineStart >= parent->getLineCount())
        return 0;
    qint64 start = m_lineStart > 0 ? parent->getLineLength(0, m_lineStart - 1) : 0, end = start;
    double height = 0, previous = 0;
    for (qint64 i = m_lineStart; i <= m_lineEnd; ++i) {
        const auto line = parent->getLine(i);
        if (!line)
            break;
        end += line->getLength();
        previous = height;
        height += line->getHeight(1.0) * scale;
        if (start <= count && count < end)
            break;
        start = end;
    }
    // The top or the bottom of the line found. If no line holds the count, these are the top of
    // the last line visited and the height of all of them.
    return beforeLine ? previous : height;
}

qint64 RichParagraphProxy::findOffset(qint64 x, qint64 y, qint64 firstLine, qint64 lastLine, bool& bias) const
{
    bias = false;
    const auto parent = m_parent.lock();
    if (!parent || parent->getLineCount() == 0)
        return 0;
    if (isPointAfterParagraph(m_drawBeforeSpace, y)) {
        const auto last = parent->getLine(parent->getLineCount() - 1);
        return last->getParagraphOffset() + last->getLength();
    }
    const auto control = getParentControl();
    const double s = control->getDisplayScale();
    // drawLines() adds the display position to the stored x in normal and single view, so the
    // point needs the same shift before the two are compared.
    if (!control->isPageViewMode())
        x += control->getXDisplayPosition();
    const qint64 px = qint64(double(x) - m_xPos);
    const qint64 py = qint64(double(y) - m_yPos);
    // Above the first line the caret goes before the first character.
    if (firstLine == 0 && py < 0) {
        bias = true;
        return 0;
    }
    if (lastLine == -1)
        lastLine = parent->getLineCount() - 1;
    qint64 result = 0;
    qint64 lx = 0;
    for (qint64 i = firstLine; i <= lastLine; ++i) {
        const auto line = parent->getLine(i);
        if (!line)
            break;
        // Turns x into the distance from the line's own left edge, which depends on the alignment.
        // For a centred line after the first, a wrap width of 400, a line width of 100 and scale 2
        // give a shift of 300, so a point at 310 lies 10 into the line.
        switch (parent->getAlignment()) {
        case Alignment_Type::Center: {
            // As drawn: a line wider than the column starts at its left edge.
            const double shift = i == 0 ? std::round((parent->getFirstLineWidth(s) - line->getWidth(s)) / 2) +
                                              parent->getFirstIndentWidth(s)
                                        : std::round((parent->getWrapWidth() - line->getWidth(1.0)) / 2) * s;
            lx = qint64(double(px) - std::max(shift, 0.0));
            break;
        }
        case Alignment_Type::Right: lx = qint64(double(px) - (parent->getWrapWidth() - line->getWidth(1.0)) * s); break;
        default:
            // Lines of no alignment are drawn as left-aligned ones, and hit as such.
            lx = i == 0 ? qint64(double(px) - parent->getFirstIndentWidth(s)) : px;
            break;
        }
        if (!line->isPointInLine(px, qint64(double(py) + m_yPos), true))
            continue;
        // Left of the text the caret goes before the line's first character. For a line that
        // starts at paragraph offset 11 the answer is 10, which is also the end of the line above;
        // the bias settles which is meant.
        if (lx < 0) {
            bias = true;
            result = line->getParagraphOffset() - 1;
        } else {
            result = line->getParagraphOffset() + line->findOffset(double(lx), s) - 1;
        }
        break;
    }
    // Stays 0 when no line was hit.
    return std::max<qint64>(result, 0);
}

// The bottom edge is truncated and still belongs to the part: with an edge at 120.7, y 120 is
// inside and 121 is after.
bool RichParagraphProxy::isPointAfterParagraph(bool withSpaceBefore, qint64 y) const
{
    if (!m_parent.lock())
        return false;
    const double height = linesHeight(withSpaceBefore, getParentControl()->getDisplayScale());
    return qint64(m_yPos + height) < y;
}

// All four edges count as inside. The width tested is the paragraph's wrap width, not that of the
// text, so the blank space beside a short line is a hit too.
bool RichParagraphProxy::isPointInParagraph(bool withSpaceBefore, qint64 x, qint64 y, bool verticalOnly,
                                            double scale) const
{
    const auto parent = m_parent.lock();
    if (!parent)
        return false;
    const double height = std::round(linesHeight(withSpaceBefore, scale));
    const bool vertical = m_yPos <= double(y) && double(y) <= m_yPos + height;
    if (verticalOnly)
        return vertical;
    return vertical && m_xPos <= double(x) && double(x) <= m_xPos + parent->getWrapWidth() * scale;
}

// Compares object identity, so a part built by getProxy() and never put on the page is not the
// first there, even with the same lines.
bool RichParagraphProxy::isFirstParagraphOnPage() const
{
    const auto onPage = page();
    return onPage && onPage->getParagraph(0).get() == this;
}

bool RichParagraphProxy::isLastParagraphOnPage() const
{
    const auto onPage = page();
    return onPage && onPage->getParagraph(onPage->getParagraphCount() - 1).get() == this;
}

void RichParagraphProxy::getStartAndEndLines(qint64& first, qint64& last) const
{
    first = m_lineStart;
    last = m_lineEnd;
}

// Changes only the stored number; the lists of the old and the new page are left to the caller.
void RichParagraphProxy::setPage(const RichPage& onPage)
{
    m_page = onPage.getAbsolutePage();
}

qint64 RichParagraphProxy::getParentId() const
{
    return m_parent->getId();
}
