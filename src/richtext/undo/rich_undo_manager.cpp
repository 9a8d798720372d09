/*
 * Turns the editor's save calls into records on the undo stack and moves records between it and
 * the redo stack. New records go through appendItem, which drops a leftover empty typing record,
 * applies the limit and, if nothing is selected, puts a fresh empty one on top. Queries and undo
 * therefore look past such a record, and deletions look beneath it for a run to extend. Paragraph,
 * margin and page changes take two calls, one before the change and one after it, the second
 * filling in the record of the first.
 */
#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/undo/rich_undo.h"
#include "richtext/xml/rich_xml.h"

RichUndoManager::RichUndoManager(const Ref<RichTextEditor>& control, qint64 limit)
    : doc(control ? control->getDoc() : nullptr), parentControl(control)
{
    setStackLimit(limit == 0 ? 1 : limit);
}

RichUndoManager::~RichUndoManager() = default;

void RichUndoManager::setStackLimit(qint64 limit)
{
    // The stack may hold one entry more than the limit, which leaves room for the empty typing
    // record: a limit of 3 keeps up to 4 entries. The oldest go first.
    stackLimit = std::max<qint64>(limit, -1);
    if (stackLimit >= 0)
        while (qint64(undoStack.size()) > stackLimit + 1)
            undoStack.erase(undoStack.begin());
}

void RichUndoManager::clear()
{
    undoStack.clear();
    redoStack.clear();
    startNewInsertion();
}

// Unlike clear, this leaves no typing record behind, so undo and redo return at once until
// something is saved again.
void RichUndoManager::dispose()
{
    undoStack.clear();
    redoStack.clear();
}

// Counts from the top: with 3 records, n = 1 gives index 1 and n = 3 gives nil. Callers cast the
// result without checking the depth, since dynamic_cast of nil is nil.
UndoItemInterface* RichUndoManager::peek(qint64 n) const
{
    return n >= 0 && n < qint64(undoStack.size()) ? undoStack[undoStack.size() - 1 - size_t(n)].get() : nullptr;
}

void RichUndoManager::pop()
{
    if (!undoStack.empty())
        undoStack.pop_back();
}

void RichUndoManager::push(std::unique_ptr<UndoItemInterface> record)
{
    if (!record)
        return;
    // The old top is completed while the document still matches it, and is dropped if it turns out
    // to hold no step. Trimming then stops at the limit itself, so the new record makes at most
    // limit + 1.
    if (const auto top = peek(0)) {
        top->finish();
        if (!top->isUndoable())
            pop();
    }
    // A stack that redo took past the limit comes back to it here.
    if (stackLimit >= 0)
        while (qint64(undoStack.size()) >= stackLimit + 1)
            undoStack.erase(undoStack.begin());
    undoStack.push_back(std::move(record));
}

void RichUndoManager::appendItem(std::unique_ptr<UndoItemInterface> record)
{
    if (!record)
        return;
    if (const auto top = peek(0); top && !top->isUndoable())
        pop();
    // The record moves into the stack on the next line, but the object stays where it is on the
    // heap, so this reference can still be asked about it.
    UndoItemInterface& added = *record;
    push(std::move(record));
    // An empty typing record changes nothing in the document, so it leaves the steps to redo
    // alone.
    if (added.isUndoable())
        redoStack.clear();
    newInsertionFlag = false;
    const auto document = getDocument();
    if (!document || document->isSelected() || dynamic_cast<RichUndoTyping*>(&added))
        return;
    // Goes through push rather than appendItem, so the edit just added is finished and the limit
    // is applied again. With a limit of 1 and an older step A, adding B gives A, B, and this push
    // drops A.
    push(std::make_unique<RichUndoTyping>(*this, *document->getInsertionOffset()));
}

void RichUndoManager::startNewInsertion()
{
    const auto document = getDocument();
    startNewInsertion(RichInsertionOffset(document, 0, 0, false));
}

void RichUndoManager::startNewInsertion(const RichInsertionOffset& offset)
{
    if (const auto top = peek(0)) {
        if (top->isUndoable())
            top->finish();
        else
            pop();
    }
    // The flag is set after appendItem because appendItem resets it. It makes the next deletion
    // start a run of its own, even at the place where the last run stopped.
    appendItem(std::make_unique<RichUndoTyping>(*this, offset));
    newInsertionFlag = true;
}

bool RichUndoManager::isUndoable() const
{
    auto record = peek(0);
    // An empty typing record on top is no step, so the answer comes from the record below it.
    if (auto typing = dynamic_cast<RichUndoTyping*>(record); typing && !typing->isUndoable())
        record = peek(1);
    return record && record->isUndoable();
}

QString RichUndoManager::getUndoName() const
{
    auto record = peek(0);
    if (auto typing = dynamic_cast<RichUndoTyping*>(record); typing && !typing->isUndoable())
        record = peek(1);
    return record ? record->getUndoName() : QString();
}

QString RichUndoManager::getRedoName() const
{
    return redoStack.empty() ? QString() : redoStack.back()->getUndoName();
}

