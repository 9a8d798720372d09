// A composed line: building it from cut items, its metrics, hit testing, trimming and dumps.
#include "richtext/model/rich_line.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_utilities.h"

#include <algorithm>
#include <climits>
#include <cmath>

RichLine::RichLine(const Ref<RichTextEditor>& control, const Ref<RichParagraph>& paragraph, qint64 paragraphOffset,
                   double lineSpacing)
    : RichBase(control), m_paragraph(paragraph), m_paragraphOffset(paragraphOffset)
{
    // The empty run put in below makes sure the line always has an item, which itemAtOffset relies
    // on when it falls back to the first one.
    m_id = RichUtilities::getNewID();
    m_lineType = Line_Type::MiddleLine;
    addObject(makeRef<RichStyleRun>(control, true));
    setLineSpacing(lineSpacing);
}

void RichLine::addObject(const Ref<RichObject>& item)
{
    // Only a sole, exactly empty item is replaced, so the constructor's placeholder goes while
    // real content stays. The cached metrics are not reset here: add all items before measuring.
    if (m_items.size() == 1 && m_items.front()->isEmpty(true)) {
        m_items.clear();
        m_length = 0;
    }
    item->setParagraph(m_paragraph.lock());
    // The position comes from the length before this item is counted. With paragraph offset 11 and
    // 4 characters already held, the new item starts at 15.
    item->setPosition(m_paragraphOffset + m_length);
    m_items.push_back(item);
    m_length += item->getLength();
}

void RichLine::addSharedObject(const Ref<RichObject>& item)
{
    addObject(item);
    m_sharedItems = true;
}

void RichLine::ownItems()
{
    if (!m_sharedItems)
        return;
    for (auto& item : m_items)
        if (!item.as<RichTab>()) {
            // Tabs are skipped and stay the paragraph's own. The others become copies, so a Ref
            // taken from m_items before this call still points at the paragraph's item and must be
            // fetched again.
            item = item->clone();
            item->setParagraph(m_paragraph.lock());
        }
    m_sharedItems = false;
    updateLinePositions();
}

void RichLine::setLineType(Line_Type type, double beforeSpace, double afterSpace)
{
    m_lineType = type;
    m_beforeSpace = beforeSpace;
    m_afterSpace = afterSpace;
}

void RichLine::updateLinePositions()
{
    qint64 position = m_paragraphOffset;
    for (const auto& item : m_items) {
        item->setPosition(position);
        position += item->getLength();
    }
}

Ref<RichObject> RichLine::getItem(qint64 index) const
{
    checkIndex(index, getItemCount());
    return m_items[size_t(index)];
}

Ref<RichObject> RichLine::getItemFromOffset(qint64 offset) const
{
    for (const auto& item : m_items)
        if (item->getStartPosition() <= offset && offset <= item->getEndPosition())
            return item;
    return nullptr;
}

bool RichLine::hasTabs() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const auto& item) { return bool(item.template as<RichTab>()); });
}

bool RichLine::isEmpty(bool exact) const
{
    if (m_length == 0)
        return true;
    return std::all_of(m_items.begin(), m_items.end(), [exact](const auto& item) { return item->isEmpty(exact); });
}

// --- Metrics

double RichLine::getAscent(double scale)
{
    // One scale is remembered and -1 means not measured yet. Switching between two scales measures
    // the items again at each switch.
    if (m_ascent < 0 || scale != m_ascentScale) {
        m_ascentScale = scale;
        m_ascent = 0;
        for (const auto& item : m_items)
            m_ascent = std::max(m_ascent, item->getAscent(scale));
    }
    return m_ascent;
}

double RichLine::getHeight(double scale)
{
    if (m_height < 0 || scale != m_heightScale) {
        m_heightScale = scale;
        m_height = 0;
        for (const auto& item : m_items)
            m_height = std::max(m_height, item->getHeight(scale));
    }
    // The cache holds the bare height of the tallest item and the spacing is applied on the way
    // out, so setLineSpacing needs no reset.
    return m_height * m_lineSpacing;
}

double RichLine::getDescent(double scale)
{
    // Extra line spacing ends up below the base line: a height of 20 at spacing 1.5 gives 30, and
    // with an ascent of 16 the descent is 14. The bound of 0 matters when a spacing below 1 makes
    // the line shorter than its ascent.
    return std::max(getHeight(scale) - getAscent(scale), 0.0);
}

double RichLine::getLineHeight(bool includeBeforeSpace, double scale)
{
    // Inches become pixels at 72 to the inch: a space of 0.5 at scale 2 adds 72.
    double height = getHeight(scale) + m_afterSpace * 72 * scale;
    if (includeBeforeSpace)
        height += m_beforeSpace * 72 * scale;
    return height;
}

