/*
 * Keeps a page's ordered list of proxies, each standing for a run of lines of one paragraph, and
 * answers questions about lines, caret offsets and vertical positions from it. computePositions()
 * places the parts and stores block heights, which findParagraphIndex() and
 * findParagraphPosition() use to avoid adding up the page from its top. Adding, replacing or
 * removing a part leaves those heights as they were, so computePositions() has to run again before
 * either lookup. findParagraph() does not use them and asks the proxies themselves.
 */
#include "richtext/model/rich_page.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include <algorithm>
#include <cmath>

namespace {

// Parts per block of stored heights. The code that fills the table and both lookups must use the
// same number.
constexpr qint64 kBlock = 25;

} // namespace

RichPage::RichPage(const Ref<RichTextEditor>& control) : RichBase(control) {}

RichPage::~RichPage() = default;

void RichPage::addParagraph(const Ref<RichParagraph>& paragraph, double composePosition)
{
    m_paragraphs.push_back(makeRef<RichParagraphProxy>(getParentControl(), paragraph, m_absolutePage, 0,
                                                       paragraph->getLineCount() - 1, composePosition));
}

void RichPage::addParagraph(const Ref<RichParagraphProxy>& proxy)
{
    m_paragraphs.push_back(proxy);
    proxy->setPage(*this);
}

// The old part is only dropped from the list, not cleared as in removeParagraph().
void RichPage::replaceParagraph(qint64 index, const Ref<RichParagraphProxy>& proxy)
{
    checkIndex(index, getParagraphCount());
    m_paragraphs[size_t(index)] = proxy;
    proxy->setPage(*this);
}

// An id that is not on the page changes nothing.
void RichPage::removeProxy(qint64 proxyId)
{
    const auto found = std::find_if(m_paragraphs.begin(), m_paragraphs.end(),
                                    [proxyId](const auto& proxy) { return proxy->getProxyId() == proxyId; });
    if (found != m_paragraphs.end())
        m_paragraphs.erase(found);
}

// Clearing the part may already take it off this page, through its page number; only that one part leaves.
void RichPage::removeParagraph(qint64 index)
{
    checkIndex(index, getParagraphCount());
    // A Ref of its own keeps the part alive if clear() erases the list's entry, and the search
    // afterwards goes by identity because the index may by then name the next part.
    const Ref<RichParagraphProxy> proxy = m_paragraphs[size_t(index)];
    proxy->clear();
    const auto found = std::find(m_paragraphs.begin(), m_paragraphs.end(), proxy);
    if (found != m_paragraphs.end())
        m_paragraphs.erase(found);
}

// Unlike the methods that check their index, this answers null for one out of range.
Ref<RichParagraphProxy> RichPage::getParagraph(qint64 index) const
{
    return index < 0 || index >= getParagraphCount() ? Ref<RichParagraphProxy>() : m_paragraphs[size_t(index)];
}

qint64 RichPage::getPageLineCount() const
{
    qint64 sum = 0;
    for (const auto& proxy : m_paragraphs)
        sum += proxy->getLineCount();
    return sum;
}

qint64 RichPage::getFirstLineId() const
{
    if (m_paragraphs.empty())
        return -1;
    const auto& first = m_paragraphs.front();
    const auto paragraph = first->getParent();
    if (!paragraph || paragraph->getLineCount() < 1)
        return -1;
    const auto line = paragraph->getLine(first->getLineStart());
    return line ? line->getId() : -1;
}

Ref<RichInsertionOffset> RichPage::getBeginOffset() const
{
    checkIndex(0, getParagraphCount());
    const auto& first = m_paragraphs.front();
    const auto paragraph = first->getParent();
    return RichInsertionOffset::make(getDocument(), paragraph->getAbsoluteIndex(),
                                     paragraph->getLineLength(0, first->getLineStart() - 1), false);
}

Ref<RichInsertionOffset> RichPage::getEndOffset() const
{
    checkIndex(0, getParagraphCount());
    const auto& last = m_paragraphs.back();
    const auto paragraph = last->getParent();
    const qint64 end = last->getLineEnd();
    qint64 offset = paragraph->getLineLength(0, end);
    // If the paragraph goes on after this part, the full length would already be the start of its
    // next line. One less stays on this part's last line: lines of 10 and 12 give 21, not 22.
    if (end < paragraph->getLineCount() - 1)
        offset -= 1;
    return RichInsertionOffset::make(getDocument(), paragraph->getAbsoluteIndex(), offset, false);
}

void RichPage::setInsertionPointToEnd(bool toEnd)
{
    const auto offset = toEnd ? getEndOffset() : getBeginOffset();
    getDocument()->setInsertionPoint(offset.get(), true);
}

bool RichPage::isPointBeforeParagraphs(qint64 y) const
{
    return !m_paragraphs.empty() && m_paragraphs.front()->isPointBeforeParagraph(y);
}

bool RichPage::isPointAfterParagraphs(qint64 y) const
{
    // The flag is true when the last part is not also the first, as only later parts count their
    // space before.
    return !m_paragraphs.empty() && m_paragraphs.back()->isPointAfterParagraph(getParagraphCount() - 1 != 0, y);
}

double RichPage::proxyHeight(qint64 index, bool withSpaceBefore) const
{
    return m_paragraphs[size_t(index)]->getHeight(withSpaceBefore, getParentControl()->getDisplayScale());
}

