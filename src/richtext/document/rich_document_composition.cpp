// Page view: the dirty paragraphs break into lines, their lines are spread over pages of the page size as parts, and
// the pages are rebuilt from the parts, from two pages before the first changed paragraph on. Heights are points.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"
#include "richtext/model/rich_utilities.h"

#include <algorithm>
#include <climits>

// Rebuilds the index set from the paragraphs' own flags, so that each index matches the
// paragraph's present place in the list.
void RichDocument::scanForDirtyParagraphs()
{
    dirtyIndexes.clear();
    for (qint64 i = 0; i < getParagraphCount(); ++i)
        if (paragraphs[size_t(i)]->isDirty())
            dirtyIndexes.insert(i);
}

// Drops the collected indexes and flags every paragraph instead. The margin setters also set
// `layoutInvalid`, which makes the next page view composition gather the indexes again from those
// flags.
void RichDocument::markAllParagraphsDirty()
{
    dirtyIndexes.clear();
    // Whatever a paragraph was told of its next edit, all of its lines are composed anew.
    for (const auto& paragraph : paragraphs) {
        paragraph->setComposeLinesHint(-1);
        paragraph->makeDirty();
    }
}

void RichDocument::setDisplayMargins(const RichUtilities::DisplayMargins& value)
{
    margins = value;
    markAllParagraphsDirty();
    layoutInvalid = true;
}

void RichDocument::setDocumentMargins(const RichUtilities::DocumentMargins& value)
{
    docMargins = value;
    adjustClippingPage();
    markAllParagraphsDirty();
    layoutInvalid = true;
}

// Keeps a page break off the first paragraph by putting an empty paragraph with the default style
// ahead of it. The break then belongs to paragraph 1, where composePageProxies heeds it; at index
// 0 it is ignored.
void RichDocument::checkFirstParagraph()
{
    if (paragraphs.empty() || !paragraphs.front()->getPageBreak())
        return;
    insertParagraph(0, makeRef<RichParagraph>(getParentControl(), 0, defaultParagraphStyle->getId()));
    markAllParagraphsDirty();
}

void RichDocument::clearPages()
{
    for (const auto& page : pages)
        page->clear();
    pages.clear();
}

// Gives an emptied page to fill: the existing one when `page` is in range, otherwise a new one at
// the end of the list. The number asked for does not place a new page; with three pages, asking
// for page 7 yields page 3.
Ref<RichPage> RichDocument::addNewPage(qint64 page)
{
    if (page >= 0 && page < getNumberOfPages()) {
        pages[size_t(page)]->clear();
        return pages[size_t(page)];
    }
    // The editor's owner may supply its own page object; a plain one otherwise.
    const auto control = getParentControl();
    Ref<RichPage> added = control ? control->callNewPage() : nullptr;
    if (!added)
        added = makeRef<RichPage>(control);
    pages.push_back(added);
    added->setAbsolutePage(getNumberOfPages() - 1);
    return added;
}

// Runs the three stages in order: lines, then parts, then pages, each reading what the one before
// has set. When line counts and heights came out the same, only the changed paragraphs are placed
// again and the pages further down stay as they are.
void RichDocument::composePageViewPages()
{
    // Marks keyed by index went stale when paragraphs came or went: the paragraphs' own flags tell.
    if (layoutInvalid) {
        scanForDirtyParagraphs();
        allPagesDirty = true;
        layoutInvalid = false;
    }
    const qint64 lastParagraph = getParagraphCount() - 1;
    qint64 first = 0, last = 0;
    bool changed = true;
    if (allPagesDirty) {
        allPagesDirty = false;
        if (hasDirtyParagraphs())
            composeParagraphs(first, last, changed);
        // A paragraph without parts is one that no page view has placed yet.
        for (qint64 i = 0; i < first; ++i)
            if (paragraphs[size_t(i)]->getProxyItemCount() == 0) {
                first = i;
                break;
            }
        composePageProxies(first, lastParagraph, true);
        changed = true;
    } else {
        if (!hasDirtyParagraphs())
            return;
        // `changed` tells whether a paragraph took another height or line count. If so, everything
        // after it may shift, and the parts and pages are redone to the document's end.
        composeParagraphs(first, last, changed);
        composePageProxies(first, last, changed);
    }
    const qint64 firstPage = std::max<qint64>(getParagraph(first)->getFirstProxyPage() - 2, 0);
    // Without a change the rebuild stops two pages past the last composed paragraph.
    const qint64 lastPage = getParagraph(changed ? lastParagraph : last)->getLastProxyPage() + 2;
    composePagePages(firstPage, lastPage, changed);
}

