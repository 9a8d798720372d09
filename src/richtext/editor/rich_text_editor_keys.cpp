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

namespace {

constexpr int kFunctionKeys[] = {96, 97, 98, 99, 100, 101, 103, 105, 106, 107, 109, 111, 113, 118, 120, 122, 71, 114};

} // namespace

// ======== The road of a key

bool RichTextEditor::callKeyDown(const QString& key)
{
    if (inMouseDownEvent || !m_doc || key.isEmpty())
        return true;
    setVisibleCursorState(false);
    const bool previous = setInhibitUpdates(true);
    const auto exit = [&] {
        m_doc->getInsertionPoint()->setCaretState(true);
        blinkCaret(true);
        setInhibitUpdates(previous);
        updateFlag = true;
        scrollToCaretFlag = true;
        return true;
    };
    const auto caret = m_doc->getInsertionOffset();
    if (const auto paragraph = m_doc->getInsertionPoint()->getCurrentParagraph();
        paragraph && paragraph->getLength() < caret->offset)
        m_doc->setInsertionPoint(paragraph, paragraph->getLength(), false);
    const int code = Keys::code(key);
    if (!isArrowKeyPressed() && Keyboard::CommandKey() && code != 8 && code != 127) {
        setInhibitUpdates(previous);
        return false;
    }
    if (AutoComplete && code == 9) {
        handleAutoCompleteKey();
        return exit();
    }
    if (handleArrowKeys(key)) {
        SelectionChanged();
        return exit();
    }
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
    if (handleDeleteKeys(key))
        return exit();
    QString typed = key;
    if (heldKey(kKeypadEnter))
        typed = QString(QChar('\r'));
    else if (filterKeys(key))
        return exit();
    if (ReadOnly)
        return exit();
    Ref<RichInsertionOffset> at;
    if (m_doc->isSelected()) {
        saveUndoDelete("Delete");
        Ref<RichInsertionOffset> end;
        m_doc->getSelectionRange(at, end);
    } else {
        at = m_doc->getInsertionPoint()->getOffset();
    }
    getUndoManager().saveTyping(typed, *at);
    if (typed == QStringLiteral("\r"))
        m_doc->compose();
    KeyPress(typed);
    m_doc->isTyping = true;
    m_doc->insertString(typed, styleBinding);
    m_doc->isTyping = false;
    m_doc->setAnchor();
    setStyleBinding(nullptr);
    TextChanged();
    return exit();
}

bool RichTextEditor::filterKeys(const QString& key)
{
    const int a = Keys::code(key);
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
    const bool shift = Keyboard::ShiftKey();
    const auto caret = m_doc->getInsertionOffset();
    bool plain = false;
    if (shift && isOptionKeyPressed()) {
        // A word further, or back to the fixed end.
        Ref<RichInsertionOffset> start, end;
        if (!m_doc->isSelected()) {
            const auto word = m_doc->findWordBoundaryAtInsertion(false, false);
            m_doc->setInsertionPoint(word.get(), false);
            m_doc->selectSegment(*caret, *word);
        } else {
            m_doc->getSelectionRange(start, end);
            const bool shrinks = caret->compare(end.get()) == 0;
            auto word = m_doc->findWordBoundaryAtInsertion(false, shrinks);
            if (word->compare(start.get()) < 0 && shrinks)
                word = m_doc->findWordBoundaryAtInsertion(false, false);
            m_doc->setInsertionPoint(word.get(), false);
            if (caret->compare(start.get()) == 0)
                m_doc->selectSegment(*word, *end);
            else
                m_doc->selectSegment(*start, *word);
        }
        m_doc->setAnchor();
    } else if (shift && isCommandKeyPressed()) {
        // From the caret to its line's start; the caret stands at the moving end.
        Ref<RichInsertionOffset> fixed = caret;
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            fixed = m_doc->anchor == RichDocument::AnchorTag::Left ? end : start;
        }
        m_doc->moveInsertionPointToLineStart(true);
        m_doc->selectSegment(*fixed, *m_doc->getInsertionOffset());
        m_doc->setAnchor();
    } else if (shift) {
        m_doc->addToSelection(-1);
    } else if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        m_doc->moveInsertionPointToLineStart(true);
        plain = true;
    } else if (m_doc->isSelected()) {
        Ref<RichInsertionOffset> start, end;
        m_doc->getSelectionRange(start, end);
        m_doc->deselectAll();
        m_doc->setInsertionPoint(start.get(), false);
        plain = true;
    } else if (isOptionKeyPressed()) {
        const auto word = m_doc->findWordBoundaryAtInsertion(false, false);
        m_doc->setInsertionPoint(word.get(), true);
        plain = true;
    } else {
        m_doc->moveInsertionPoint(-1, true);
        plain = true;
    }
    if (plain)
        endPlainMove(*m_doc, getUndoManager());
    scrollToCaret();
    setStyleBinding(nullptr);
}

