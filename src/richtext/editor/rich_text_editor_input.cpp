// The client of the system's text input: flat indexes over the whole text, the central insertion with its undo
// step, text being composed by dead keys and input methods, the table of text-input commands, and completion.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_auto_complete_window.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/undo/rich_undo.h"

#include "platform/base/text.h"

#include <QRegularExpression>

// ======== Flat indexes: the characters of each paragraph, and one place for each paragraph end

qint64 RichTextEditor::TIC_GetOffsetFromInsertionOffset(const RichInsertionOffset& offset) const
{
    // A flat index counts the characters of the paragraphs before, plus one place for each of
    // their ends. With paragraphs of 3 and 5 characters, offset 2 in the second paragraph gives 3
    // + 1 + 2 = 6. Without a document the answer is 0.
    if (!m_doc)
        return 0;
    // The paragraph is clamped to the existing ones, and the inner max keeps the upper bound at 0
    // when there are none, since std::clamp needs its bounds in order.
    const qint64 paragraph =
        std::clamp<qint64>(offset.paragraph, 0, std::max<qint64>(m_doc->getParagraphCount() - 1, 0));
    qint64 index = 0;
    for (qint64 i = 0; i < paragraph; ++i)
        index += m_doc->paragraphs[size_t(i)]->getLength() + 1;
    // Only negative offsets are corrected here; one beyond the paragraph's length is added as it
    // is and counts into the places that follow.
    return index + std::max<qint64>(offset.offset, 0);
}

// The inverse walk: it takes whole paragraphs off the index until the rest fits into one. With
// lengths 3 and 5, index 3 is the end of the first paragraph, 4 the start of the second, and 6
// becomes 6 - 4 = 2 in the second. The result is null only without a document or without
// paragraphs, which is what callers test for.
Ref<RichInsertionOffset> RichTextEditor::TIC_GetInsertionOffsetFromOffset(qint64 index) const
{
    if (!m_doc || m_doc->paragraphs.empty())
        return nullptr;
    if (index < 0)
        return RichInsertionOffset::make(m_doc, 0, 0, true);
    for (qint64 i = 0; i < m_doc->getParagraphCount(); ++i) {
        const qint64 length = m_doc->paragraphs[size_t(i)]->getLength();
        // The comparison includes equality because the place after the last character still
        // belongs to this paragraph; the next one begins an index later.
        if (index <= length)
            return RichInsertionOffset::make(m_doc, i, index, false);
        index -= length + 1;
    }
    // An index past the whole text lands at the end of the last paragraph, so a range that is too
    // long is cut rather than refused.
    const auto& last = m_doc->paragraphs.back();
    return RichInsertionOffset::make(m_doc, last->getAbsoluteIndex(), last->getLength(), false);
}

// The last paragraph has no end to count, so three paragraphs add two places. This keeps the total
// in the same units as the flat indexes.
qint64 RichTextEditor::onTextLength()
{
    return m_doc ? m_doc->getLength() + std::max<qint64>(m_doc->getParagraphCount() - 1, 0) : 0;
}

// Without a selection both ends are the same insertion offset, so the range has length 0 and its
// location is the caret.
DesktopTextInputCanvas::TextRange RichTextEditor::onSelectedRange()
{
    if (!m_doc)
        return {};
    Ref<RichInsertionOffset> start, end;
    if (m_doc->isSelected())
        m_doc->getSelectionRange(start, end);
    else
        start = end = m_doc->getInsertionOffset();
    const qint64 s = TIC_GetOffsetFromInsertionOffset(*start);
    return {s, TIC_GetOffsetFromInsertionOffset(*end) - s};
}

void RichTextEditor::onSelectRange(const TextRange& range)
{
    if (m_doc)
        selectSegment(*TIC_GetInsertionOffsetFromOffset(range.Location),
                      *TIC_GetInsertionOffsetFromOffset(range.EndLocation()));
}

// The ends are null when there is no document, so testing them also guards the use of m_doc.
QString RichTextEditor::onTextForRange(const TextRange& range)
{
    const auto from = TIC_GetInsertionOffsetFromOffset(range.Location);
    const auto to = TIC_GetInsertionOffsetFromOffset(range.EndLocation());
    return from && to ? m_doc->getText(*from, *to) : QString();
}

