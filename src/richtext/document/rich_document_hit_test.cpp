// From points of the view to text positions and back, on the layout of the latest composition and the boxes of the
// latest drawing: the page by arithmetic, the part on it by the page, the line and character by the part.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include "platform/base/exception.h"

#include <cmath>

namespace {

// Without an editor the zoom is 1, so a document with no control can still be measured in its own
// pixels.
double zoomOf(const RichTextEditor* control)
{
    return control ? control->getScale() : 1.0;
}

// The position at a page point inside a part, with the bias the part gives it.
Ref<RichInsertionOffset> positionInPart(const RichDocument& doc, const RichParagraphProxy& part, qint64 px, qint64 py)
{
    qint64 first = 0, last = 0;
    // A paragraph may be split over several pages, so the search is kept to the lines this part
    // holds. The offset that comes back counts in the whole paragraph, which is why it is paired
    // with the parent's absolute index below; that index has to be up to date, so renumbering must
    // come before hit testing.
    part.getStartAndEndLines(first, last);
    bool bias = false;
    const qint64 n = part.findOffset(px, py, first, last, bias);
    return RichInsertionOffset::make(refTo(const_cast<RichDocument*>(&doc)), part.getParent()->getAbsoluteIndex(), n,
                                     bias);
}

} // namespace

// In page view the point is first made absolute by adding the scrolling, then divided by the
// height of a page with the gap under it. With a page height of 1000, a gap of 10 and zoom 0.5 a
// page takes 510; an absolute y of 1200 gives page 2, whose top is 1020, so 180 is left, and
// dividing by the zoom makes py 360. The page can be negative or past the last one, so callers
// check it.
void RichDocument::convertDisplayToPageCoordinates(qint64 x, qint64 y, qint64& page, qint64& px, qint64& py) const
{
    const auto control = getParentControl();
    const double zoom = zoomOf(control.get());
    const qint64 scrolled = control ? std::abs(control->getYDisplayPosition()) : 0;
    if (control && control->isPageViewMode()) {
        const qint64 absolute = scrolled + y;
        const double span = double(getPageHeightLength()) * zoom + double(pageSpace);
        // Rounds down instead of towards zero, so that a point above the first page gives -1 and
        // not page 0.
        page = span > 0 ? qint64(std::floor(double(absolute) / span)) : 0;
        px = x - control->getXDisplayPosition();
        py = absolute - getPageTop(page, zoom);
        // Only a zoom below 1 is taken out of the coordinates. From 1 upwards they stay in zoomed
        // pixels, and the callers hand the display scale on to the search for the part.
        if (zoom < 1) {
            px = qint64(double(px) / zoom);
            py = qint64(double(py) / zoom);
        }
        return;
    }
    // The parts add the horizontal scrolling of the continuous page themselves. Zoomed out, the page is drawn smaller
    // than it is, while the scrolling counts in the page's own pixels.
    page = 0;
    px = zoom < 1 ? qint64(double(x) / zoom) : x;
    py = (zoom < 1 ? qint64(double(y) / zoom) : y) + scrolled;
}

// The forgiving search, used to place the caret: a point below all pages answers the end of the
// last page, and one above or below the parts of a page answers the beginning or end of that page.
// Null is left for a document without pages, a point above the first page, an empty last page when
// the point lies below it, or a point the page places neither before nor after its parts.
Ref<RichInsertionOffset> RichDocument::findInsertionOffset(qint64 x, qint64 y) const
{
    qint64 page = 0, px = 0, py = 0;
    convertDisplayToPageCoordinates(x, y, page, px, py);
    if (pages.empty() || page < 0)
        return nullptr;
    if (page >= getNumberOfPages())
        return pages.back()->getParagraphCount() > 0 ? pages.back()->getEndOffset() : nullptr;
    const auto& target = pages[size_t(page)];
    const auto control = getParentControl();
    const auto part = target->findParagraph(px, py, control->getDisplayScale(), true);
    if (!part) {
        if (target->isPointBeforeParagraphs(py))
            return target->getBeginOffset();
        if (target->isPointAfterParagraphs(py))
            return target->getEndOffset();
        return nullptr;
    }
    return positionInPart(*this, *part, px, py);
}