void RichTextEditor::handleRightArrowKey()
{
    const bool shift = Keyboard::ShiftKey();
    const auto caret = m_doc->getInsertionOffset();
    bool plain = false;
    if (shift && isOptionKeyPressed()) {
        Ref<RichInsertionOffset> start, end;
        if (!m_doc->isSelected()) {
            const auto word = m_doc->findWordBoundaryAtInsertion(true, false);
            m_doc->setInsertionPoint(word.get(), false);
            m_doc->selectSegment(*caret, *word);
        } else {
            m_doc->getSelectionRange(start, end);
            const bool shrinks = caret->compare(start.get()) == 0;
            auto word = m_doc->findWordBoundaryAtInsertion(true, shrinks);
            if (word->compare(end.get()) > 0 && shrinks)
                word = m_doc->findWordBoundaryAtInsertion(true, false);
            m_doc->setInsertionPoint(word.get(), false);
            if (caret->compare(start.get()) == 0)
                m_doc->selectSegment(*word, *end);
            else
                m_doc->selectSegment(*start, *word);
        }
        m_doc->setAnchor();
    } else if (shift && isCommandKeyPressed()) {
        Ref<RichInsertionOffset> fixed = caret;
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            fixed = m_doc->anchor == RichDocument::AnchorTag::Left ? end : start;
        }
        m_doc->moveInsertionPointToLineEnd(true);
        m_doc->selectSegment(*fixed, *m_doc->getInsertionOffset());
        m_doc->setAnchor();
    } else if (shift) {
        m_doc->addToSelection(1);
    } else if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        m_doc->moveInsertionPointToLineEnd(true);
        plain = true;
    } else if (m_doc->isSelected()) {
        Ref<RichInsertionOffset> start, end;
        m_doc->getSelectionRange(start, end);
        m_doc->deselectAll();
        m_doc->setInsertionPoint(end.get(), true);
        plain = true;
    } else if (isOptionKeyPressed()) {
        const auto word = m_doc->findWordBoundaryAtInsertion(true, false);
        m_doc->setInsertionPoint(word.get(), true);
        plain = true;
    } else {
        m_doc->moveInsertionPoint(1, true);
        plain = true;
    }
    if (plain)
        endPlainMove(*m_doc, getUndoManager());
    scrollToCaret();
    setStyleBinding(nullptr);
}

namespace {

// Option with Up or Down: to the start (or end) of the caret's paragraph, or of the one before (or after) it when
// the caret stands there already.
Ref<RichInsertionOffset> paragraphEdge(const RichDocument& doc, bool up)
{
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
    const bool shift = Keyboard::ShiftKey();
    bool plain = false;
    if (shift && isOptionKeyPressed()) {
        const auto caret = m_doc->getInsertionOffset();
        const auto edge = paragraphEdge(*m_doc, true);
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
        m_doc->addToSelectionByLine(-1);
    } else if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        m_doc->moveInsertionPointToBeginning(true);
        plain = true;
    } else {
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            m_doc->deselectAll();
            m_doc->setInsertionPoint(start.get(), true);
            m_doc->moveInsertionPoint(-1, true);
        }
        if (isOptionKeyPressed())
            m_doc->setInsertionPoint(paragraphEdge(*m_doc, true).get(), false);
        else
            m_doc->moveInsertionPointByLine(-1, qint64(m_doc->getInsertionPoint()->getCaretOffset(false)),
                                            getDisplayScale());
        plain = true;
    }
    if (plain)
        endPlainMove(*m_doc, getUndoManager());
    scrollToCaret();
    setStyleBinding(nullptr);
}