namespace {

// Finds the style run that answers for an offset, or null when the offset has no paragraph or the
// item there is no style run. The font queries turn null into an empty name and size 0.
Ref<RichStyleRun> runAt(const RichDocument& doc, const Ref<RichInsertionOffset>& offset)
{
    const auto paragraph = offset ? doc.getParagraph(offset->paragraph) : nullptr;
    if (!paragraph)
        return nullptr;
    qint64 i = paragraph->findItem(offset->offset, false);
    const auto item = paragraph->getItem(std::max<qint64>(i, 0));
    // At an item's last position or beyond it, the following item is taken. For an item starting
    // at 4 with length 3 the limit is 4 + 3 - 1 = 6, so offset 5 stays with it and 6 moves on.
    if (item && offset->offset >= item->getStartPosition() + item->getLength() - 1)
        ++i;
    return paragraph->getItem(std::max<qint64>(i, 0)).as<RichStyleRun>();
}

} // namespace

QString RichTextEditor::onFontNameAtLocation(qint64 location)
{
    const auto run = m_doc ? runAt(*m_doc, TIC_GetInsertionOffsetFromOffset(location)) : nullptr;
    return run ? run->font() : QString();
}

double RichTextEditor::onFontSizeAtLocation(qint64 location)
{
    const auto run = m_doc ? runAt(*m_doc, TIC_GetInsertionOffsetFromOffset(location)) : nullptr;
    return run ? double(run->fontSize()) : 0;
}

qint64 RichTextEditor::onCharacterAtPoint(double x, double y)
{
    if (!m_doc)
        return -1;
    // The point is scaled up before the search, by two when IsHiDPT is set, and the cast then
    // drops the fraction: 10.4 becomes 20. The result is -1 when no character is found.
    const double factor = IsHiDPT ? 2 : 1;
    const auto offset = m_doc->findCharacterOffset(qint64(x * factor), qint64(y * factor));
    return offset ? TIC_GetOffsetFromInsertionOffset(*offset) : -1;
}

qint64 RichTextEditor::onBaselineAtIndex(qint64 index)
{
    const auto offset = m_doc ? TIC_GetInsertionOffsetFromOffset(index) : nullptr;
    const auto paragraph = offset ? m_doc->getParagraph(offset->paragraph) : nullptr;
    if (!paragraph)
        return 0;
    // findLine reports through its last two arguments. Only the line is used here, and its Y
    // position is returned without any conversion to the display.
    qint64 line = 0, lineOffset = 0;
    paragraph->findLine(0, offset->offset, true, line, lineOffset);
    const auto found = paragraph->getLine(line);
    return found ? found->getYPos() : 0;
}

// The range is both input and output: on return its length covers no more than the line holding
// its start. The start chooses the line, and so the height, while the position comes from the
// caret's stored coordinates.
std::optional<QRectF> RichTextEditor::onRectForRange(TextRange& range)
{
    const auto offset = m_doc ? TIC_GetInsertionOffsetFromOffset(range.Location) : nullptr;
    const auto paragraph = offset ? m_doc->getParagraph(offset->paragraph) : nullptr;
    if (!paragraph || paragraph->getLineCount() == 0)
        return std::nullopt;
    qint64 lineIndex = 0, lineOffset = 0;
    paragraph->findLine(0, offset->offset, false, lineIndex, lineOffset);
    const auto line = paragraph->getLine(lineIndex);
    if (!line)
        return std::nullopt;
    // The length is cut to what is left of the line. With a line of 10, a start at 7 and 8
    // requested, 3 remain; the max keeps this from going below zero.
    range.Length = std::min(range.Length, std::max<qint64>(line->getLength() - lineOffset, 0));
    // Where the caret was drawn last, in the control's points.
    const auto part = m_doc->getInsertionPoint()->getCurrentProxyParagraph();
    qint64 x = 0, y = 0;
    convertPageToDisplayCoordinates(part ? part->getAbsolutePage() : 0, TIC_xCaret, TIC_yCaret, x, y);
    const double height = line->getLineHeight(false, displayScale);
    // The width is 0 because the rectangle describes a caret, not the extent of the text.
    return QRectF(double(x) + 1, double(y) + 1, 0, height);
}

