// A page that a viewer shows, as the script help, as the assistive tools read it: a read-only text, named by the
// page's title, whose text, caret and selection they read. The toolkit's own reads such a page as a label, which a
// screen reader does not read through nor move about in.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/text_pieces.h"

class QTextEdit;

class PageAccessible : public ControlAccessible, public AccessibleTextPieces {
public:
    explicit PageAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::EditableText) {}

    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}

private:
    // Null once the control is gone.
    QTextEdit* page() const;
};