// Slot 0 stays 0 and slot k holds the height of block k - 1. With 60 parts there are three slots:
// 0, the height of parts 0 to 24, and that of parts 25 to 49. The last block's height is not
// stored. The result and the slots leave out the top margin, which only the parts' own positions
// include.
double RichPage::computePositions()
{
    const qint64 n = getParagraphCount();
    m_positions.assign(size_t(qint64(double(n - 1) / kBlock) + 1), 0);
    const double scale = getParentControl()->getDisplayScale();
    const double offset = getDocument()->getTopMargin() * scale * 72;
    double sum = 0, block = 0;
    size_t k = 0;
    for (qint64 i = 0; i < n; ++i) {
        if (i % kBlock == 0) {
            if (k < m_positions.size())
                m_positions[k] = qint64(block);
            ++k;
            block = 0;
        }
        m_paragraphs[size_t(i)]->setYPosition(offset + sum);
        const double height = proxyHeight(i, i != 0);
        block += height;
        sum += height;
    }
    return sum;
}

// Finds the block to start from and sets `top` to the height above it. With slots 0, 100 and 200,
// y = 250 passes the first 100 and stops before 300, giving block 1 and a top of 100.
qint64 RichPage::findPositionSlot(qint64 y, double& top) const
{
    top = 0;
    const qint64 last = qint64(m_positions.size()) - 1;
    for (qint64 k = 1; k <= last; ++k) {
        if (top + double(m_positions[size_t(k)]) > double(y))
            return k - 1;
        top += double(m_positions[size_t(k)]);
    }
    return std::max<qint64>(last, 0);
}

qint64 RichPage::findParagraphIndex(qint64 y) const
{
    double top = 0;
    qint64 i = findPositionSlot(y, top) * kBlock;
    const qint64 last = getParagraphCount() - 1;
    for (;;) {
        if (i > last)
            return std::max<qint64>(last, 0);
        // The part before i is the first whose bottom reaches y, so a y exactly on a border
        // belongs to the upper part. Past the end the last part is given, and 0 on an empty page.
        if (double(y) <= top)
            return std::max<qint64>(i - 1, 0);
        top += proxyHeight(i, true);
        ++i;
    }
}

// Adds whole blocks from the table, then single parts: index 30 takes slot 1 and the heights of
// parts 25 to 29.
qint64 RichPage::findParagraphPosition(qint64 index) const
{
    const qint64 b = index / kBlock;
    double top = 0;
    for (qint64 k = 1; k <= b; ++k) {
        checkIndex(k, qint64(m_positions.size()));
        top += double(m_positions[size_t(k)]);
    }
    for (qint64 j = b * kBlock; j < index; ++j)
        top += proxyHeight(j, j != 0);
    return qint64(top);
}

Ref<RichParagraphProxy> RichPage::findParagraph(qint64 x, qint64 y, double scale, bool verticalOnly) const
{
    if (m_paragraphs.empty())
        return nullptr;
    const qint64 last = getParagraphCount() - 1;
    qint64 from = 0, to = last;
    // Outside page view the range last drawn is tried first, and the parts around it only when the
    // point lies beyond it. In page view the range is the whole page, so nothing is left to try.
    if (!getParentControl()->isPageViewMode()) {
        from = m_startParagraphNormalMode;
        to = m_endParagraphNormalMode;
    }
    // A range from a drawing of more parts than there are now is searched as far as the parts go.
    from = std::max<qint64>(from, 0);
    to = std::min(to, last);
    if (from > to)
        return nullptr;
    const auto hit = [&](qint64 j) {
        return m_paragraphs[size_t(j)]->isPointInParagraph(j != 0, x, y, verticalOnly, scale);
    };
    for (qint64 j = from; j <= to; ++j)
        if (hit(j))
            return m_paragraphs[size_t(j)];
    if (m_paragraphs[size_t(from)]->isPointBeforeParagraph(y)) {
        // Searches upwards from the range, so the nearest parts are tried first.
        for (qint64 j = from - 1; j >= 0; --j)
            if (hit(j))
                return m_paragraphs[size_t(j)];
        return nullptr;
    }
    if (m_paragraphs[size_t(to)]->isPointAfterParagraph(true, y)) {
        for (qint64 j = to + 1; j <= last; ++j)
            if (hit(j))
                return m_paragraphs[size_t(j)];
    }
    return nullptr;
}

void RichPage::markAllParagraphsDirty()
{
    for (qint64 i = 0; i < getParagraphCount(); ++i)
        if (const auto paragraph = m_paragraphs[size_t(i)]->getParent()) {
            paragraph->setComposeLinesHint(-1);
            paragraph->makeDirty();
        }
}

void RichPage::markVisibleNormalModeParagraphsDirty()
{
    // The stored range can reach past the present parts, so the count ends the loop as well.
    for (qint64 i = m_startParagraphNormalMode; i <= m_endParagraphNormalMode && i < getParagraphCount(); ++i)
        if (const auto paragraph = m_paragraphs[size_t(std::max<qint64>(i, 0))]->getParent()) {
            paragraph->setComposeLinesHint(-1);
            paragraph->makeDirty();
        }
}

void RichPage::audit() const
{
    for (const auto& proxy : m_paragraphs)
        proxy->audit();
}
