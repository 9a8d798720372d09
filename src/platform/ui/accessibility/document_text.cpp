/*
 * Reads and moves through the text of a rich or a plain editor with one template, as both offer
 * the same cursor functions. Offsets are the document's own cursor positions throughout, so those
 * of the text, the selection, the rectangles and the line starts agree with each other. Reading
 * uses a cursor made on the document, which leaves the user's caret alone; only selecting, placing
 * the caret and scrolling move it. Without an editor each function answers with an empty value or
 * does nothing.
 */
#include "platform/ui/accessibility/document_text.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// One character takes the place of one, so an offset into the result still matches the position in
// the document.
QString readable(QString text)
{
    for (QChar& character : text)
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator || character == QChar(0xFDD0) ||
            character == QChar(0xFDD1))
            character = '\n';
    return text;
}

} // namespace

template <class Editor>
std::pair<int, int> DocumentText<Editor>::selectedRange() const
{
    const Editor* shown = editor();
    if (!shown || !shown->textCursor().hasSelection())
        return {0, 0};
    return {shown->textCursor().selectionStart(), shown->textCursor().selectionEnd()};
}

template <class Editor>
void DocumentText<Editor>::selectRange(int anchor, int caret)
{
    Editor* shown = editor();
    if (!shown)
        return;
    QTextCursor cursor = shown->textCursor();
    // The anchor goes first, since a plain setPosition moves both ends: anchor 8 and caret 3
    // select 3 to 8 with the caret at 3. The cursor is a copy, so nothing shows until it is set
    // back.
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    shown->setTextCursor(cursor);
}

template <class Editor>
int DocumentText<Editor>::cursorPosition() const
{
    const Editor* shown = editor();
    return shown ? shown->textCursor().position() : 0;
}

template <class Editor>
void DocumentText<Editor>::setCursorPosition(int position)
{
    setSelection(0, position, position);
}

template <class Editor>
QString DocumentText<Editor>::text(int startOffset, int endOffset) const
{
    const Editor* shown = editor();
    const int length = characterCount();
    const int start = std::clamp(startOffset, 0, length);
    // Of 10 characters, 4 and -1 give those from 4 to 10, while 7 and 3 give nothing, as the ends
    // are not swapped.
    const int end = std::clamp(endOffset < 0 ? length : endOffset, 0, length);
    if (!shown || end <= start)
        return {};
    QTextCursor cursor(shown->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return readable(cursor.selectedText());
}

template <class Editor>
int DocumentText<Editor>::characterCount() const
{
    const Editor* shown = editor();
    if (!shown)
        return 0;
    // The last cursor position leaves out the paragraph end that closes every document, which the
    // document's own count includes: "ab" and "cd" in two paragraphs make 5, not 6.
    QTextCursor cursor(shown->document());
    cursor.movePosition(QTextCursor::End);
    return cursor.position();
}

template <class Editor>
QRect DocumentText<Editor>::characterRect(int offset) const
{
    const Editor* shown = editor();
    // The end of the text has no character, and refusing it keeps offset + 1 below a valid
    // position.
    if (!shown || offset < 0 || offset >= characterCount())
        return {};
    QTextCursor cursor(shown->document());
    cursor.setPosition(offset);
    QRect rect = shown->cursorRect(cursor);
    // The caret's place before the next character on the same line gives the width; else the font's width of it.
    cursor.setPosition(offset + 1);
    const QRect next = shown->cursorRect(cursor);
    // With the caret at 40 and next at 47 the width is 7. Before a line's end, or in text that
    // runs to the left, next is not further right on that line.
    const int width = next.top() == rect.top() && next.left() > rect.left()
                          ? next.left() - rect.left()
                          : shown->fontMetrics().horizontalAdvance(text(offset, offset + 1));
    rect.setWidth(std::max(width, 1));
    return {shown->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

template <class Editor>
int DocumentText<Editor>::offsetAtPoint(const QPoint& point) const
{
    const Editor* shown = editor();
    if (!shown)
        return -1;
    const QPoint local = shown->viewport()->mapFromGlobal(point);
    return shown->viewport()->rect().contains(local) ? shown->cursorForPosition(local).position() : -1;
}

template <class Editor>
void DocumentText<Editor>::scrollToSubstring(int startIndex, int endIndex)
{
    Editor* shown = editor();
    if (!shown)
        return;
    // The end is brought into view first and the start last, so that the start is what shows where
    // both do not fit. The caret stays at the start.
    setSelection(0, endIndex, endIndex);
    shown->ensureCursorVisible();
    setSelection(0, startIndex, startIndex);
    shown->ensureCursorVisible();
}

template <class Editor>
std::vector<int> DocumentText<Editor>::shownLineStarts() const
{
    const Editor* shown = editor();
    if (!shown)
        return {};
    std::vector<int> starts;
    for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next()) {
        // The start of the text is not listed. A paragraph at 12 whose second line begins at its
        // character 30 adds 12 and 42.
        if (block.position() > 0)
            starts.push_back(block.position());
        // A paragraph that was never laid out is one line.
        const QTextLayout* layout = block.layout();
        for (int line = 1; layout && line < layout->lineCount(); ++line)
            starts.push_back(block.position() + layout->lineAt(line).textStart());
    }
    return starts;
}

// The members are defined in this file alone, so an editor of another type needs its own line here
// to link.
template class DocumentText<QTextEdit>;
template class DocumentText<QPlainTextEdit>;