void RichUndoManager::withUpdatesHeld(const std::function<void()>& step)
{
    const auto control = getControl();
    // The earlier state is kept and put back, not simply switched off, so that a hold already in
    // force outlasts this step. The editor is redrawn only after a step that succeeded; without an
    // editor the step still runs.
    const bool previous = control ? control->setInhibitUpdates(true) : false;
    try {
        step();
    } catch (...) {
        if (control)
            control->setInhibitUpdates(previous);
        throw;
    }
    if (control) {
        control->setInhibitUpdates(previous);
        control->update(true, true);
    }
}

void RichUndoManager::undo()
{
    auto top = peek(0);
    if (!top)
        return;
    if (auto typing = dynamic_cast<RichUndoTyping*>(top); typing && !typing->isUndoable()) {
        // The empty typing record is discarded and does not reach the redo stack. If it was the
        // only entry, there is nothing to undo.
        pop();
        if (undoStack.empty())
            return;
    }
    withUpdatesHeld([this] {
        // The record leaves the stack before it runs, so if undo throws, it is in neither stack
        // and is not tried again.
        std::unique_ptr<UndoItemInterface> record = std::move(undoStack.back());
        undoStack.pop_back();
        // Must come before undo: finish reads the document as it is now, which undo is about to
        // change.
        record->finish();
        record->undo();
        if (record->isRedoable())
            redoStack.push_back(std::move(record));
    });
}

void RichUndoManager::redo()
{
    if (redoStack.empty())
        return;
    withUpdatesHeld([this] {
        std::unique_ptr<UndoItemInterface> record = std::move(redoStack.back());
        redoStack.pop_back();
        record->redo();
        // Put back directly, since appendItem would clear the remaining steps to redo. Neither the
        // limit nor an empty typing record is applied here.
        undoStack.push_back(std::move(record));
    });
}

void RichUndoManager::saveTyping(const QString& text, const RichInsertionOffset& offset)
{
    auto typing = dynamic_cast<RichUndoTyping*>(peek(0));
    // A key that does not go on where the last one ended (the caret moved in a way that started nothing) begins a
    // step of its own. Any key makes the steps to redo stale, since they would act at offsets it moved.
    if (!typing || !typing->isUndoable() || !typing->continuesAt(offset)) {
        // This also replaces an empty typing record, so the new one starts at the key's own
        // offset. The old pointer may be gone afterwards, hence the second look at the top.
        startNewInsertion(offset);
        typing = dynamic_cast<RichUndoTyping*>(peek(0));
    }
    typing->addKey(offset, text);
    // Needed here because a key added to an existing record bypasses appendItem, and a new typing
    // record is still empty when appendItem sees it.
    redoStack.clear();
}

void RichUndoManager::saveBackspace(const Ref<RichBase>& item, const RichInsertionPoint& caret)
{
    saveDeletion(item, caret, false);
}

void RichUndoManager::saveForwardDelete(const Ref<RichBase>& item, const RichInsertionPoint& caret)
{
    saveDeletion(item, caret, true);
}

void RichUndoManager::saveDeletion(const Ref<RichBase>& item, const RichInsertionPoint& caret, bool forward)
{
    if (!item)
        return;
    const auto offset = caret.getOffset();
    // The run lies under the empty typing record that followed its first deletion. If keys were
    // typed since, the top is a step itself and a new run begins.
    auto record = dynamic_cast<RichUndoDeletion*>(peek(1));
    // A deletion goes on with the run only where the run left the caret: backspace one item before it, forward
    // delete at the same place.
    bool continues = record && record->forward == forward && !newInsertionFlag &&
                     dynamic_cast<RichUndoTyping*>(peek(0)) && !peek(0)->isUndoable();
    if (continues) {
        // paragraphPosition holds the caret as the run left it. Backspacing an item of length 1
        // from offset 5 leaves the caret at 4, and 4 = 5 - 1 continues the run. Backspacing a
        // paragraph needs the run to have stood at offset 0 and the caret to be now in the
        // paragraph before.
        const auto& last = *record->paragraphPosition;
        if (forward) {
            continues = last.paragraph == offset->paragraph && last.offset == offset->offset;
        } else {
            // The item is gone, so the place it was taken from is counted back from where the run stood.
            if (item.as<RichParagraph>())
                continues = last.offset == 0 && offset->paragraph == last.paragraph - 1;
            else
                continues = offset->paragraph == last.paragraph &&
                            offset->offset == last.offset - item.as<RichObject>()->getLength();
        }
    }
    if (continues) {
        record->paragraphPosition = offset;
    } else {
        std::unique_ptr<RichUndoDeletion> created;
        if (forward)
            created = std::make_unique<RichUndoForwardDelete>(*this, *offset);
        else
            created = std::make_unique<RichUndoBackspace>(*this, *offset);
        // appendItem takes ownership, so the plain pointer is taken first to fill in the record
        // afterwards.
        record = created.get();
        appendItem(std::move(created));
    }
    record->obj.push_back(item);
    const auto doc = getDocument();
    const auto& around = doc ? doc->lastDeletedSurroundings() : RichDocument::DeletedItemSurroundings{};
    // The surroundings count only if the document noted them for this very item. The first test
    // keeps two nil references from matching when the item is no object. A pair is added either
    // way, so that surroundings and obj keep matching indexes.
    if (around.item && around.item == item.as<RichObject>())
        record->surroundings.emplace_back(around.before, around.after);
    else
        record->surroundings.emplace_back();
}