// On failure both the caret and `bias` keep their values, so the caller may pass in a bias it
// still needs.
bool RichDocument::findInsertionPoint(qint64 x, qint64 y, bool& bias)
{
    const auto position = findInsertionOffset(x, y);
    if (!position)
        return false;
    bias = position->bias;
    insertionPoint->setInsertionPoint(position.get(), true);
    return true;
}

// The strict counterpart of findInsertionOffset: a point that meets no part of its page gives null
// and is not moved to the nearest end.
Ref<RichInsertionOffset> RichDocument::findCharacterOffset(qint64 x, qint64 y) const
{
    qint64 page = 0, px = 0, py = 0;
    convertDisplayToPageCoordinates(x, y, page, px, py);
    if (page < 0 || page >= getNumberOfPages())
        return nullptr;
    const auto part = pages[size_t(page)]->findParagraph(px, py, getParentControl()->getDisplayScale(), true);
    if (!part)
        return nullptr;
    return positionInPart(*this, *part, px, py);
}

// As findCharacterOffset, but a point to the right of the page's scaled width is refused first.
// The points are converted twice, here for the width and again in the call, because that call
// takes view coordinates.
Ref<RichInsertionOffset> RichDocument::findXYOffset(qint64 x, qint64 y) const
{
    qint64 page = 0, px = 0, py = 0;
    convertDisplayToPageCoordinates(x, y, page, px, py);
    if (getPageWidthLength() * getParentControl()->getDisplayScale() < double(px))
        return nullptr;
    return findCharacterOffset(x, y);
}

// Lines outside the paragraph are answered and not refused: 0 for a negative line, the length plus
// one for a line past the last. An x at or beyond the right end of the last line counts the lines
// up to it and adds one, so it lands behind the text and not on its last character.
qint64 RichDocument::findLineOffset(const RichParagraph& paragraph, qint64 x, qint64 line, double scale) const
{
    if (line < 0)
        return 0;
    if (line >= paragraph.getLineCount())
        return paragraph.getLength() + 1;
    const auto target = paragraph.getLine(line);
    if (line == paragraph.getLineCount() - 1 && target->getWidth(scale) <= double(x))
        return paragraph.getLineLength(0, line) + 1;
    return target->getParagraphOffset() + paragraph.findOffsetInLine(line, x, scale) - 1;
}

// Walks the list, so the time grows with the number of paragraphs. Ids stay with a paragraph while
// its index changes, and -1 means that no paragraph has this id.
qint64 RichDocument::findParagraphIndex(qint64 id) const
{
    for (qint64 i = 0; i < getParagraphCount(); ++i)
        if (paragraphs[size_t(i)]->getId() == id)
            return i;
    return -1;
}

qint64 RichDocument::findParagraphOffset(qint64 id) const
{
    const qint64 index = findParagraphIndex(id);
    return index < 0 ? -1 : getParagraphStart(index);
}

// Adds up the heights of the paragraphs in front of the one asked for. The first paragraph is
// measured with a different flag from the others, so it cannot be folded into the loop. The sum is
// cut to whole pixels at each step: two heights of 10.6 give 10 and then 20, not 21. An unknown id
// gives -1.
qint64 RichDocument::findParagraphHeightOffset(qint64 id) const
{
    if (paragraphs.empty())
        return -1;
    if (paragraphs.front()->getId() == id)
        return 0;
    qint64 height = qint64(paragraphs.front()->getHeight(false));
    for (qint64 i = 1; i < getParagraphCount(); ++i) {
        if (paragraphs[size_t(i)]->getId() == id)
            return height;
        height = qint64(double(height) + paragraphs[size_t(i)]->getHeight(true));
    }
    return -1;
}