// Common start of typing and commands. It holds back updates and returns the earlier state, which
// the caller must hand to setInhibitUpdates on every way out, or drawing stays held. The document
// must exist, as it is used without a test.
bool RichTextEditor::startKey()
{
    // Typing hides the pointer until the mouse moves; a read-only control never does.
    if (!ReadOnly)
        setVisibleCursorState(false);
    const bool previous = setInhibitUpdates(true);
    // A caret beyond the end of its paragraph is pulled back to the end before the insertion or
    // command works from it.
    if (const auto paragraph = m_doc->getInsertionPoint()->getCurrentParagraph();
        paragraph && m_doc->getInsertionOffset()->offset > paragraph->getLength())
        m_doc->setInsertionPoint(paragraph, paragraph->getLength(), false);
    return previous;
}

// ======== The central insertion

void RichTextEditor::TIC_InsertText(const QString& text, const std::optional<TextRange>& range)
{
    // Insertion runs in a fixed order: settle what is replaced, record the undo steps, change the
    // text, then reset anchor and style. An empty text with a selection is a plain deletion. A
    // read-only control skips all this but still gets its caret and update state restored below.
    if (inMouseDownEvent || !m_doc)
        return;
    const bool previous = startKey();
    if (!ReadOnly) {
        Ref<RichInsertionOffset> start;
        if (range) {
            const auto from = TIC_GetInsertionOffsetFromOffset(range->Location);
            const auto to = TIC_GetInsertionOffsetFromOffset(range->EndLocation());
            // A range that covers something becomes the selection, and its deletion is recorded
            // while the text is still there. An empty range only names a place, so an existing
            // selection is dropped to keep it from being replaced.
            if (from && to && from->compare(to.get()) != 0) {
                m_doc->selectSegment(*from, *to);
                saveUndoDelete("Delete");
            } else if (m_doc->isSelected()) {
                m_doc->deselectAll();
            }
            start = from ? from : m_doc->getInsertionOffset();
            if (from)
                m_doc->setInsertionPoint(from.get(), false);
        } else if (m_doc->isSelected()) {
            saveUndoDelete("Delete");
            Ref<RichInsertionOffset> end;
            // The start of the selection is where the new text will begin, so it is read before
            // the text changes.
            m_doc->getSelectionRange(start, end);
        } else {
            start = m_doc->getInsertionOffset();
        }
        // The typing step is recorded with its start before the insertion; a pure deletion gets no
        // typing step.
        if (!text.isEmpty())
            getUndoManager().saveTyping(text, *start);
        m_doc->isTyping = true;
        if (text.isEmpty())
            m_doc->deleteSelected();
        else
            m_doc->insertString(text, styleBinding);
        m_doc->isTyping = false;
        m_doc->setAnchor();
        // The style binding serves this one insertion and is then cleared, so it doesn't carry
        // over to later typing.
        setStyleBinding(nullptr);
        TextChanged();
    }
    m_doc->getInsertionPoint()->setCaretState(true);
    blinkCaret(true);
    setInhibitUpdates(previous);
    updateFlag = true;
    scrollToCaretFlag = true;
}

// Receives finished text. Without an explicit range, text still being composed is removed first
// and the caret returns to where it began. Typing then follows the normal path, so undo sees only
// the final text.
void RichTextEditor::onInsertText(const QString& text, const std::optional<TextRange>& range)
{
    auto replaced = range;
    // The text being composed was never a step of its own: it goes without one, and the final text is typed.
    if (!replaced && TIC_m_incompleteTextRange) {
        onDiscardIncompleteText();
        // The discard has already cleared the range, so its start is read from
        // lastIncompleteLocation.
        if (m_doc && !ReadOnly)
            m_doc->setInsertionPoint(TIC_GetInsertionOffsetFromOffset(lastIncompleteLocation).get(), true);
    }
    // With an explicit range the composition was not discarded above. It is forgotten here, and
    // its text stays in the document as ordinary text unless the range covers it.
    TIC_m_incompleteTextRange.reset();
    // Only a lone tab without a range asks for completion; a tab aimed at a range is inserted as a
    // character.
    if (!replaced && text == QStringLiteral("\t") && AutoComplete) {
        handleAutoCompleteKey();
        return;
    }
    TIC_InsertText(text, replaced);
}