void RichUndoManager::saveDelete(const QString& name, const QString& content, const RichInsertionOffset& start,
                                 const RichInsertionOffset& end)
{
    appendItem(std::make_unique<RichUndoDelete>(*this, name, start, end, content));
}

void RichUndoManager::saveContent(const QString& name, const RichInsertionOffset& start, const RichInsertionOffset& end,
                                  const QString& before, const QString& after)
{
    appendItem(std::make_unique<RichUndoContent>(*this, name, start, end, before, after));
}

// The record saved before a change is on top if there was a selection, otherwise just under the
// empty typing record. Anything deeper is left alone.
template <class Record>
Record* RichUndoManager::topTwo() const
{
    if (auto record = dynamic_cast<Record*>(peek(0)))
        return record;
    return dynamic_cast<Record*>(peek(1));
}

void RichUndoManager::saveOriginalParagraph(const QString& name)
{
    const auto document = getDocument();
    Ref<RichInsertionOffset> start, end;
    if (document->isSelected()) {
        document->getSelectionRange(start, end);
        // A selection may run backwards, so its ends are put in document order. Without one, both
        // ends are the caret and the record covers its paragraph.
        if (start->compare(end.get()) > 0)
            std::swap(start, end);
    } else {
        start = end = document->getInsertionOffset();
    }
    appendItem(std::make_unique<RichUndoParagraph>(*this, name, *start, *end));
}

void RichUndoManager::saveNewParagraph()
{
    if (auto record = topTwo<RichUndoParagraph>())
        record->setNewContent();
}

void RichUndoManager::savePaste(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                const RichInsertionOffset& newOffset, const QString& selectedContent,
                                const QString& newContent, const RichUtilities::ParagraphAttributes& firstPa,
                                const QString& paragraphsBefore)
{
    auto record = std::make_unique<RichUndoPaste>(*this, &start, &end, newOffset, selectedContent, newContent, firstPa);
    // Set before appendItem, which takes the record over.
    record->paragraphsBefore = paragraphsBefore;
    appendItem(std::move(record));
}

QString RichUndoManager::paragraphsXml(const RichInsertionOffset& start, const RichInsertionOffset& end) const
{
    // Nothing where the range names no paragraph: undo then has nothing to put back in place of the paragraphs.
    const auto document = getDocument();
    // Only paragraph numbers are checked: with 3 paragraphs, 0 to 2 is a range, while 0 to 3 or 2
    // to 1 gives an empty string.
    if (!document || start.paragraph < 0 || start.paragraph > end.paragraph ||
        end.paragraph >= document->getParagraphCount())
        return {};
    return RichXml::getXML(*document, start.paragraph, end.paragraph);
}

void RichUndoManager::saveDrop(const RichInsertionOffset& start, const RichInsertionOffset& end, const QString& content,
                               const QString& paragraphsBefore)
{
    auto record = std::make_unique<RichUndoDrop>(*this, start, end, content);
    record->paragraphsBefore = paragraphsBefore;
    appendItem(std::move(record));
}

void RichUndoManager::saveMove(const RichInsertionOffset& start, const RichInsertionOffset& selectStart,
                               const RichInsertionOffset& selectEnd, const QString& content,
                               const RichUtilities::ParagraphAttributes& firstPa,
                               const RichUtilities::ParagraphAttributes& lastPa)
{
    appendItem(std::make_unique<RichUndoMove>(*this, start, selectStart, selectEnd, content, firstPa, lastPa));
}

// Call before the margins change, and saveNewMargins after: undo applies the margins read here,
// redo those read there.
void RichUndoManager::saveOriginalMargins(const QString& name)
{
    appendItem(std::make_unique<RichUndoMargins>(*this, name, getDocument()->getDisplayMargins()));
}

void RichUndoManager::saveNewMargins()
{
    if (auto record = topTwo<RichUndoMargins>())
        record->setNewContent(getDocument()->getDisplayMargins());
}

// Works like the margins pair, but with the document margins in place of the display margins.
void RichUndoManager::saveOriginalPage(const QString& name)
{
    appendItem(std::make_unique<RichUndoPage>(*this, name, getDocument()->getDocumentMargins()));
}

void RichUndoManager::saveNewPage()
{
    if (auto record = topTwo<RichUndoPage>())
        record->setNewContent(getDocument()->getDocumentMargins());
}

// A nil end means that the break replaced no selection.
void RichUndoManager::savePageBreak(const RichInsertionOffset& start, const RichInsertionOffset* end,
                                    const QString& content)
{
    appendItem(std::make_unique<RichUndoPageBreak>(*this, start, end, content));
}
