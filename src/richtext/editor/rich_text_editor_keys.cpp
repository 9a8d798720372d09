// Keys: the road of a typed key, the arrow, Home, End and page keys, and deleting with Backspace and Delete. The
// handlers read the modifiers as they are held, which the text-input canvas presents for the command being run.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"
#include "richtext/undo/rich_undo.h"

#include "platform/ui/controls/ranges.h"
#include "platform/ui/input/keyboard.h"

#include "platform/ui/input/mouse.h"
#include <utility>

namespace {

// Takes a key through a fixed series of tests: command combinations, completion, arrows, Home, End
// and page keys, deletion, then the filter, so that just what is left over becomes text. The order
// matters, because an earlier handler claims codes that a later test would swallow or insert. The
// move handlers share the document's caret, selection and anchor: a plain move ends the current
// typing step for undo, while an extending one keeps the far end of the selection in place.
// Deletions with a selection and by word both run through the same select, record, delete
// sequence.
constexpr int kFunctionKeys[] = {96, 97, 98, 99, 100, 101, 103, 105, 106, 107, 109, 111, 113, 118, 120, 122, 71, 114};

} // namespace

// ======== The road of a key

bool RichTextEditor::callKeyDown(const QString& key)
{
    // A key that arrives between press and release of the mouse is dropped, since the drag still
    // owns the caret and the selection.
    if (inMouseDownEvent || !m_doc || key.isEmpty())
        return true;
    // Typing hides the pointer until the mouse moves; a read-only control never does.
    if (!ReadOnly)
        setVisibleCursorState(false);
    // The old state is kept and put back on every way out, rather than switched off, so that a
    // caller who already holds updates back keeps doing so.
    const bool previous = setInhibitUpdates(true);
    const auto exit = [&] {
        m_doc->getInsertionPoint()->setCaretState(true);
        blinkCaret(true);
        setInhibitUpdates(previous);
        updateFlag = true;
        scrollToCaretFlag = true;
        return true;
    };
    // The caret may lie beyond its paragraph's text. At offset 12 in a paragraph of length 10 it
    // is brought to 10 before a handler computes from it.
    const auto caret = m_doc->getInsertionOffset();
    if (const auto paragraph = m_doc->getInsertionPoint()->getCurrentParagraph();
        paragraph && paragraph->getLength() < caret->offset)
        m_doc->setInsertionPoint(paragraph, paragraph->getLength(), false);
    const int code = Keys::code(key);
    // Command combinations are answered with false and change nothing in the text. Arrows,
    // Backspace (8) and Delete (127) go on, as the handlers below give them a meaning with
    // modifiers held.
    if (!isArrowKeyPressed() && Keyboard::CommandKey() && code != 8 && code != 127) {
        setInhibitUpdates(previous);
        return false;
    }
    // Without AutoComplete a Tab falls through to the filter, which lets 9 pass, and is inserted
    // as text.
    if (AutoComplete && code == 9) {
        handleAutoCompleteKey();
        return exit();
    }
    if (handleArrowKeys(key)) {
        SelectionChanged();
        return exit();
    }
    // These keys leave without exit(), which would set scrollToCaretFlag and pull the view back to
    // a caret that the page keys never move. Each path therefore restores the update state itself,
    // before it scrolls.
    if (heldKey(kHome) || heldKey(kEnd) || heldKey(kPageUp) || heldKey(kPageDown)) {
        if (heldKey(kHome))
            setInhibitUpdates(previous), handleHomeKey();
        else if (heldKey(kEnd))
            setInhibitUpdates(previous), handleEndKey();
        else if (heldKey(kPageUp))
            HandlePageUp(previous);
        else
            HandlePageDown(previous);
        return true;
    }
    // Must come before filterKeys, which would swallow 8 as a control code and let 127 through as
    // text.
    if (handleDeleteKeys(key))
        return exit();
    // The keypad's Enter becomes a carriage return whatever text came with it, and so skips the
    // filter.
    QString typed = key;
    if (heldKey(kKeypadEnter))
        typed = QString(QChar('\r'));
    else if (filterKeys(key))
        return exit();
    // Tested this late so that a read-only editor can still move the caret, select and scroll;
    // deleteByKey makes the same test for itself.
    if (ReadOnly)
        return exit();
    // The place where the typed text will begin: the selection's start, or else the caret. The
    // deletion is recorded while the selection still exists.
    Ref<RichInsertionOffset> at;
    if (m_doc->isSelected()) {
        saveUndoDelete("Delete");
        Ref<RichInsertionOffset> end;
        m_doc->getSelectionRange(at, end);
    } else {
        at = m_doc->getInsertionPoint()->getOffset();
    }
    // Recorded before the document changes, so that the position given is the one before the
    // insertion.
    getUndoManager().saveTyping(typed, *at);
    if (typed == QStringLiteral("\r"))
        m_doc->compose();
    KeyPress(typed);
    // The flag covers the insertion alone; KeyPress has already run by then, and TextChanged comes
    // after it.
    m_doc->isTyping = true;
    m_doc->insertString(typed, styleBinding);
    m_doc->isTyping = false;
    m_doc->setAnchor();
    // The binding has served this key. The next one starts without it unless a style is bound
    // again.
    setStyleBinding(nullptr);
    TextChanged();
    return exit();
}

