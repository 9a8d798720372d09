#include "platform/ui/accessibility/page_accessible.h"

#include <QTextCursor>
#include <QTextEdit>

namespace {

// The offsets are the document's positions, in which each break between paragraphs, table cells and frames is one
// character: the tools read each as the end of a line.
QString readable(QString text)
{
    for (QChar& character : text)
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator || character == QChar(0xFDD0) ||
            character == QChar(0xFDD1))
            character = '\n';
    return text;
}

} // namespace

QTextEdit* PageAccessible::page() const
{
    return control() ? qobject_cast<QTextEdit*>(widget()) : nullptr;
}

QString PageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value && page())
        return text(0, characterCount());
    return ControlAccessible::text(t);
}

QAccessible::State PageAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    state.editable = false;
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* PageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return ControlAccessible::interface_cast(type);
}

void PageAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextEdit* shown = page();
    if (!shown || selectionIndex != 0 || !shown->textCursor().hasSelection())
        return;
    *startOffset = shown->textCursor().selectionStart();
    *endOffset = shown->textCursor().selectionEnd();
}

int PageAccessible::selectionCount() const
{
    const QTextEdit* shown = page();
    return shown && shown->textCursor().hasSelection() ? 1 : 0;
}

void PageAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PageAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void PageAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    QTextEdit* shown = page();
    if (!shown || selectionIndex != 0)
        return;
    const int length = characterCount();
    QTextCursor cursor = shown->textCursor();
    cursor.setPosition(std::clamp(startOffset, 0, length));
    cursor.setPosition(std::clamp(endOffset, 0, length), QTextCursor::KeepAnchor);
    shown->setTextCursor(cursor);
}

int PageAccessible::cursorPosition() const
{
    const QTextEdit* shown = page();
    return shown ? shown->textCursor().position() : 0;
}

void PageAccessible::setCursorPosition(int position)
{
    setSelection(0, position, position);
}

QString PageAccessible::text(int startOffset, int endOffset) const
{
    const QTextEdit* shown = page();
    const int length = characterCount();
    const int start = std::clamp(startOffset, 0, length);
    const int end = std::clamp(endOffset < 0 ? length : endOffset, 0, length);
    if (!shown || end <= start)
        return {};
    QTextCursor cursor(shown->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return readable(cursor.selectedText());
}

int PageAccessible::characterCount() const
{
    const QTextEdit* shown = page();
    if (!shown)
        return 0;
    QTextCursor cursor(shown->document());
    cursor.movePosition(QTextCursor::End);
    return cursor.position();
}

QRect PageAccessible::characterRect(int offset) const
{
    const QTextEdit* shown = page();
    if (!shown || offset < 0 || offset >= characterCount())
        return {};
    QTextCursor cursor(shown->document());
    cursor.setPosition(offset);
    QRect rect = shown->cursorRect(cursor);
    // The caret's place before the next character on the same line gives the width; else the font's width of it.
    cursor.setPosition(offset + 1);
    const QRect next = shown->cursorRect(cursor);
    const int width = next.top() == rect.top() && next.left() > rect.left()
                          ? next.left() - rect.left()
                          : shown->fontMetrics().horizontalAdvance(text(offset, offset + 1));
    rect.setWidth(std::max(width, 1));
    return {shown->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

int PageAccessible::offsetAtPoint(const QPoint& point) const
{
    const QTextEdit* shown = page();
    if (!shown)
        return -1;
    const QPoint local = shown->viewport()->mapFromGlobal(point);
    return shown->viewport()->rect().contains(local) ? shown->cursorForPosition(local).position() : -1;
}
