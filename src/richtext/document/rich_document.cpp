/*
 * Keeps a document's paragraphs, styles and selection, and lays the paragraphs out for the view.
 * Edits renumber the paragraphs that moved and set layoutInvalid, or mark a single paragraph
 * dirty; the layout itself waits for compose. That picks page view or the continuous page, and on
 * the continuous page either redoes everything or replaces just the dirty parts. The caret comes
 * last, because it looks up its place in the finished layout.
 */
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include "platform/base/exception.h"

namespace {

constexpr double kDefaultAfterSpace = 0.15;

// The style of new paragraphs: the one the editor's owner supplies, or one of the editor's default font, size and
// colour with a little space after the paragraph. Either way it has id 0.
Ref<RichParagraphStyle> createDefaultParagraphStyle(const Ref<RichTextEditor>& control)
{
    auto style = control ? control->callDefaultParagraphStyle() : nullptr;
    if (!style) {
        style = makeRef<RichParagraphStyle>(control, QString());
        style->setFontName(control->DefaultFont);
        style->setFontSize(control->DefaultFontSize);
        style->setTextColor(control->DefaultTextColor);
        style->setAfterSpace(kDefaultAfterSpace);
    }
    // Set on a supplied style too. New paragraphs take this id, and getParagraphStyleById(0) leads
    // back to the default style as long as no named style has id 0.
    style->setId(0);
    return style;
}

} // namespace

RichDocument::RichDocument(const Ref<RichTextEditor>& control) : RichBase(control, nullptr)
{
    setOwners(control, refTo(this));
    insertionPoint = makeRef<RichInsertionPoint>(control, refTo(this), true);
    defaultParagraphStyle = createDefaultParagraphStyle(control);
    selectStart = makeRef<RichInsertionOffset>(refTo(this));
    selectEnd = makeRef<RichInsertionOffset>(refTo(this));
    selectStart->clear();
    selectEnd->clear();
    computeBorderColors(control ? control->BackgroundColor : QColor(160, 173, 205));
    if (control)
        setMonitorPixelsPerInch(qint64(control->GetMonitorPixelsPerInch()));
    startThreads();
}

// Defined here because the header only declares RichUpdateDataTimer, and unique_ptr needs the
// complete type to delete it.
RichDocument::~RichDocument() = default;

Ref<RichParagraph> RichDocument::getParagraph(qint64 index) const
{
    return index >= 0 && index < getParagraphCount() ? paragraphs[std::size_t(index)] : nullptr;
}

void RichDocument::appendParagraph(const Ref<RichParagraph>& paragraph)
{
    insertParagraph(getParagraphCount(), paragraph);
}

void RichDocument::insertParagraph(qint64 index, const Ref<RichParagraph>& paragraph)
{
    // An index outside the list is pulled to its nearest end: 9 in a document of 3 paragraphs
    // appends at 3.
    index = std::clamp<qint64>(index, 0, getParagraphCount());
    paragraphs.insert(paragraphs.begin() + index, paragraph);
    renumberParagraphs(index);
    layoutInvalid = true;
}

void RichDocument::removeParagraph(qint64 index)
{
    // Checked rather than clamped as in insertParagraph, since clamping would remove a paragraph
    // nobody asked for.
    checkIndex(index, getParagraphCount());
    paragraphs.erase(paragraphs.begin() + index);
    renumberParagraphs(index);
    layoutInvalid = true;
}

void RichDocument::removeAllParagraphs()
{
    // dirtyIndexes may keep old entries; composeDirtyParagraphs skips those beyond the list.
    paragraphs.clear();
    layoutInvalid = true;
}

void RichDocument::renumberParagraphs(qint64 from)
{
    for (qint64 i = std::max<qint64>(from, 0); i < getParagraphCount(); ++i)
        paragraphs[std::size_t(i)]->setAbsoluteIndex(i);
}

Ref<RichCharacterStyle> RichDocument::getCharacterStyle(qint64 id) const
{
    return lookup(characterStyles, id);
}

void RichDocument::addCharacterStyle(const Ref<RichCharacterStyle>& style)
{
    if (!style)
        throwNilObject();
    // A style with the same id is replaced. The key is the id at this moment, so a later change of
    // the style's id does not move the entry.
    characterStyles[style->getId()] = style;
}

Ref<RichParagraphStyle> RichDocument::getParagraphStyle(const QString& name) const
{
    const auto found = paragraphStyles.find(name);
    return found != paragraphStyles.end() ? found->second : defaultParagraphStyle;
}

Ref<RichParagraphStyle> RichDocument::getParagraphStyleById(qint64 id) const
{
    // The map is ordered by name, so this is a linear walk, and of two styles with the same id the
    // first in that order wins.
    for (const auto& [name, style] : paragraphStyles)
        if (style->getId() == id)
            return style;
    return defaultParagraphStyle;
}