// True means that the key is swallowed. Of the codes up to 31 just Tab and Return pass; 27, for
// example, does not. A code above 127, such as 233, passes unless one of the function keys is
// held.
bool RichTextEditor::filterKeys(const QString& key)
{
    const int a = Keys::code(key);
    // Tested before the function keys, so that ordinary characters pass without a look at the
    // keyboard.
    if ((a >= 32 && a <= 127) || a == 13 || a == 9)
        return false;
    if (a <= 31)
        return true;
    for (const int functionKey : kFunctionKeys)
        if (heldKey(functionKey))
            return true;
    return false;
}

// ======== Arrows

bool RichTextEditor::handleArrowKeys(const QString& key)
{
    // The held key decides. The codes 28 to 31 count only while no arrow key is held, so a code
    // cannot contradict the key that is down: 28 alone moves left, but not with Down held.
    const int code = Keys::code(key);
    if (heldKey(kLeftArrow) || (code == 28 && !isArrowKeyPressed()))
        handleLeftArrowKey();
    else if (heldKey(kRightArrow) || (code == 29 && !isArrowKeyPressed()))
        handleRightArrowKey();
    else if (heldKey(kDownArrow) || (code == 31 && !isArrowKeyPressed()))
        handleDownArrowKey();
    else if (heldKey(kUpArrow) || (code == 30 && !isArrowKeyPressed()))
        handleUpArrowKey();
    else
        return false;
    return true;
}

namespace {

// The ending of a plain move: the anchor from the selection, a new undo step for the typing that follows.
void endPlainMove(RichDocument& doc, RichUndoManager& undo)
{
    doc.setAnchor();
    undo.startNewInsertion(*doc.getInsertionPoint()->getOffset());
}

} // namespace

void RichTextEditor::handleLeftArrowKey()
{
    handleHorizontalArrowKey(false);
}

void RichTextEditor::handleRightArrowKey()
{
    handleHorizontalArrowKey(true);
}

