// Finding the item that holds a position, and the paragraph's text and words.
#include "richtext/model/rich_paragraph.h"

#include "richtext/model/rich_object.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_utilities.h"

#include <limits>

namespace {

// The last item holding the position, 0 when none does. With `includeEmpty` an empty item ending there counts,
// which is how a marker or the run that carries a chosen style at the caret is found.
qint64 lastItemHolding(const std::vector<Ref<RichObject>>& items, qint64 position, bool includeEmpty)
{
    for (qint64 i = qint64(items.size()) - 1; i >= 0; --i) {
        const auto& item = items[size_t(i)];
        if (item->getStartPosition() <= position && position <= item->getEndPosition())
            return i;
        if (includeEmpty && item->getLength() == 0 && item->getEndPosition() == position)
            return i;
    }
    return 0;
}

} // namespace

qint64 RichParagraph::findItem(qint64 position, bool includeEmpty) const
{
    if (m_items.empty())
        return -1;
    if (m_items.back()->getEndPosition() < position)
        return getItemCount();
    return lastItemHolding(m_items, position, includeEmpty);
}

// Unlike findItem(), a position beyond the last item answers 0.
qint64 RichParagraph::findItemReverse(qint64 position, bool includeEmpty) const
{
    if (m_items.empty())
        return -1;
    if (position < m_items.front()->getStartPosition())
        return 0;
    return lastItemHolding(m_items, position, includeEmpty);
}

bool RichParagraph::findRunItem(qint64 position, qint64& index, qint64& offset) const
{
    if (position <= 0) {
        index = 0;
        offset = 0;
        return true;
    }
    index = offset = -1;
    if (m_items.size() == 1 && m_items.front()->getLength() == 0)
        return false;
    for (qint64 i = 0; i < getItemCount(); ++i) {
        const auto& item = m_items[size_t(i)];
        if (item->getStartPosition() <= position && position <= item->getEndPosition()) {
            index = i;
            offset = position - item->getStartPosition() + 1;
            return true;
        }
    }
    return false;
}

QString RichParagraph::getText(bool pictures) const
{
    QString& cache = pictures ? m_currentTextWithPictures : m_currentText;
    if (cache.isEmpty()) {
        for (const auto& item : m_items)
            cache += item->getText(pictures);
    }
    return cache;
}

namespace {

// A run gives its characters in the range; a tab or other object at an end of the range gives itself whole.
QString partOf(const RichObject& item, qint64 first, qint64 last)
{
    return item.isMonolithic() ? item.getText(false) : item.getText(first, last);
}

} // namespace

QString RichParagraph::getText(qint64 start, qint64 end) const
{
    // A selection that ends at offset 0 asks for the positions 1 to 0: nothing.
    if (m_items.empty() || end < start || end < 1)
        return {};
    start = std::max<qint64>(start, 1);
    qint64 firstIndex = 0, firstOffset = 0, lastIndex = 0, lastOffset = 0;
    findRunItem(start, firstIndex, firstOffset);
    if (!findRunItem(end, lastIndex, lastOffset)) {
        lastIndex = getItemCount() - 1;
        lastOffset = m_items.back()->getEndPosition();
    }
    if (firstIndex == -1)
        return {};
    if (firstIndex == lastIndex)
        return partOf(*m_items[size_t(firstIndex)], firstOffset, lastOffset);
    const auto& first = *m_items[size_t(firstIndex)];
    QString text = partOf(first, firstOffset, first.getLength());
    for (qint64 i = firstIndex + 1; i < lastIndex; ++i)
        text += m_items[size_t(i)]->getText(false);
    text += partOf(*m_items[size_t(lastIndex)], 1, lastOffset);
    return text;
}

qint64 RichParagraph::getWordCount() const
{
    if (m_wordCountCache != -1)
        return m_wordCountCache;
    qint64 count = 0;
    bool inWord = false;
    for (const char32_t c : getText(false).toStdU32String()) {
        const bool divider = RichUtilities::isWordDivider(QString::fromUcs4(&c, 1));
        if (!divider && !inWord) {
            ++count;
            inWord = true;
        } else if (divider) {
            inWord = false;
        }
    }
    // The cache is four bytes; a count beyond it is counted again each time.
    if (count <= std::numeric_limits<qint32>::max())
        m_wordCountCache = qint32(count);
    return count;
}

bool RichParagraph::HasContent() const
{
    if (m_items.empty())
        return false;
    if (m_items.size() >= 2)
        return true;
    const auto& only = m_items.front();
    if (const auto run = only.as<RichStyleRun>())
        return run->getLength() > 0;
    return bool(only.as<RichTab>());
}