void RichDocument::addParagraphStyle(const Ref<RichParagraphStyle>& style)
{
    if (!style)
        throwNilObject();
    paragraphStyles[style->getStyleName()] = style;
}

void RichDocument::removeAllStyles()
{
    // The default paragraph style stays, so both paragraph style lookups still have an answer.
    characterStyles.clear();
    paragraphStyles.clear();
}

bool RichDocument::isSelected() const
{
    // Two set ends at the same position count as no selection.
    return selectStart->isSet() && selectEnd->isSet() && selectStart->compare(selectEnd.get()) != 0;
}

void RichDocument::getSelectionRange(Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end) const
{
    // Clones, so callers may swap or keep them: deleteSelected still reads its start after
    // clearSelection has unset the originals.
    start = selectStart->clone();
    end = selectEnd->clone();
}

void RichDocument::setSelectionRange(const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    // A reversed range is not turned round but drops the selection, which also raises the change
    // event.
    if (start.compare(&end) > 0) {
        clearSelection();
        return;
    }
    selectStart->copy(start);
    selectEnd->copy(end);
    RichInsertionOffset::setRelativeEndBias(*selectStart, *selectEnd);
    if (const auto control = getParentControl())
        control->callSelectionChangedEvent();
}

void RichDocument::clearSelection()
{
    selectStart->clear();
    selectEnd->clear();
    if (const auto control = getParentControl())
        control->callSelectionChangedEvent();
}

void RichDocument::compose()
{
    const auto control = getParentControl();
    const qint64 pageCount = getNumberOfPages();
    // A document without paragraphs takes the other branch even in page view, so its first
    // paragraph later causes a full page layout.
    if (control && control->isPageViewMode() && !paragraphs.empty()) {
        // The parts of the continuous page hold no place on a page: everything is placed anew.
        if (!composedInPageView) {
            clearPages();
            markAllParagraphsDirty();
            allPagesDirty = true;
        }
        composedInPageView = true;
        composePageViewPages();
    } else {
        // The parts left by page view are split over pages, so the continuous page must be rebuilt
        // whole.
        if (composedInPageView)
            layoutInvalid = true;
        composedInPageView = false;
        composeNormalViewPages();
    }
    // A page that came or went changes what lies around the pages.
    if (control && getNumberOfPages() != pageCount)
        control->invalidateBackground();
    if (paragraphs.empty())
        return;
    if (!insertionPoint->getCurrentParagraph())
        insertionPoint->setInsertionPoint(qint64(0), 0, false, true);
    // Runs after every composition, because the part the caret stood in may have been replaced.
    insertionPoint->findProxy();
}

void RichDocument::composeNormalViewPages()
{
    const auto control = getParentControl();
    if (pages.empty())
        pages.push_back(makeRef<RichPage>(control));
    const auto& page = pages.front();
    // Replacing single parts only works on one page that already holds a part for each paragraph;
    // otherwise all are composed again.
    if (layoutInvalid || pages.size() != 1 || page->getParagraphCount() != getParagraphCount()) {
        for (const auto& paragraph : paragraphs)
            paragraph->composeLines();
        composeNormalPages();
    } else {
        composeDirtyParagraphs(*page);
    }
    dirtyIndexes.clear();
    layoutInvalid = false;
}

// A typed character changes one paragraph: it gets its new part in its old place, and the parts below move only
// when its height changed. While the page is out of the list, letting go of the old part costs no search of it.
void RichDocument::composeDirtyParagraphs(RichPage& page)
{
    // Also keeps alive the page that the parameter refers to while the member list is empty.
    const std::vector<Ref<RichPage>> laidOut = std::move(pages);
    pages.clear();
    bool heightsChanged = false, inStep = true;
    for (const qint64 index : dirtyIndexes) {
        if (index < 0 || index >= getParagraphCount())
            continue;
        const auto& paragraph = paragraphs[size_t(index)];
        const auto old = page.getParagraph(index);
        // The paragraph's own flag decides; an index whose paragraph is already clean costs
        // nothing.
        if (!paragraph->isDirty())
            continue;
        // The part at this index belongs to another paragraph, so page and list no longer match
        // and the full layout below takes over.
        if (!old || old->getParent() != paragraph) {
            inStep = false;
            continue;
        }
        const qint64 lines = paragraph->getLineCount();
        const double height = paragraph->getHeight(true);
        paragraph->composeLines();
        paragraph->addFullProxy(0, -1.0);
        const auto part = paragraph->getProxyItem(0);
        page.replaceParagraph(index, part);
        // The old position is right as long as no height changed. If a paragraph grows from 2
        // lines to 3, computePositions below places all parts again.
        part->setYPosition(old->getYPosition());
        heightsChanged = heightsChanged || lines != paragraph->getLineCount() || height != paragraph->getHeight(true);
    }
    // Must come before composeNormalPages, which takes the front page.
    pages = laidOut;
    if (!inStep) {
        for (const auto& paragraph : paragraphs)
            paragraph->composeLines();
        composeNormalPages();
    } else if (heightsChanged) {
        normalViewLength = page.computePositions();
        // Pixels to inches: 1920 pixels at 96 per inch give 20.
        normalViewPageHeight = normalViewLength / MonitorPixelsPerInch;
    }
}