// The line is found first, because the pages of a split paragraph are told apart by the lines
// their parts hold. A hint of 5 looks at pages 4 to 6 and falls back to all pages if the line has
// moved further. When nothing is found the answer is 0, which a caller cannot tell from a real hit
// on the first page.
qint64 RichDocument::findParagraphPage(const RichParagraph& paragraph, qint64 offset, bool bias, qint64 hint) const
{
    qint64 line = 0, lineOffset = 0;
    paragraph.findLine(0, offset, bias, line, lineOffset);
    const auto search = [&](qint64 from, qint64 to) -> qint64 {
        for (qint64 p = std::max<qint64>(from, 0); p <= std::min(to, getNumberOfPages() - 1); ++p) {
            const auto& page = pages[size_t(p)];
            for (qint64 k = 0; k < page->getParagraphCount(); ++k) {
                const auto part = page->getParagraph(k);
                const auto parent = part->getParent();
                if (parent && parent->getId() == paragraph.getId() && part->getLineStart() <= line &&
                    line <= part->getLineEnd())
                    return p;
            }
        }
        return -1;
    };
    qint64 found = hint < 0 ? search(0, getNumberOfPages() - 1) : search(hint - 1, hint + 1);
    if (found < 0)
        found = search(0, getNumberOfPages() - 1);
    return std::max<qint64>(found, 0);
}

// Halves the list by the pages of the paragraphs' parts, which needs those pages to rise with the
// index. From a hit it walks back over the paragraphs that also touch the page and stops at the
// one before them. With ten paragraphs and 4 to 7 on the page, the first probe is 4 and the answer
// 3; if paragraph 0 is on the page, the answer is 0.
qint64 RichDocument::findStartParagraph(qint64 page) const
{
    qint64 hi = getParagraphCount() - 1, lo = 0;
    if (hi < 0)
        return 0;
    qint64 n = hi / 2;
    while (lo <= hi) {
        const auto& paragraph = paragraphs[size_t(n)];
        // A paragraph without parts has no page to compare with, so the halving cannot go on and
        // the search settles here.
        if (paragraph->getProxyItemCount() == 0 || paragraph->hasPageProxy(page))
            break;
        if (page < paragraph->getFirstProxyPage())
            hi = n - 1;
        else
            lo = n + 1;
        n = (hi - lo) / 2 + lo;
        if (n < 0 || n >= getParagraphCount())
            break;
    }
    // The halving may leave the index one past the list, so it is brought back before it is used.
    n = std::clamp<qint64>(n, 0, getParagraphCount() - 1);
    while (n >= 0 && paragraphs[size_t(n)]->hasPageProxy(page))
        --n;
    return std::max<qint64>(n, 0);
}

// Takes a y that already includes the scrolling. The result is not held to the number of pages;
// markAllVisibleParagraphsDirty does that itself.
qint64 RichDocument::findVisiblePage(qint64 y) const
{
    const auto control = getParentControl();
    if (!control || !control->isPageViewMode())
        return 0;
    const qint64 span = qint64(control->getScale() * double(getPageHeightLength()) + double(pageSpace));
    return span > 0 ? y / span : 0;
}

// The gap between pages keeps its size at any scale. The product is cut to whole pixels only at
// the end, so fractions do not add up: height 333, scale 0.5 and gap 10 put page 2 at 353, where
// cutting 176.5 first would give 352.
qint64 RichDocument::getPageTop(qint64 page, double scale) const
{
    return qint64(double(page) * (double(getPageHeightLength()) * scale + double(pageSpace)));
}

qint64 RichDocument::getStartOfPageDistance(qint64 page) const
{
    return getPageTop(page, zoomOf(getParentControl().get()));
}

// In page view the last page also counts a gap below it. In the continuous view zooming in leaves
// the height's share as it is and enlarges only the margins' share.
double RichDocument::getTotalPageLength() const
{
    const auto control = getParentControl();
    const double zoom = zoomOf(control.get());
    if (control && control->isPageViewMode())
        return double(getNumberOfPages()) * (zoom * double(getPageHeightLength()) + double(pageSpace));
    return double(getPageHeightLength()) * std::min(zoom, 1.0) + (margins.top + margins.bottom) * 72 * zoom;
}

