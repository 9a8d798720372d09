// The text of a widget that shows a document, as a text area or a page of help, as the assistive tools read it: its
// offsets are the document's positions, in which each break between paragraphs, table cells and frames is one
// character read as the end of a line, and its lines are those that the widget shows, wrapped where it wraps them.
#pragma once

#include "platform/ui/accessibility/text_pieces.h"

// Editor is QTextEdit or QPlainTextEdit, which show a document alike without a base in common.
template <class Editor>
class DocumentText : public AccessibleTextPieces {
public:
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

protected:
    // Null once it is gone.
    virtual Editor* editor() const = 0;
    std::pair<int, int> selectedRange() const override;
    void selectRange(int anchor, int caret) override;
    std::vector<int> shownLineStarts() const override;
};