// Shift is looked at first and extends by word with Option, to the line's edge with Command, or by
// one character. Without Shift, Command goes to the line's edge, and an existing selection
// collapses even when Option is held, with no word move for that press.
void RichTextEditor::handleHorizontalArrowKey(bool right)
{
    const bool shift = Keyboard::ShiftKey();
    const auto caret = m_doc->getInsertionOffset();
    // The sign also turns comparisons round, so that one test serves both directions.
    const int step = right ? 1 : -1;
    bool plain = false;
    if (shift && isOptionKeyPressed()) {
        // A word further; a shrinking selection also loses the dividers beside the word, but not past its fixed end.
        Ref<RichInsertionOffset> start, end;
        // With nothing selected the old caret becomes the fixed end and the word boundary the
        // moving one.
        if (!m_doc->isSelected()) {
            const auto word = m_doc->findWordBoundaryAtInsertion(right, false);
            m_doc->setInsertionPoint(word.get(), false);
            m_doc->selectSegment(*caret, *word);
        } else {
            m_doc->getSelectionRange(start, end);
            // The selection shrinks when the caret stands at the end that the arrow moves inward.
            // With 5 to 20 selected and the caret at 5, Right shrinks it; if the boundary with
            // dividers lies at 22, beyond 20, it is looked up again without them.
            const bool shrinks = caret->compare((right ? start : end).get()) == 0;
            auto word = m_doc->findWordBoundaryAtInsertion(right, shrinks);
            if (shrinks && word->compare((right ? end : start).get()) * step > 0)
                word = m_doc->findWordBoundaryAtInsertion(right, false);
            m_doc->setInsertionPoint(word.get(), false);
            // The caret's old place tells which end moves: at the start the word replaces the
            // start, otherwise the end.
            if (caret->compare(start.get()) == 0)
                m_doc->selectSegment(*word, *end);
            else
                m_doc->selectSegment(*start, *word);
        }
        m_doc->setAnchor();
    } else if (shift && isCommandKeyPressed()) {
        // From the fixed end to the line's start or end, where the caret stands; the anchor follows it.
        Ref<RichInsertionOffset> fixed = caret;
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            // A Left anchor tag goes with a caret at the selection's start, as
            // extendMouseSelection sets it, so the end is what stays fixed.
            fixed = m_doc->anchor == RichDocument::AnchorTag::Left ? end : start;
        }
        right ? m_doc->moveInsertionPointToLineEnd(true) : m_doc->moveInsertionPointToLineStart(true);
        m_doc->selectSegment(*fixed, *m_doc->getInsertionOffset());
        m_doc->setAnchor();
    } else if (shift) {
        m_doc->addToSelection(step);
    } else if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        right ? m_doc->moveInsertionPointToLineEnd(true) : m_doc->moveInsertionPointToLineStart(true);
        plain = true;
    } else if (m_doc->isSelected()) {
        Ref<RichInsertionOffset> start, end;
        // Read before deselectAll, which takes the range away. The caret lands on the edge the
        // arrow points to and goes no further: with 3 to 8 selected, Left gives 3 and Right gives
        // 8.
        m_doc->getSelectionRange(start, end);
        m_doc->deselectAll();
        m_doc->setInsertionPoint((right ? end : start).get(), right);
        plain = true;
    } else if (isOptionKeyPressed()) {
        m_doc->setInsertionPoint(m_doc->findWordBoundaryAtInsertion(right, false).get(), true);
        plain = true;
    } else {
        m_doc->moveInsertionPoint(step, true);
        plain = true;
    }
    // The extending branches leave the undo manager alone. After a plain move the next typed
    // characters must not join those typed at the old place.
    if (plain)
        endPlainMove(*m_doc, getUndoManager());
    scrollToCaret();
    // A style bound for typing belongs to the old caret position and must not follow it.
    setStyleBinding(nullptr);
}

namespace {

// Option with Up or Down: to the start (or end) of the caret's paragraph, or of the one before (or after) it when
// the caret stands there already.
Ref<RichInsertionOffset> paragraphEdge(const RichDocument& doc, bool up)
{
    // The first and last paragraphs stop the move: going up from offset 0 of paragraph 0 stays
    // there. Going down from offset 10 of a paragraph of length 10 gives the end of the next one.
    auto n = doc.getInsertionOffset();
    if (up) {
        if (n->offset == 0)
            n->paragraph = std::max<qint64>(n->paragraph - 1, 0);
        n->offset = 0;
    } else {
        if (const auto paragraph = doc.getParagraph(n->paragraph); paragraph && n->offset == paragraph->getLength())
            n->paragraph = std::min(n->paragraph + 1, doc.getParagraphCount() - 1);
        n->offset = doc.getParagraph(n->paragraph)->getLength();
        n->bias = false;
    }
    return n;
}

} // namespace

void RichTextEditor::handleUpArrowKey()
{
    handleVerticalArrowKey(false);
}

void RichTextEditor::handleDownArrowKey()
{
    handleVerticalArrowKey(true);
}

// The flag is lowered as it is read, so a run of Up and Down keys does this work once. The layout
// has to be current before the caret's horizontal offset is asked for, hence the compose first.
void RichTextEditor::refreshStaleColumn()
{
    if (!std::exchange(m_columnStale, false))
        return;
    if (m_doc->hasDirtyParagraphs() || m_doc->layoutInvalid)
        m_doc->compose();
    m_doc->getInsertionPoint()->getCaretOffset(true);
}