// The views other than page view show one endless page 0 holding every paragraph whole.
void RichDocument::composeNormalPages()
{
    // Needs at least one page and paragraphs whose lines are composed. This reference dies with
    // pages.clear(), hence the copy in laidOut.
    const auto& page = pages.front();
    pages.resize(1);
    page->setAbsolutePage(0);
    // While the paragraphs let go of their old parts, no page needs to hear of each.
    const Ref<RichPage> laidOut = page;
    pages.clear();
    laidOut->clear();
    for (const auto& paragraph : paragraphs)
        paragraph->addFullProxy(0, -1.0);
    pages.push_back(laidOut);
    for (const auto& paragraph : paragraphs)
        laidOut->addParagraph(paragraph->getProxyItem(0));
    normalViewLength = laidOut->computePositions();
    normalViewPageHeight = normalViewLength / MonitorPixelsPerInch;
}

Ref<RichParagraph> RichDocument::addNewParagraph()
{
    auto paragraph = makeRef<RichParagraph>(getParentControl(), getParagraphCount(), defaultParagraphStyle->getId());
    appendParagraph(paragraph);
    paragraph->makeDirty();
    return paragraph;
}

Ref<RichParagraph> RichDocument::addNewParagraph(const Ref<RichParagraph>& after)
{
    if (!after)
        return addNewParagraph();
    // Relies on the index being current, which renumberParagraphs sees to after each insertion and
    // removal.
    const qint64 index = after->getAbsoluteIndex() + 1;
    auto paragraph = makeRef<RichParagraph>(getParentControl(), index, *after);
    insertParagraph(index, paragraph);
    paragraph->makeDirty();
    return paragraph;
}

Ref<RichParagraph> RichDocument::insertNewParagraph(const Ref<RichParagraph>& paragraph, qint64 offset)
{
    const qint64 index = paragraph->getAbsoluteIndex();
    auto rest = makeRef<RichParagraph>(getParentControl(), index + 1, *paragraph);
    rest->clearItems(-1);
    // A caret offset counts the characters before it, while characters are numbered from 1.
    // Breaking "Hello" at offset 2 moves characters 3 to 5, leaving "He" and "llo".
    rest->addObjects(paragraph->getLeftOvers(offset + 1));
    paragraph->makeDirty();
    insertParagraph(index + 1, rest);
    rest->makeDirty();
    return rest;
}

void RichDocument::deleteSelected()
{
    if (!isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    getSelectionRange(start, end);
    if (start->compare(end.get()) > 0)
        std::swap(start, end);
    const auto first = getParagraph(start->paragraph);
    const auto last = getParagraph(end->paragraph);
    if (!first || !last)
        return;
    if (first == last) {
        // Offsets 2 to 4 remove characters 3 and 4.
        first->deleteSegment(start->offset + 1, end->offset);
    } else {
        // Across paragraphs, the first loses its tail and the last its head; what remains of the
        // last joins the first, which keeps its own attributes.
        first->deleteSegment(start->offset + 1, first->getLength());
        last->deleteSegment(1, end->offset);
        std::vector<Ref<RichObject>> rest;
        for (qint64 i = 0; i < last->getItemCount(); ++i)
            rest.push_back(last->getItem(i));
        first->addObjects(rest);
        // The end is exclusive: a selection from paragraph 1 to 3 erases 2 and 3. The items of the
        // last one were collected before, as it goes here too.
        paragraphs.erase(paragraphs.begin() + start->paragraph + 1, paragraphs.begin() + end->paragraph + 1);
        renumberParagraphs(start->paragraph);
        layoutInvalid = true;
    }
    first->makeDirty();
    clearSelection();
    setInsertionPoint(start->paragraph, start->offset, false);
}

void RichDocument::setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate)
{
    // The last argument is true only at a paragraph's start, the same value compose passes when it
    // first places the caret.
    insertionPoint->setInsertionPoint(paragraph, offset, recalculate, offset == 0);
}
