// The document as a whole: copying, comparing, checking and dumping it, its named styles and default tab stops, the
// marks that ask paragraphs to compose again, and the background pass over the paragraphs.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"
#include "richtext/xml/rich_xml.h"

#include "platform/base/exception.h"

namespace {

// The fewest stops generated for an interval: at an interval of 0.5 they reach to 100, however
// narrow the page is.
constexpr qint64 kDefaultTabStops = 200;
constexpr int kUpdateDataPeriod = 25;

} // namespace

// Carries over the paragraphs but not their layout: the copy is marked for composing as a whole. A
// null editor throws, since the copy's paragraphs and items have to belong to one.
Ref<RichDocument> RichDocument::clone(const Ref<RichTextEditor>& control) const
{
    if (!control)
        throwNilObject();
    auto copy = makeRef<RichDocument>(control);
    // The list has to be empty before the copies are added, whatever the new document started
    // with.
    copy->clearParagraphs();
    for (const auto& paragraph : paragraphs) {
        auto duplicate = paragraph->clone(false);
        // Bound to the new editor and to this copy, whichever document the editor shows now.
        duplicate->setOwners(control, copy);
        for (qint64 i = 0; i < duplicate->getItemCount(); ++i)
            duplicate->getItem(i)->setOwners(control, copy);
        copy->paragraphs.push_back(duplicate);
    }
    copy->updateParagraphIndexes(0);
    copy->markAllParagraphsDirty();
    copy->layoutInvalid = true;
    return copy;
}

// Empties the pages and paragraphs before dropping them from the lists, so that they let go of
// their contents even if something else still holds them. Afterwards the document has neither a
// page nor a paragraph and is not ready for editing.
void RichDocument::dispose()
{
    for (const auto& page : pages)
        page->clear();
    for (const auto& paragraph : paragraphs)
        paragraph->clear();
    characterStyles.clear();
    paragraphStyles.clear();
    dirtyIndexes.clear();
    clippingPage = nullptr;
    printer.reset();
    defaultTabStops.clear();
    pages.clear();
    paragraphs.clear();
}

// Tells only equal (0) from different (-1), so it cannot be used for sorting. Paragraphs are
// compared in order, and their layout on pages is not looked at here.
int RichDocument::operator_compare(const RichDocument* other) const
{
    if (!other || other->getParagraphCount() != getParagraphCount())
        return -1;
    for (qint64 i = 0; i < getParagraphCount(); ++i)
        if (paragraphs[size_t(i)]->operator_compare(*other->paragraphs[size_t(i)]) != 0)
            return -1;
    return 0;
}

void RichDocument::audit() const
{
    for (const auto& paragraph : paragraphs) {
        paragraph->audit();
        // The pages are not used; the calls only walk the way from a paragraph over its first and
        // last part to the page. This expects a composed document, in which each paragraph has at
        // least one part.
        paragraph->getProxyItem(0)->getPage();
        paragraph->getProxyItem(paragraph->getProxyItemCount() - 1)->getPage();
    }
    for (const auto& page : pages)
        page->audit();
}

QString RichDocument::dump() const
{
    QStringList lines;
    for (const auto& paragraph : paragraphs)
        lines << paragraph->dump() << QString();
    return lines.join('\n');
}

// Sets the caret behind the last character and inserts the other document there as XML, so the
// source is only read. A null editor, or one without a document, throws.
void RichDocument::appendEditor(const Ref<RichTextEditor>& other)
{
    const auto source = other ? other->getDoc() : nullptr;
    if (!source)
        throwNilObject();
    const qint64 last = getParagraphCount() - 1;
    checkIndex(last, getParagraphCount());
    insertionPoint->setInsertionPoint(last, getParagraph(last)->getLength(), false, false);
    insertXml(RichXml::getXML(*source), true, true);
}

// Finds the paragraph by its id, not by its index, so it does not depend on the numbering. A
// paragraph that is not in the list gives the whole length, where findParagraphOffset would give
// -1.
qint64 RichDocument::getParagraphStart(const RichParagraph& paragraph) const
{
    qint64 sum = 0;
    for (const auto& candidate : paragraphs) {
        if (candidate->getId() == paragraph.getId())
            return sum;
        sum += candidate->getLength();
    }
    return sum;
}

void RichDocument::updateParagraphIndexes(qint64 first)
{
    if (first < 0)
        throwOutOfBounds(first, getParagraphCount());
    renumberParagraphs(first);
}

// Leaves the document without any paragraph; a caller that goes on editing has to add one, as
// deleteAll and setText do.
void RichDocument::clearParagraphs()
{
    for (const auto& paragraph : paragraphs)
        paragraph->clear();
    removeAllParagraphs();
}