double RichLine::getWidth(double scale)
{
    // Only the width at scale 1 is kept; isPointInLine needs it.
    if (scale == 1 && m_width >= 0)
        return m_width;
    double sum = 0;
    // Each item is told how much width lies before it in the line.
    for (const auto& item : m_items)
        sum += item->getWidth(scale, sum);
    if (scale == 1)
        m_width = sum;
    return sum;
}

double RichLine::getOffsetWidth(qint64 offset, double scale) const
{
    if (offset < 1)
        return 0;
    offset = std::min(offset, m_length);
    double width = 0;
    qint64 before = 0;
    for (const auto& item : m_items) {
        const qint64 n = item->getLength();
        // Whole items are summed until the one the offset falls in, which is measured in part.
        // With items of 4 and 6 characters, offset 7 takes the first whole and 3 characters of the
        // second.
        if (before + n < offset) {
            width += item->getWidth(scale, width);
            before += n;
        } else {
            width += item->getWidth(1, offset - before, scale, width);
            break;
        }
    }
    return width;
}

const Ref<RichObject>& RichLine::itemAtOffset(qint64 offset) const
{
    qint64 total = 0;
    for (const auto& item : m_items) {
        total += item->getLength();
        // An offset on a border belongs to the item on its left. With items of 4 and 6 characters,
        // 4 finds the first and 5 the second; an offset beyond the length falls back to the first
        // item.
        if (total >= offset)
            return item;
    }
    return m_items.front();
}

double RichLine::getOffsetAscent(qint64 offset, double scale) const
{
    return itemAtOffset(offset)->getAscent(scale);
}

double RichLine::getOffsetDecent(qint64 offset, double scale) const
{
    return itemAtOffset(offset)->getDescent(scale);
}

QString RichLine::getText() const
{
    QString text;
    for (const auto& item : m_items)
        text += item->getText(false);
    return text;
}

// --- Hit testing and selection

qint64 RichLine::findOffset(double x, double scale) const
{
    // A binary search over offsets, comparing x with the whole-pixel width up to each. With 4
    // characters of 10 pixels and x = 17, it tries 2 (20, too far), then 1 (10, too near), and
    // stops with low 2 above high 1.
    const auto roundHalfUp = [](double value) { return std::floor(value + 0.5); };
    const double n = double(m_length);
    double low = 0, high = n;
    double mid = roundHalfUp(n / 2);
    while (low <= high) {
        const double w = std::floor(getOffsetWidth(qint64(mid), scale));
        if (x < w)
            high = mid - 1;
        else if (x == w)
            break;
        else
            low = mid + 1;
        mid = roundHalfUp((low + high) / 2);
    }
    // Rounding up can leave mid one past the last offset that still lies left of x. For x left of
    // the line, high has reached -1 and this makes the result -1.
    if (mid > high)
        mid = high;
    const double a = getOffsetWidth(qint64(mid), scale);
    const double b = getOffsetWidth(qint64(mid) + 1, scale);
    // From the middle of a character on, the offset behind it is nearer. For x = 17 between 10 and
    // 20, 5 <= 7 moves the result from 1 to 2. At or beyond the line's end both widths are equal,
    // so mid goes past the length and the next test applies.
    if ((b - a) / 2 <= x - a)
        mid += 1;
    if (mid > n)
        return m_lineType == Line_Type::LastLine || m_lineType == Line_Type::OnlyLine ? m_length + 1 : m_length;
    return qint64(mid);
}

bool RichLine::isPointInLine(qint64 x, qint64 y, bool verticalOnly) const
{
    if (y < m_top || y > m_bottom)
        return false;
    // The horizontal test fails until getWidth(1) has run, because m_width is -1 before that.
    return verticalOnly || (m_width >= 0 && m_xPos <= x && x <= m_xPos + m_width);
}

bool RichLine::isFirstPositionSelected() const
{
    return !m_items.empty() && m_items.front()->isFirstPositionSelected();
}

bool RichLine::isLastPositionSelected() const
{
    return !m_items.empty() && m_items.back()->isLastPositionSelected();
}

bool RichLine::isLineSelected() const
{
    // The flag was stored by the latest draw, so the answer follows a changed selection only after
    // the line is drawn again.
    if (m_lineType == Line_Type::LastLine && m_selectPilcrow)
        return true;
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->isSelected(); });
}

bool RichLine::getSelectionDimensions(qint64& x, qint64& y, qint64& width, qint64& height) const
{
    // With nothing selected, x and y keep this starting value, so use them only when the answer is
    // true. Widths add up across the selected items while the height is that of the tallest.
    x = y = INT_MAX;
    width = height = 0;
    bool found = false;
    for (const auto& item : m_items) {
        if (!item->isSelected())
            continue;
        double ix, iy, iw, ih;
        item->getSelectionDimensions(ix, iy, iw, ih);
        x = std::min(x, qint64(ix));
        y = std::min(y, qint64(iy));
        width += qint64(iw);
        height = std::max(height, qint64(ih));
        found = true;
    }
    return found;
}