// Called again for each change while composing. Every call replaces the previous composed text,
// unless the caller names another range, and remembers where the new text lies for the next call.
void RichTextEditor::onSetIncompleteText(const QString& text, const std::optional<TextRange>& replacement,
                                         const TextRange&)
{
    if (!m_doc || inMouseDownEvent)
        return;
    auto replaced = replacement ? replacement : TIC_m_incompleteTextRange;
    // The text being composed is no step of its own: only the finished text will be one.
    qint64 location = 0;
    {
        const bool previous = setInhibitUpdates(true);
        if (!ReadOnly) {
            if (replaced) {
                const auto from = TIC_GetInsertionOffsetFromOffset(replaced->Location);
                const auto to = TIC_GetInsertionOffsetFromOffset(replaced->EndLocation());
                if (from && to && from->compare(to.get()) != 0) {
                    m_doc->selectSegment(*from, *to);
                    m_doc->deleteSelected();
                }
                if (from)
                    m_doc->setInsertionPoint(from.get(), false);
            } else if (m_doc->isSelected()) {
                // A selection made before composing is real content, so its removal gets an undo
                // step, unlike the composed text itself.
                saveUndoDelete("Delete");
                m_doc->deleteSelected();
            }
            // Measured after the removal and before the insertion, when the caret stands exactly
            // where the composed text will start.
            location = TIC_GetOffsetFromInsertionOffset(*m_doc->getInsertionOffset());
            m_doc->insertString(text, styleBinding);
            TextChanged();
        }
        setInhibitUpdates(previous);
    }
    // The length is counted in code points, not QString units: a letter followed by one character
    // stored as a surrogate pair gives 2, where size() would give 3. Empty text ends the
    // composition, so no range is kept.
    TIC_m_incompleteTextRange =
        ReadOnly || text.isEmpty()
            ? std::nullopt
            : std::optional<TextRange>(TextRange{location, qint64(text.toStdU32String().size())});
    updateFlag = true;
    scrollToCaretFlag = true;
}

// Removes the composed text without an undo step. The start is saved and the range cleared before
// the later checks, so even a read-only control forgets the composition.
void RichTextEditor::onDiscardIncompleteText()
{
    if (!m_doc || !TIC_m_incompleteTextRange)
        return;
    const auto range = *TIC_m_incompleteTextRange;
    lastIncompleteLocation = range.Location;
    TIC_m_incompleteTextRange.reset();
    const auto from = TIC_GetInsertionOffsetFromOffset(range.Location);
    const auto to = TIC_GetInsertionOffsetFromOffset(range.EndLocation());
    if (!from || !to || ReadOnly)
        return;
    m_doc->selectSegment(*from, *to);
    m_doc->deleteSelected();
    TextChanged();
    update();
}

// ======== The commands of the text input

bool RichTextEditor::onDoCommand(const QString& command)
{
    // DoCommand has the first chance; the table below is asked only when it declines. False means
    // that neither took the command.
    if (DoCommand(command))
        return true;
    return TIC_DoCommand(command);
}