void RichTextEditor::handleDownArrowKey()
{
    const bool shift = Keyboard::ShiftKey();
    bool plain = false;
    if (shift && isOptionKeyPressed()) {
        const auto caret = m_doc->getInsertionOffset();
        const auto edge = paragraphEdge(*m_doc, false);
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
        m_doc->addToSelectionByLine(1);
    } else if (isCommandKeyPressed()) {
        m_doc->deselectAll();
        m_doc->moveInsertionPointToEnd(true);
        plain = true;
    } else {
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, end;
            m_doc->getSelectionRange(start, end);
            m_doc->deselectAll();
            m_doc->setInsertionPoint(end.get(), true);
        }
        if (isOptionKeyPressed())
            m_doc->setInsertionPoint(paragraphEdge(*m_doc, false).get(), true);
        else
            m_doc->moveInsertionPointByLine(1, qint64(m_doc->getInsertionPoint()->getCaretOffset(false)),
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
    const auto& last = m_doc->paragraphs.back();
    const auto end = m_doc->newInsertionOffset(last->getAbsoluteIndex(), last->getLength());
    if (Keyboard::ShiftKey()) {
        Ref<RichInsertionOffset> fixed = m_doc->getInsertionOffset();
        if (m_doc->isSelected()) {
            Ref<RichInsertionOffset> start, selectionEnd;
            m_doc->getSelectionRange(start, selectionEnd);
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
        scrollToCaretFlag = true;
        return;
    }
    vScrollTo(getMaximumVScroll());
}

void RichTextEditor::HandlePageUp(bool previousInhibit)
{
    setInhibitUpdates(previousInhibit);
    const qint64 value = getVScrollbar() ? getVScrollbar()->Value() : 0;
    scrollToCaretFlag = false;
    vScrollTo(std::max<qint64>(value - displayHeight, 0));
}

void RichTextEditor::HandlePageDown(bool previousInhibit)
{
    setInhibitUpdates(previousInhibit);
    const qint64 value = getVScrollbar() ? getVScrollbar()->Value() : 0;
    scrollToCaretFlag = false;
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
    return true;
}

namespace {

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
    qint64 pos = forward ? caret->offset + 1 : caret->offset;
    const qint64 step = forward ? 1 : -1;
    while (pos >= 1 && pos <= length && divides(s, pos))
        pos += step;
    while (pos >= 1 && pos <= length && !divides(s, pos))
        pos += step;
    return RichInsertionOffset::make(caret->getDocument(), caret->paragraph, forward ? pos - 1 : pos, false);
}

} // namespace

void RichTextEditor::handleBackwardDelete()
{
    if (ReadOnly || !m_doc)
        return;
    const auto deleteSelection = [&] {
        saveUndoDelete("Delete");
        Ref<RichInsertionOffset> start, end;
        m_doc->getSelectionRange(start, end);
        if (const auto run = m_doc->getObjectAtOffset(*end).as<RichStyleRun>())
            styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
        m_doc->deleteSelected();
        m_doc->setAnchor();
        if (m_doc->getLength() == 0)
            setStyleBinding(nullptr);
        TextChanged();
    };
    if (m_doc->isSelected())
        return deleteSelection();
    if (isOptionKeyPressed()) {
        const auto from = wordDeletionEnd(*m_doc, false);
        if (from->compare(m_doc->getInsertionOffset().get()) < 0) {
            m_doc->selectSegment(*from, *m_doc->getInsertionOffset());
            deleteSelection();
        }
        return;
    }
    // At the document's start there is nothing to delete, and nothing to record.
    if (m_doc->getInsertionOffset()->isBeginning())
        return;
    if (const auto run = m_doc->getObjectAtOffset(*m_doc->getInsertionOffset()).as<RichStyleRun>())
        styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
    const auto removed = m_doc->deleteCharacter(false);
    if (!removed)
        return;
    updateFlag = bool(removed.as<RichParagraph>());
    getUndoManager().saveBackspace(removed, *m_doc->getInsertionPoint());
    TextChanged();
}

void RichTextEditor::handleForwardDelete()
{
    if (ReadOnly || !m_doc)
        return;
    if (m_doc->isSelected()) {
        saveUndoDelete("Delete");
        Ref<RichInsertionOffset> start, end;
        m_doc->getSelectionRange(start, end);
        if (const auto run = m_doc->getObjectAtOffset(*end).as<RichStyleRun>())
            styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
        m_doc->deleteSelected();
        m_doc->setAnchor();
        if (m_doc->getLength() == 0)
            setStyleBinding(nullptr);
        TextChanged();
        return;
    }
    if (isOptionKeyPressed()) {
        const auto to = wordDeletionEnd(*m_doc, true);
        const auto caret = m_doc->getInsertionOffset();
        if (to->compare(caret.get()) > 0) {
            m_doc->selectSegment(*caret, *to);
            saveUndoDelete("Forward Delete");
            m_doc->deleteSelected();
            m_doc->setAnchor();
        }
        TextChanged();
        return;
    }
    // At the document's end there is nothing to delete, and nothing to record.
    if (m_doc->getInsertionOffset()->isEnd())
        return;
    if (const auto after = *m_doc->getInsertionOffset() + 1)
        if (const auto run = m_doc->getObjectAtOffset(*after).as<RichStyleRun>())
            styleBinding = makeRef<RichCharacterStyle>(refTo(this), *run);
    const auto removed = m_doc->deleteCharacter(true);
    if (!removed)
        return;
    updateFlag = bool(removed.as<RichParagraph>());
    getUndoManager().saveForwardDelete(removed, *m_doc->getInsertionPoint());
    TextChanged();
}

QString RichTextEditor::getOptimizationData() const
{
    const auto seconds = [](double microseconds) { return QString::number(microseconds / 1000000, 'f', 9); };
    const QString end = QStringLiteral("\n");
    return "Key strokes = " + QString::number(keyStrokesTotal) + " Total time = " + seconds(keyTimeTotal) +
           " Average Time = " + seconds(keyTimeTotal / double(keyStrokesTotal)) + end +
           "Updates = " + QString::number(updateCallsTotal) + " Total time = " + seconds(updateTimeTotal) +
           " Average Time = " + seconds(updateTimeTotal / double(updateCallsTotal)) + end;
}