// --- Trimming: the spaces at a line's ends are drawn without underline, strike-through or mark.

namespace {

// The position of the first (or last) character that is no space, from 1; 0 for none.
qint64 firstNonSpace(const QString& text)
{
    // Counts whole code points, so a character stored as a surrogate pair counts once. Two spaces
    // followed by "ab" give 3.
    qint64 position = 0;
    for (const char32_t c : text.toStdU32String()) {
        ++position;
        if (c != U' ')
            return position;
    }
    return 0;
}

qint64 lastNonSpace(const QString& text)
{
    const std::u32string characters = text.toStdU32String();
    for (qint64 i = qint64(characters.size()) - 1; i >= 0; --i)
        if (characters[size_t(i)] != U' ')
            return i + 1;
    return 0;
}

} // namespace

void RichLine::trim(Alignment_Type alignment)
{
    m_alignment = alignment;
    const qint64 last = getItemCount() - 1;
    // Each handler answers true when its end of the line is finished and false to go on to the
    // next item inwards. An underlined run of two spaces, "ab" and two spaces ends up as three
    // items, of which only "ab" keeps its line.
    for (qint64 i = 0; i <= last && i < getItemCount(); ++i)
        if (handleLeadingSpaces(i))
            break;
    // The count is read again because the leading pass may have inserted an item.
    for (qint64 i = getItemCount() - 1; i >= 0; --i)
        if (handleTrailingSpaces(i))
            break;
    // Splitting a run leaves both halves with the positions they were cloned with, so all
    // positions are laid out anew. The line's length does not change.
    updateLinePositions();
}

bool RichLine::handleLeadingSpaces(qint64 index)
{
    if (const auto tab = m_items[size_t(index)].as<RichTab>()) {
        tab->clearLines();
        return false;
    }
    if (const auto run = m_items[size_t(index)].as<RichStyleRun>(); !run || !run->hasLines())
        return false;
    const QString text = m_items[size_t(index)]->getText(false);
    if (text.isEmpty() || !text.startsWith(u' '))
        return true;
    // Must come before the run is fetched for changing: it may replace the items by copies, and
    // the paragraph's own run must keep its lines.
    ownItems();
    const auto run = m_items[size_t(index)].as<RichStyleRun>();
    const qint64 k = firstNonSpace(text);
    // The run is nothing but spaces, so it loses its lines whole and the next item is looked at.
    if (k == 0) {
        run->clearLines();
        return false;
    }
    // For two spaces and "ab", k is 3: the copy keeps characters 1 to 2 without lines, and the run
    // keeps those from 3 on.
    const Ref<RichObject> spaces = run->clone();
    spaces->deleteRight(k - 1);
    spaces->clearLines();
    spaces->setParagraph(m_paragraph.lock());
    m_items.insert(m_items.begin() + index, spaces);
    run->deleteLeft(k);
    return true;
}

bool RichLine::handleTrailingSpaces(qint64 index)
{
    if (!m_items[size_t(index)].as<RichStyleRun>()) {
        // Copies are made only when clearing would change a shared item. A tab is cleared in
        // place, as ownItems would not copy it.
        if (!m_items[size_t(index)].as<RichTab>() && m_items[size_t(index)]->hasLines())
            ownItems();
        m_items[size_t(index)]->clearLines();
        return false;
    }
    if (!m_items[size_t(index)]->hasLines())
        return true;
    const QString text = m_items[size_t(index)]->getText(false);
    if (text.isEmpty() || !text.endsWith(u' '))
        return true;
    ownItems();
    const auto run = m_items[size_t(index)].as<RichStyleRun>();
    const qint64 k = lastNonSpace(text);
    if (k == 0) {
        run->clearLines();
        return false;
    }
    // For "ab" and two spaces, k is 2: the copy keeps the characters from 3 on and goes in behind
    // the run, which keeps 1 to 2.
    const Ref<RichObject> spaces = run->clone();
    spaces->deleteLeft(k + 1);
    spaces->clearLines();
    spaces->setParagraph(m_paragraph.lock());
    m_items.insert(m_items.begin() + index + 1, spaces);
    run->deleteRight(k);
    return true;
}

// --- Dumps

QString RichLine::dump() const
{
    QString text;
    const double scale = getParentControl()->getDisplayScale();
    for (const auto& item : m_items) {
        // A tab is shown with its width at the display scale, measured as if it stood at the
        // line's start.
        if (item.as<RichTab>())
            text += QStringLiteral("<tab-") + QString::number(item->getWidth(scale, 0)) + QStringLiteral(">");
        else
            text += item->getText(false);
    }
    return text;
}

void RichLine::dumpRuns(std::vector<QString>& lines) const
{
    lines.push_back(QStringLiteral("Paragraph offset: ") + QString::number(m_paragraphOffset));
    lines.push_back(QString());
    for (const auto& item : m_items)
        item->dump(lines);
}