namespace {

// The text-input commands that the editor takes, and what each does.
enum class Action {
    // Many commands share one action, and the handlers are called without the command's name, so
    // character, word and selecting variants are not told apart by this table.
    Left,
    Right,
    Down,
    Up,
    ParagraphStart,
    ParagraphEnd,
    ParagraphForward,
    ParagraphBackward,
    DeleteBackward,
    DeleteForward,
    Nothing,
    Newline,
    Tab,
    PageDown,
    PageUp,
    Home,
    End,
    ShiftOptionRight
};
// scrollsToCaret becomes the editor's scrollToCaretFlag after the action has run.
struct CommandRow {
    const char* selector;
    Action action;
    bool scrollsToCaret;
};
// Selectors are compared exactly, including the trailing colon. Rows with Nothing are still
// useful: the command counts as taken and changes no text, while a command without a row is
// reported as not handled.
constexpr CommandRow kCommandRows[] = {
    {"moveLeft:", Action::Left, true},
    {"moveWordLeft:", Action::Left, true},
    {"moveLeftAndModifySelection:", Action::Left, true},
    {"moveWordLeftAndModifySelection:", Action::Left, true},
    {"moveToLeftEndOfLine:", Action::Left, true},
    {"moveToLeftEndOfLineAndModifySelection:", Action::Left, true},
    {"moveRight:", Action::Right, true},
    {"moveWordRight:", Action::Right, true},
    {"moveRightAndModifySelection:", Action::Right, true},
    {"moveToRightEndOfLine:", Action::Right, true},
    {"moveToRightEndOfLineAndModifySelection:", Action::Right, true},
    {"moveDown:", Action::Down, true},
    {"moveToEndOfLine:", Action::Down, true},
    {"moveForward:", Action::Down, true},
    {"moveDownAndModifySelection:", Action::Down, true},
    {"moveToEndOfLineAndModifySelection:", Action::Down, true},
    {"moveUp:", Action::Up, true},
    {"moveToBeginningOfLine:", Action::Up, true},
    {"moveToBeginningOfDocument:", Action::Up, true},
    {"moveBackward:", Action::Up, true},
    {"moveUpAndModifySelection:", Action::Up, true},
    {"moveToBeginningOfLineAndModifySelection:", Action::Up, true},
    {"moveToBeginningOfParagraph:", Action::ParagraphStart, true},
    {"moveToBeginningOfParagraphAndModifySelection:", Action::ParagraphStart, true},
    {"moveToEndOfParagraph:", Action::ParagraphEnd, true},
    {"moveToEndOfParagraphAndModifySelection:", Action::ParagraphEnd, true},
    {"moveParagraphForwardAndModifySelection:", Action::ParagraphForward, true},
    {"moveParagraphBackwardAndModifySelection:", Action::ParagraphBackward, true},
    {"deleteBackward:", Action::DeleteBackward, true},
    {"deleteWordBackward:", Action::DeleteBackward, true},
    {"deleteForward:", Action::DeleteForward, true},
    {"deleteWordForward:", Action::DeleteForward, true},
    {"deleteToEndOfLine:", Action::Nothing, true},
    {"deleteToEndOfParagraph:", Action::Nothing, true},
    {"deleteToBeginningOfLine:", Action::Nothing, true},
    {"deleteToBeginningOfParagraph:", Action::Nothing, true},
    {"yank:", Action::Nothing, true},
    {"rbToggleOverwriteMode", Action::Nothing, true},
    {"insertNewline:", Action::Newline, true},
    {"insertNewlineIgnoringFieldEditor:", Action::Newline, true},
    {"insertTab:", Action::Tab, true},
    {"insertTabIgnoringFieldEditor:", Action::Tab, true},
    {"scrollPageDown:", Action::PageDown, false},
    {"pageDown:", Action::PageDown, false},
    {"pageDownAndModifySelection:", Action::PageDown, false},
    {"scrollPageUp:", Action::PageUp, false},
    {"pageUp:", Action::PageUp, false},
    {"pageUpAndModifySelection:", Action::PageUp, false},
    {"scrollToBeginningOfDocument:", Action::Home, false},
    {"moveToBeginningOfDocumentAndModifySelection:", Action::Home, false},
    {"scrollToEndOfDocument:", Action::End, false},
    {"moveToEndOfDocument:", Action::End, true},
    {"moveToEndOfDocumentAndModifySelection:", Action::End, false},
    {"cancelOperation:", Action::Nothing, true},
    {"moveWordRightAndModifySelection:", Action::ShiftOptionRight, true},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown
// command.
const CommandRow* commandRow(const QString& command)
{
    for (const CommandRow& row : kCommandRows)
        if (command == QLatin1String(row.selector))
            return &row;
    return nullptr;
}

} // namespace

// Runs the action of a command between startKey and a common ending that restores the update state
// and the caret. During a mouse press commands are swallowed: they return true without doing
// anything.
bool RichTextEditor::TIC_DoCommand(const QString& command)
{
    if (inMouseDownEvent)
        return true;
    if (!m_doc)
        return false;
    const bool previous = startKey();
    const CommandRow* row = commandRow(command);
    if (!row) {
        // startKey has already held back updates by now, so an unknown command must release them
        // as well before it is declined.
        setInhibitUpdates(previous);
        blinkCaret(true);
        return false;
    }
    switch (row->action) {
    case Action::Left: handleLeftArrowKey(), SelectionChanged(); break;
    case Action::Right:
    case Action::ShiftOptionRight: handleRightArrowKey(), SelectionChanged(); break;
    case Action::Down: handleDownArrowKey(), SelectionChanged(); break;
    case Action::Up: handleUpArrowKey(), SelectionChanged(); break;
    case Action::ParagraphStart: m_doc->moveInsertionPointToParagraphStart(false); break;
    case Action::ParagraphEnd: m_doc->moveInsertionPointToParagraphEnd(false); break;
    case Action::ParagraphForward: moveParagraph(true); break;
    case Action::ParagraphBackward: moveParagraph(false); break;
    case Action::DeleteBackward:
        if (!inMouseDownEvent)
            handleBackwardDelete();
        break;
    case Action::DeleteForward: handleForwardDelete(); break;
    case Action::Nothing: break;
    case Action::Newline:
        // The key handler does the whole work of a new line, so updates are restored before it
        // runs and the common ending is skipped.
        setInhibitUpdates(previous);
        callKeyDown(QString(QChar('\r')));
        return true;
    case Action::Tab:
        if (AutoComplete)
            handleAutoCompleteKey();
        else
            TIC_InsertText(QString(QChar('\t')), std::nullopt);
        break;
    case Action::PageDown: HandlePageDown(previous); break;
    case Action::PageUp: HandlePageUp(previous); break;
    // Home and End run with the earlier update state already restored; the same call in the common
    // ending then just sets the same value again.
    case Action::Home: setInhibitUpdates(previous), handleHomeKey(); break;
    case Action::End: setInhibitUpdates(previous), handleEndKey(); break;
    }
    m_doc->getInsertionPoint()->setCaretState(true);
    blinkCaret(true);
    setInhibitUpdates(previous);
    updateFlag = true;
    // This is an assignment, so a row with false also clears a request to scroll that the handler
    // may have made.
    scrollToCaretFlag = row->scrollsToCaret;
    return true;
}

// Swaps the caret's paragraph with its neighbour and records both as one undo step. Moving
// paragraph 2 forward works on the span 2 to 3; moving it backward works on 1 to 2. Without a
// neighbour on that side nothing happens.
void RichTextEditor::moveParagraph(bool forward)
{
    if (ReadOnly)
        return;
    const qint64 index = m_doc->getInsertionOffset()->paragraph;
    const qint64 other = forward ? index + 1 : index - 1;
    if (!m_doc->getParagraph(other))
        return;
    const qint64 first = std::min(index, other), last = std::max(index, other);
    // Both paragraphs are selected in full, so that the record of the original covers everything
    // the move changes.
    m_doc->selectSegment(*m_doc->newInsertionOffset(first, 0),
                         *m_doc->newInsertionOffset(last, m_doc->getParagraph(last)->getLength()));
    getUndoManager().saveOriginalParagraph("Move Paragraph");
    m_doc->deselectAll();
    // The move acts on the paragraph with the caret, so the caret goes back to the chosen one
    // after the selection is dropped.
    m_doc->setInsertionPoint(index, 0, false);
    if (forward)
        m_doc->moveParagraphForward();
    else
        m_doc->moveParagraphBackward();
    Ref<RichInsertionOffset> start, end;
    // The selection left by the move is put aside, because the whole span has to be selected once
    // more for the second half of the record. It is restored afterwards.
    m_doc->getSelectionRange(start, end);
    m_doc->selectSegment(*m_doc->newInsertionOffset(first, 0),
                         *m_doc->newInsertionOffset(last, m_doc->getParagraph(last)->getLength()));
    getUndoManager().saveNewParagraph();
    m_doc->selectSegment(*start, *end);
    m_doc->setAnchor();
    TextChanged();
}

// ======== Completion

void RichTextEditor::setAutoCompleteOptions(const QStringList& words)
{
    m_arsAutoCompleteOption = words;
    // The search for completions is binary and ignores case, so the list must be sorted by that
    // same comparison.
    std::sort(m_arsAutoCompleteOption.begin(), m_arsAutoCompleteOption.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
}

// Yields the word before the caret and the listed words that continue it. A connected handler that
// returns true supplies both itself; if it returns false, whatever it wrote is cleared and the
// built-in search runs.
void RichTextEditor::getAutoCompleteOptions(QString& prefix, QStringList& options)
{
    if (!m_doc)
        return;
    const auto caret = m_doc->getInsertionPoint();
    if (AutoCompleteOptions.isConnected() && AutoCompleteOptions(*caret, prefix, options))
        return;
    options.clear();
    prefix.clear();
    const auto paragraph = caret->getCurrentParagraph();
    if (!paragraph)
        return;
    const QString text = paragraph->getText(true);
    // The caret's offset is limited to the text's size, so the backward scan cannot index past the
    // end.
    const qint64 b = std::min<qint64>(caret->getOffset()->offset, text.size());
    static const QRegularExpression word(QStringLiteral("\\w"), QRegularExpression::UseUnicodePropertiesOption);
    qint64 start = b;
    // Dots count as part of a word along with Unicode letters, digits and underscores. With the
    // caret after "see foo.ba" the scan stops at the space and the prefix is "foo.ba".
    while (start > 0 &&
           (text[qsizetype(start - 1)] == QChar('.') || word.match(QString(text[qsizetype(start - 1)])).hasMatch()))
        --start;
    prefix = text.mid(qsizetype(start), qsizetype(b - start));
    // An empty prefix would match every entry, so it offers none.
    if (prefix.isEmpty())
        return;
    const auto& all = m_arsAutoCompleteOption;
    // Entries are cut to the prefix's length before comparing, so all that begin with it count as
    // equal and lie together. For "ap" in Apple, apply, Banana the search lands on Apple and the
    // loop stops at Banana.
    const auto first = std::lower_bound(all.begin(), all.end(), prefix, [&](const QString& entry, const QString& p) {
        return QString::compare(entry.left(p.size()), p, Qt::CaseInsensitive) < 0;
    });
    for (auto it = first; it != all.end() && text::same(it->left(prefix.size()), prefix); ++it)
        if (!text::same(*it, prefix))
            options.append(*it);
}

QStringList RichTextEditor::getAutoCompleteOptions()
{
    QString prefix;
    QStringList options;
    getAutoCompleteOptions(prefix, options);
    return options;
}

// Works out the prefix anew from the present caret and inserts only the remainder: "app" and
// "apple" insert "le". The typed letters stay as they are, so "AP" becomes "APple". A word no
// longer than the prefix inserts nothing.
void RichTextEditor::insertCompletion(const QString& word)
{
    if (ReadOnly || !m_doc)
        return;
    QString prefix;
    QStringList options;
    getAutoCompleteOptions(prefix, options);
    if (word.size() > prefix.size())
        TIC_InsertText(word.mid(prefix.size()), std::nullopt);
}

// Tab has three outcomes: no option inserts a real tab, a single option is completed at once, and
// several open the list.
void RichTextEditor::handleAutoCompleteKey()
{
    if (ReadOnly || !m_doc)
        return;
    QString prefix;
    QStringList options;
    // Selected text is what Tab replaces; there is no word before a caret to complete.
    if (!m_doc->isSelected())
        getAutoCompleteOptions(prefix, options);
    if (options.isEmpty()) {
        TIC_InsertText(QString(QChar('\t')), std::nullopt);
    } else if (options.size() == 1) {
        TIC_InsertText(options.front().mid(prefix.size()), std::nullopt);
    } else {
        m_bAutoCompleteVisible = true;
        // The window closed last time is destroyed only now, when a new list is about to open.
        m_retiredAutoComplete.reset();
        if (!m_wAutoComplete)
            m_wAutoComplete = std::make_unique<RichAutoCompleteWindow>(refTo(this));
        m_wAutoComplete->setOptions(options);
        // The caret's drawing places the list beside it and shows it.
        const bool previous = setInhibitUpdates(false);
        update(true, true);
        setInhibitUpdates(previous);
        // A list that no caret placed now would wait for the next one that is drawn, in whatever text the editor
        // then holds, and insert there.
        if (m_wAutoComplete && !m_wAutoComplete->isShown())
            closeAutoCompleteWindow();
    }
}

// The caret's position is stored on every call, even when no list is waiting. A list already on
// screen is not moved.
void RichTextEditor::PositionAutoCompleteWindow(qint64 x, qint64 y, qint64 height)
{
    autoCompleteX = x;
    autoCompleteY = y;
    if (!AutoComplete || !m_bAutoCompleteVisible || !m_wAutoComplete || m_wAutoComplete->isShown())
        return;
    const QPoint origin = originOnScreen();
    const int top = origin.y() + int(y);
    // The list gets the caret's top and bottom in screen coordinates. With the origin at 200, y 40
    // and height 16 these are 240 and 256; horizontally it starts 10 to the right of the caret.
    m_wAutoComplete->showAt(origin.x() + int(x) + 10, top, top + int(height));
}

// The flag is cleared first, so a caret drawn during the closing cannot show the list again. A
// second call finds no window and does nothing more.
void RichTextEditor::closeAutoCompleteWindow()
{
    m_bAutoCompleteVisible = false;
    if (m_wAutoComplete) {
        m_wAutoComplete->close();
        // The window is kept rather than destroyed, so the object outlives a close that was called
        // from its own code. The move also empties m_wAutoComplete, which makes the next list
        // create a new window.
        m_retiredAutoComplete = std::move(m_wAutoComplete);
    }
}