qint64 RichDocument::getLineCount() const
{
    qint64 count = 0;
    for (const auto& paragraph : paragraphs)
        count += paragraph->getLineCount();
    return count;
}

// The length of the first `count` paragraphs. With lengths 5, 3 and 7 a count of 2 gives 8; a
// count equal to the number of paragraphs is allowed and gives the whole length, 15, while a
// larger one throws.
qint64 RichDocument::getParagraphStart(qint64 count) const
{
    if (count > getParagraphCount())
        throwOutOfBounds(count, getParagraphCount());
    qint64 sum = 0;
    for (qint64 i = 0; i < count; ++i)
        sum += paragraphs[size_t(i)]->getLength();
    return sum;
}

// Forgives positions outside the text: with lengths 5, 3 and 7 the position 9 in paragraph 1 is
// held to 3 and gives 8.
qint64 RichDocument::insertionPointToOffset(qint64 paragraph, qint64 offset) const
{
    if (paragraph < 0)
        return 0;
    // Past the last paragraph the whole length.
    const qint64 sum = getParagraphStart(std::min(paragraph, getParagraphCount()));
    if (paragraph >= getParagraphCount())
        return sum;
    return sum + std::min(std::max<qint64>(offset, 0), paragraphs[size_t(paragraph)]->getLength());
}

// True at the beginning of a line. With lines of 10 and 8 characters the offsets 0 and 10 answer
// true and 12 false; 18, the end of the last line, is also false, as no line begins there.
bool RichDocument::isOffsetBetweenLines(const RichInsertionOffset& position) const
{
    if (position.offset == 0)
        return true;
    const auto paragraph = getParagraph(position.paragraph);
    if (!paragraph)
        return false;
    qint64 start = 0;
    for (qint64 i = 0; i < paragraph->getLineCount(); ++i) {
        if (start >= position.offset)
            return start == position.offset;
        start += paragraph->getLine(i)->getLength();
    }
    return false;
}

// Without a selection both ends are the line of the caret, where the bias decides between two
// lines meeting at the offset. With one, the lines are found by their selected marks, so those
// marks must belong to the current selection.
void RichDocument::findSelectionLines(qint64& startParagraph, qint64& startLine, qint64& endParagraph,
                                      qint64& endLine) const
{
    if (!isSelected()) {
        const auto caret = getInsertionOffset();
        const auto paragraph = getParagraph(caret->paragraph);
        qint64 line = 0, lineOffset = 0;
        if (paragraph)
            paragraph->findLine(0, caret->offset, caret->bias, line, lineOffset);
        startParagraph = endParagraph = caret->paragraph;
        startLine = endLine = line;
        return;
    }
    Ref<RichInsertionOffset> start, end;
    getSelectionRange(start, end);
    // A selection made backwards has its ends the other way round, and the code below counts on
    // start coming first.
    if (start->compare(end.get()) > 0)
        std::swap(start, end);
    startParagraph = start->paragraph;
    endParagraph = end->paragraph;
    const auto first = getParagraph(startParagraph);
    startLine = first ? std::max<qint64>(first->getLineCount() - 1, 0) : 0;
    for (qint64 i = 0; first && i < first->getLineCount(); ++i)
        if (first->getLine(i)->isLineSelected()) {
            startLine = i;
            break;
        }
    // An end at the very beginning of a paragraph covers nothing of it, so the selection is taken
    // to end on the last line of the paragraph before.
    if (end->isBeginningOfParagraph()) {
        if (endParagraph > 0) {
            --endParagraph;
            const auto previous = getParagraph(endParagraph);
            endLine = previous ? std::max<qint64>(previous->getLineCount() - 1, 0) : 0;
        } else {
            endLine = 0;
        }
        return;
    }
    const auto last = getParagraph(endParagraph);
    for (qint64 i = last ? last->getLineCount() - 1 : -1; i >= 0; --i)
        if (last->getLine(i)->isLineSelected()) {
            endLine = i;
            return;
        }
}