void RichTextEditor::handleVerticalArrowKey(bool down)
{
    // Comes before any move, because the line move below reads the caret's offset as its column.
    refreshStaleColumn();
    const bool shift = Keyboard::ShiftKey();
    bool plain = false;
    if (shift && isOptionKeyPressed()) {
        // To the paragraph's start or end, from the end of the selection that the caret stands at.
        const auto caret = m_doc->getInsertionOffset();
        // Computed from the caret before it is moved; the old caret is needed again to tell which
        // end of the selection it stood at.
        const auto edge = paragraphEdge(*m_doc, !down);
        m_doc->setInsertionPoint(edge.get(), false);
        Ref<RichInsertionOffset> start, end;
        if (!m_doc->isSelected())
            m_doc->selectSegment(*caret, *edge);
        else if (m_doc->getSelectionRange(start, end), caret->compare(start.get()) == 0)
            m_doc->selectSegment(*edge, *end);
        else
            m_doc->selectSegment(*start, *edge);
        m_doc->setAnchor();
    } else if (shift) {
        m_doc->addToSelectionByLine(down ? 1 : -1);
    } else if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        down ? m_doc->moveInsertionPointToEnd(true) : m_doc->moveInsertionPointToBeginning(true);
        plain = true;
    } else {
        // A selection goes first: Up starts from the place before it, Down from its end.
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            m_doc->deselectAll();
            m_doc->setInsertionPoint((down ? end : start).get(), true);
            if (!down)
                m_doc->moveInsertionPoint(-1, true);
        }
        if (isOptionKeyPressed())
            m_doc->setInsertionPoint(paragraphEdge(*m_doc, !down).get(), down);
        else
            m_doc->moveInsertionPointByLine(down ? 1 : -1, qint64(m_doc->getInsertionPoint()->getCaretOffset(false)),
                                            getDisplayScale());
        plain = true;
    }
    if (plain)
        endPlainMove(*m_doc, getUndoManager());
    scrollToCaret();
    setStyleBinding(nullptr);
}

// ======== Home, End and the page keys

void RichTextEditor::handleHomeKey()
{
    if (isOptionKeyPressed())
        return;
    if (Keyboard::ShiftKey()) {
        // The end of the selection stays fixed wherever the caret stands: with flat positions 3 to
        // 8 selected, Shift and Home select 0 to 8.
        Ref<RichInsertionOffset> fixed = m_doc->getInsertionOffset();
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            fixed = end;
        }
        m_doc->moveInsertionPointToBeginning(true);
        m_doc->selectSegment(*m_doc->newInsertionOffset(0, 0), *fixed);
        m_doc->setAnchor();
        update(true, true);
        return;
    }
    m_doc->deselectAll();
    m_doc->moveInsertionPointToBeginning(true);
    endPlainMove(*m_doc, getUndoManager());
    vScrollTo(0);
    hScrollTo(0);
}

void RichTextEditor::handleEndKey()
{
    if (isOptionKeyPressed())
        return;
    // Relies on the document holding at least one paragraph.
    const auto& last = m_doc->paragraphs.back();
    const auto end = m_doc->newInsertionOffset(last->getAbsoluteIndex(), last->getLength());
    if (Keyboard::ShiftKey()) {
        Ref<RichInsertionOffset> fixed = m_doc->getInsertionOffset();
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, selectionEnd;
            m_doc->getSelectionRange(start, selectionEnd);
            // The mirror of handleHomeKey: the selection's start stays, so 3 to 8 becomes 3 to the
            // document's end.
            fixed = start;
        }
        m_doc->moveInsertionPointToEnd(true);
        m_doc->selectSegment(*fixed, *end);
        m_doc->setAnchor();
        update(true, true);
        return;
    }
    if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        m_doc->moveInsertionPointToEnd(true);
        endPlainMove(*m_doc, getUndoManager());
        // callKeyDown returns after this handler without exit(), so the scroll to the caret has to
        // be asked for here.
        scrollToCaretFlag = true;
        return;
    }
    // Without Shift or Command the view scrolls, while caret and selection stay as they are.
    vScrollTo(getMaximumVScroll());
}

void RichTextEditor::HandlePageUp(bool previousInhibit)
{
    setInhibitUpdates(previousInhibit);
    const qint64 value = getVScrollbar() ? getVScrollbar()->Value() : 0;
    // Cleared before scrolling, or the view would return to the caret. From 300 with a display
    // height of 500 the scroll stops at 0.
    scrollToCaretFlag = false;
    vScrollTo(std::max<qint64>(value - displayHeight, 0));
}

void RichTextEditor::HandlePageDown(bool previousInhibit)
{
    setInhibitUpdates(previousInhibit);
    const qint64 value = getVScrollbar() ? getVScrollbar()->Value() : 0;
    scrollToCaretFlag = false;
    // Stops at the maximum: from 900 with a height of 500 and a maximum of 1000 it goes to 1000.
    vScrollTo(std::min(value + displayHeight, getMaximumVScroll()));
}

// ======== Deleting

bool RichTextEditor::handleDeleteKeys(const QString& key)
{
    const int code = Keys::code(key);
    if (code == 8)
        handleBackwardDelete();
    else if (code == 127)
        handleForwardDelete();
    else
        return false;
    // Also true when nothing could be deleted or the editor is read-only, so that the key is never
    // inserted as a character.
    return true;
}