// The styles are kept by id, so a name has to be searched for; the first match is returned, or
// null.
Ref<RichCharacterStyle> RichDocument::getCharacterStyle(const QString& name) const
{
    for (const auto& [id, style] : characterStyles)
        if (text::same(style->getStyleName(), name))
            return style;
    return nullptr;
}

// Keeps the stops in rising order, which the search for the gap relies on. With stops at 10, 20
// and 30 a new one at 25 goes in third, one at 5 goes to the front and one at 40 to the end.
void RichDocument::addDefaultTabStop(RichTabStop::TabStopType type, double position)
{
    auto stop = makeRef<RichTabStop>(getParentControl(), type, position, true, Tab_Leader_Type::None);
    if (defaultTabStops.empty() || position < defaultTabStops.front()->getTabStop()) {
        defaultTabStops.insert(defaultTabStops.begin(), stop);
        return;
    }
    for (size_t i = 0; i + 1 < defaultTabStops.size(); ++i)
        if (defaultTabStops[i]->getTabStop() <= position && defaultTabStops[i + 1]->getTabStop() >= position) {
            defaultTabStops.insert(defaultTabStops.begin() + qint64(i) + 1, stop);
            return;
        }
    defaultTabStops.push_back(stop);
}

void RichDocument::addDefaultTabStops(RichTabStop::TabStopType type, double interval)
{
    if (!defaultTabStops.empty() && defaultTabStops.front()->getTabStop() == interval &&
        qint64(defaultTabStops.size()) > kDefaultTabStops)
        return;
    defaultTabStops.clear();
    markAllParagraphsDirty();
    defaultTabInterval = interval;
    // An interval of zero or less leaves the list empty; it must not reach fillDefaultTabStops,
    // which divides by it.
    if (interval > 0)
        fillDefaultTabStops(type, interval);
}

// Appends to the list, so the caller clears it first. A page width of 8 and an interval of 0.5 ask
// for 21 stops, and the minimum raises that to 200.
void RichDocument::fillDefaultTabStops(RichTabStop::TabStopType type, double interval)
{
    // Limited while still a floating-point number: with a tiny interval the quotient could be too
    // large for an integer.
    const double across = std::min(getPageWidth() / interval + 5, double(RichTabStop::MostGenerated));
    const qint64 count = std::max<qint64>(kDefaultTabStops, qint64(across));
    double position = 0;
    for (qint64 k = 1; k <= count; ++k) {
        position += interval;
        defaultTabStops.push_back(
            makeRef<RichTabStop>(getParentControl(), type, position, true, Tab_Leader_Type::None));
    }
}

// `before` and `after` are additional pages around the visible ones: with pages 3 and 4 in view, 1
// and 2 mark pages 2 to 6, as far as they exist. The continuous view has a single page, which
// picks out its visible paragraphs itself.
void RichDocument::markAllVisibleParagraphsDirty(qint64 before, qint64 after)
{
    const auto control = getParentControl();
    if (pages.empty() || !control)
        return;
    if (!control->isPageViewMode()) {
        pages.front()->markVisibleNormalModeParagraphsDirty();
        return;
    }
    const qint64 y = std::abs(control->getYDisplayPosition());
    const qint64 first = std::max<qint64>(findVisiblePage(y) - before, 0);
    const qint64 last = std::min(findVisiblePage(y + control->displayHeight) + after, getNumberOfPages() - 1);
    for (qint64 page = first; page <= last; ++page)
        pages[size_t(page)]->markAllParagraphsDirty();
}

// Without a selection the caret's paragraph is marked. The ends are put in order first, as a
// selection may run backwards.
void RichDocument::markDirtySelectedParagraphs()
{
    Ref<RichInsertionOffset> start, end;
    if (isSelected())
        getSelectionRange(start, end);
    else
        start = end = getInsertionOffset();
    const auto [first, last] = std::minmax(start->paragraph, end->paragraph);
    for (qint64 i = std::max<qint64>(first, 0); i <= std::min(last, getParagraphCount() - 1); ++i)
        paragraphs[size_t(i)]->makeDirty();
}

void RichDocument::optimizeAllParagraphs()
{
    const qint64 count = getParagraphCount();
    for (qint64 i = 0; i < count; ++i)
        paragraphs[size_t(i)]->optimizeParagraph();
}

// Any earlier timer is replaced. Until this is called, restartUpdateData does nothing.
void RichDocument::startThreads()
{
    updateDataTimer = std::make_unique<RichUpdateDataTimer>(refTo(this), kUpdateDataPeriod);
}

void RichDocument::restartUpdateData()
{
    if (updateDataTimer)
        updateDataTimer->restart();
}

// The timer is stopped before it is destroyed. A second call finds none and returns.
void RichDocument::releaseThreads()
{
    if (!updateDataTimer)
        return;
    updateDataTimer->kill();
    updateDataTimer.reset();
}