// Composes the dirty paragraphs but places parts and fills pages from the very start, unlike page
// view composition, which starts near the first change.
void RichDocument::composePartial()
{
    if (paragraphs.empty())
        return;
    qint64 first = 0, last = 0;
    bool changed = false;
    composeParagraphs(first, last, changed);
    composePageProxies(0, getParagraphCount() - 1, changed);
    composePagePages(0, paragraphs.back()->getLastProxyPage(), changed);
}

void RichDocument::scale()
{
    markAllParagraphsDirty();
    notifyChangeScale();
}

void RichDocument::notifyChangeScale()
{
    for (const auto& paragraph : paragraphs)
        paragraph->notifyChangeScale();
}

void RichDocument::clearParagraphProxies()
{
    for (const auto& paragraph : paragraphs)
        paragraph->clearProxies(-1);
}

// Breaks the dirty paragraphs into lines and reports the range they span. `changed` becomes true
// once one of them differs in line count or in height from before. With nothing composed, `first`
// and `last` both come back as 0.
void RichDocument::composeParagraphs(qint64& first, qint64& last, bool& changed)
{
    changed = false;
    first = INT_MAX;
    last = -1;
    // The set is taken over whole before the loop, so a mark made while composing goes into the
    // emptied member and does not disturb the iteration.
    const std::set<qint64> keys = std::move(dirtyIndexes);
    dirtyIndexes.clear();
    for (const qint64 index : keys) {
        const auto paragraph = getParagraph(index);
        // An index can outlive its paragraph; such a mark is skipped.
        if (!paragraph)
            continue;
        const qint64 lines = paragraph->getLineCount();
        const double height = paragraph->getHeight(true);
        paragraph->composeLines();
        changed = changed || lines != paragraph->getLineCount() || height != paragraph->getHeight(true);
        first = std::min(first, paragraph->getAbsoluteIndex());
        last = std::max(last, paragraph->getAbsoluteIndex());
    }
    if (first == INT_MAX)
        first = 0;
    if (last == -1)
        last = first;
}

// Lays paragraphs `first` to `last` down the pages as parts, each with a page number and a
// position in points from the top of the text area. `toEnd` replaces `last` with the document's
// last paragraph.
void RichDocument::composePageProxies(qint64 first, qint64 last, bool toEnd)
{
    const double available = RichUtilities::getScaledLength(getMarginHeight(), 1.0, 72.0);
    if (toEnd)
        last = getParagraphCount() - 1;
    first = std::clamp<qint64>(first, 0, getParagraphCount() - 1);
    qint64 page = 0;
    double position = 0;
    // Continues below the last part of the paragraph before. If that part lies on page 2 at 300
    // and is 40 high, placing resumes on page 2 at 340. A predecessor without parts leaves the
    // start at the top of page 0.
    if (first > 0) {
        const auto before = getParagraph(first - 1);
        const qint64 parts = before->getProxyItemCount();
        if (parts > 0) {
            const auto part = before->getProxyItem(parts - 1);
            page = part->getPage();
            position = part->getComposePosition() + partHeight(*before, *part);
        }
    }
    for (qint64 i = first; i <= last; ++i) {
        const auto& paragraph = paragraphs[size_t(i)];
        paragraph->clearProxies(-1);
        const bool pageBreak = paragraph->getPageBreak() && i > 0;
        if (pageBreak) {
            ++page;
            position = 0;
        }
        const double height = paragraph->getHeight(!pageBreak);
        if (position + height <= available) {
            paragraph->addFullProxy(page, position);
            position += height;
            continue;
        }
        // Split by lines: as many as fit below `position`, the rest on the next pages. A line that does not fit
        // even on an empty page stands alone on one.
        const qint64 lines = paragraph->getLineCount();
        qint64 line = 0;
        while (line < lines) {
            double sum = 0;
            qint64 end = line - 1;
            while (end + 1 < lines) {
                const double next = paragraph->getLine(end + 1)->getLineHeight(true, 1.0);
                // The sum has to stay below the room left, rounded down. With 20.5 points left and
                // lines of 10 points, the first line is taken (10 < 20) and the second is not (20
                // >= 20).
                if (sum + next >= std::floor(available - position))
                    break;
                sum += next;
                ++end;
            }
            // Not one line fitted. On a page already in use the same line is tried again at the
            // top of the next; at the top of a page it is taken regardless, or the loop would
            // never end.
            if (end < line) {
                if (position > 0) {
                    ++page;
                    position = 0;
                    continue;
                }
                end = line;
            }
            paragraph->addPartialProxy(page, line, end, position);
            const auto part = paragraph->getProxyItem(paragraph->getProxyItemCount() - 1);
            // Measured from the part just added, because its height depends on whether it opens
            // the page.
            position += partHeight(*paragraph, *part);
            line = end + 1;
            // After the last line the page stays open, so the next paragraph can follow on it.
            if (line < lines) {
                ++page;
                position = 0;
            }
        }
    }
}