namespace {

// Positions count from one. Outside the text there is no divider, unlike in dividesWords of the
// mouse code.
bool divides(const QString& text, qint64 oneBased)
{
    if (oneBased < 1 || oneBased > text.size())
        return false;
    return RichUtilities::isWordDivider(QString(text[qsizetype(oneBased - 1)]));
}

// Where a word deletion from the caret ends: past the dividers next to the caret and the word behind them. A line end
// ends the word; at a line end the deletion takes the break alone, never the neighbouring line's word.
Ref<RichInsertionOffset> wordDeletionEnd(const RichDocument& doc, bool forward)
{
    const auto caret = doc.getInsertionOffset();
    const auto paragraph = doc.getParagraph(caret->paragraph);
    const QString s = paragraph->getText(true);
    const qint64 length = s.size();
    if (forward ? caret->offset >= length : caret->offset <= 0)
        return forward ? *caret + 1 : *caret - 1;
    // The one-based number of the first character to take. In "one two" forward from 3, it passes
    // the space at 4 and the word to 8, and the end is 7; backward from 7 it stops on the space at
    // 4, so "two" goes.
    qint64 pos = forward ? caret->offset + 1 : caret->offset;
    const qint64 step = forward ? 1 : -1;
    while (pos >= 1 && pos <= length && divides(s, pos))
        pos += step;
    while (pos >= 1 && pos <= length && !divides(s, pos))
        pos += step;
    // Forward, pos is the first character that stays, so the caret position before it is one less;
    // backward, the position after the staying character is pos itself.
    return RichInsertionOffset::make(caret->getDocument(), caret->paragraph, forward ? pos - 1 : pos, false);
}

} // namespace

void RichTextEditor::handleBackwardDelete()
{
    deleteByKey(false);
}

void RichTextEditor::handleForwardDelete()
{
    deleteByKey(true);
}

void RichTextEditor::deleteByKey(bool forward)
{
    if (ReadOnly || !m_doc)
        return;
    // The selection, as one "Delete" step; the typing style is that of its end, none when nothing is left.
    const auto deleteSelection = [&](const QString& step) {
        // The undo step and the style are both taken from the selection, so they must come before
        // it is deleted.
        saveUndoDelete(step);
        setSelectStyleBinding();
        m_doc->deleteSelected();
        m_doc->setAnchor();
        if (m_doc->getLength() == 0)
            setStyleBinding(nullptr);
        TextChanged();
    };
    if (m_doc->isSelected())
        return deleteSelection("Delete");
    const auto caret = m_doc->getInsertionOffset();
    if (isOptionKeyPressed()) {
        const auto other = wordDeletionEnd(*m_doc, forward);
        // An end equal to the caret means there is nothing to take, and no undo step is made.
        if (other->compare(caret.get()) != 0) {
            m_doc->selectSegment(*caret, *other);
            deleteSelection(forward ? "Forward Delete" : "Delete");
        }
        return;
    }
    // At the document's start (or end) there is nothing to delete, and nothing to record.
    if (forward ? caret->isEnd() : caret->isBeginning())
        return;
    // An object is found by the position behind it, hence one further for a forward deletion. The
    // style is copied before the character goes, so that text typed next continues in it.
    if (const auto at = forward ? *caret + 1 : caret)
        if (const auto run = m_doc->getObjectAtOffset(*at).as<RichStyleRun>())
            styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
    // Gives back the removed object, which the undo manager needs to restore it. Null means
    // nothing was removed, so nothing is recorded or announced.
    const auto removed = m_doc->deleteCharacter(forward);
    if (!removed)
        return;
    updateFlag = bool(removed.as<RichParagraph>());
    if (forward)
        getUndoManager().saveForwardDelete(removed, *m_doc->getInsertionPoint());
    else
        getUndoManager().saveBackspace(removed, *m_doc->getInsertionPoint());
    TextChanged();
}

QString RichTextEditor::getOptimizationData() const
{
    // Times are summed in microseconds and shown in seconds: 1500 becomes 0.001500000.
    const auto seconds = [](double microseconds) { return QString::number(microseconds / 1000000, 'f', 9); };
    const QString end = QStringLiteral("\n");
    return "Key strokes = " + QString::number(keyStrokesTotal) + " Total time = " + seconds(keyTimeTotal) +
           " Average Time = " + seconds(keyTimeTotal / double(keyStrokesTotal)) + end +
           "Updates = " + QString::number(updateCallsTotal) + " Total time = " + seconds(updateTimeTotal) +
           " Average Time = " + seconds(updateTimeTotal / double(updateCallsTotal)) + end;
}
