// A paragraph's parts on pages, and its lines by index and id.
#include "richtext/model/rich_paragraph.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include <algorithm>
#include <cmath>

void RichParagraph::addFullProxy(qint64 page, double composePosition)
{
    clearProxies(-1);
    m_proxies.push_back(
        makeRef<RichParagraphProxy>(getParentControl(), refTo(this), page, 0, getLineCount() - 1, composePosition));
}

// Appends without clearing, so a split paragraph must get its parts in line order: getProxyLines()
// reads the start of the next part from the last entry.
void RichParagraph::addPartialProxy(qint64 page, qint64 first, qint64 last, double composePosition)
{
    m_proxies.push_back(
        makeRef<RichParagraphProxy>(getParentControl(), refTo(this), page, first, last, composePosition));
}

bool RichParagraph::getProxyLines(qint64 availableHeight, qint64& first, qint64& last, bool reset)
{
    if (reset)
        clearProxies(-1);
    const qint64 lastIndex = getLineCount() - 1;
    first = m_proxies.empty() ? 0 : m_proxies.back()->getLineEnd() + 1;
    if (first > lastIndex)
        return false;
    last = lastIndex;
    double sum = 0;
    for (qint64 i = first; i <= lastIndex; ++i) {
        sum += m_lines[size_t(i)]->getLineHeight(true, 1.0);
        // A line that exactly fills the height counts as not fitting: three lines of 20 in a
        // height of 60 still give 0 to 1.
        if (sum >= double(availableHeight)) {
            if (i == first)
                return false;
            last = i - 1;
            return true;
        }
    }
    return true;
}

// Builds a part that is handed out but not entered in m_proxies, so getProxyById() and
// removeProxy() do not find it. A null answer means that the paragraph has no parts yet or that
// line `first` is too tall.
Ref<RichParagraphProxy> RichParagraph::getProxy(qint64 first, qint64 availableHeight, bool includeBeforeSpace,
                                                double composePosition) const
{
    if (m_proxies.empty() || availableHeight < 1)
        return nullptr;
    const double scale = getParentControl()->getDisplayScale();
    checkIndex(first, getLineCount());
    double total = m_lines[size_t(first)]->getHeight(1.0) * scale;
    if (first == 0 && includeBeforeSpace)
        total += getBeforeParagraphSpaceLength();
    // The fraction is dropped after each line, so it does not add up: heights of 10.6 give 10, 20
    // and 30, not 31.8.
    total = std::trunc(total);
    // The first line may fill the height exactly, while each later one must leave something over.
    // With 20 available and heights of 10.6, the second line reaches 20 and is left out.
    if (double(availableHeight) < total)
        return nullptr;
    qint64 end = first;
    qint64 i = first + 1;
    for (; i < getLineCount(); ++i) {
        total = std::trunc(total + m_lines[size_t(i)]->getHeight(1.0) * scale);
        if (total < double(availableHeight))
            end = i;
        else
            break;
    }
    // The loop ran out of lines rather than room, which is passed on as an open end.
    if (i >= getLineCount())
        end = -1;
    return makeRef<RichParagraphProxy>(getParentControl(), refTo(const_cast<RichParagraph*>(this)), -1, first, end,
                                       composePosition);
}

Ref<RichParagraphProxy> RichParagraph::getProxyById(qint64 id) const
{
    for (const auto& proxy : m_proxies)
        if (proxy->getProxyId() == id)
            return proxy;
    return nullptr;
}

Ref<RichParagraphProxy> RichParagraph::getProxyItem(qint64 index) const
{
    checkIndex(index, getProxyItemCount());
    return m_proxies[size_t(index)];
}

// Answers the page of the first entry, not the lowest page number, and needs at least one part.
qint64 RichParagraph::getFirstProxyPage() const
{
    return getProxyItem(0)->getPage();
}

qint64 RichParagraph::getLastProxyPage() const
{
    return getProxyItem(getProxyItemCount() - 1)->getPage();
}

bool RichParagraph::hasPageProxy(qint64 page) const
{
    return std::any_of(m_proxies.begin(), m_proxies.end(),
                       [page](const auto& proxy) { return proxy->getPage() == page; });
}

// Only the first line of each part is compared. A part left from before the lines were composed again names no line.
bool RichParagraph::hasLineId(qint64 lineId) const
{
    for (const auto& proxy : m_proxies)
        if (const auto line = getLine(proxy->getLineStart()); line && line->getId() == lineId)
            return true;
    return false;
}

// An id that is not in the list changes nothing.
void RichParagraph::removeProxy(qint64 proxyId)
{
    const auto found = std::find_if(m_proxies.begin(), m_proxies.end(),
                                    [proxyId](const auto& proxy) { return proxy->getProxyId() == proxyId; });
    if (found != m_proxies.end())
        m_proxies.erase(found);
}

// Answers null outside the range, unlike the checked access in getProxyItem(). The loops over a
// part's lines stop on that null when the paragraph now has fewer lines than the part names.
Ref<RichLine> RichParagraph::getLine(qint64 index) const
{
    return index < 0 || index >= getLineCount() ? Ref<RichLine>() : m_lines[size_t(index)];
}

// Both ends are included, and a last index below the first gives 0.
qint64 RichParagraph::getLineLength(qint64 firstIndex, qint64 lastIndex) const
{
    qint64 sum = 0;
    for (qint64 i = firstIndex; i <= lastIndex; ++i) {
        checkIndex(i, getLineCount());
        sum += m_lines[size_t(i)]->getLength();
    }
    return sum;
}