// A part's height with the paragraph's space before where the part does not open its page.
double RichDocument::partHeight(const RichParagraph& paragraph, const RichParagraphProxy& part) const
{
    return paragraph.getHeight(part.getComposePosition() > 0, part.getLineStart(), part.getLineEnd(), 1.0);
}

// Refills pages from `firstPage` on with the parts that name them. Parts must already be placed,
// since their page numbers alone decide where they go. Pages after `lastPage` keep their content
// unless `toEnd` is set.
void RichDocument::composePagePages(qint64 firstPage, qint64 lastPage, bool toEnd)
{
    if (paragraphs.empty())
        return;
    // A start equal to the page count is allowed and makes addNewPage append one.
    firstPage = std::clamp<qint64>(firstPage, 0, getNumberOfPages());
    const qint64 startParagraph = findStartParagraph(firstPage);
    Ref<RichPage> current = addNewPage(firstPage);
    qint64 number = current->getAbsolutePage();
    std::vector<Ref<RichPage>> rebuilt{current};
    for (qint64 i = startParagraph; i < getParagraphCount(); ++i) {
        const auto& paragraph = paragraphs[size_t(i)];
        for (qint64 k = 0; k < paragraph->getProxyItemCount(); ++k) {
            const auto part = paragraph->getProxyItem(k);
            const qint64 p = part->getPage();
            // The start paragraph may begin on an earlier page that is not being rebuilt; those
            // parts are passed over.
            if (p < number)
                continue;
            if (p > number) {
                if (p >= getNumberOfPages()) {
                    // Pages are appended until page `p` exists. With three pages and a part on
                    // page 4, pages 3 and 4 are added and `current` ends as page 4.
                    while (getNumberOfPages() <= p)
                        current = addNewPage(getNumberOfPages());
                } else if (p > lastPage && !toEnd) {
                    break;
                } else {
                    current = addNewPage(p);
                }
                number = p;
                rebuilt.push_back(current);
            }
            current->addParagraph(part);
        }
    }
    const auto& lastPart = paragraphs.back();
    if (lastPart->getProxyItemCount() > 0) {
        const qint64 end = lastPart->getLastProxyPage();
        // Once the text takes fewer pages, those after the last paragraph's last part are removed.
        while (getNumberOfPages() - 1 > end) {
            pages.back()->clear();
            pages.pop_back();
        }
    }
    // Positions are computed when the pages are full. A rebuilt page may have been cut off just
    // above, hence the check of its number.
    for (const auto& page : rebuilt)
        if (page->getAbsolutePage() < getNumberOfPages())
            page->computePositions();
}
