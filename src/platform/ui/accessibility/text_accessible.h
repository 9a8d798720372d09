// A text that the program lays out and paints itself, as the rich-text editor and the code field, as the assistive
// tools read it: its text, caret and selection, whether it can be edited, and the changes that the user or the
// program makes to it.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/document_text.h"
#include "platform/ui/accessibility/text_pieces.h"

#include <optional>

class DesktopTextInputCanvas;
class QLineEdit;
class QPlainTextEdit;

// A one-line field that paints a text of its own in place of its text, as an amount with its decimals while the field
// has no focus: the tools read what it paints, as a sighted user reads it.
class PaintsItsOwnText {
public:
    virtual ~PaintsItsOwnText() = default;
    // The text painted now in place of `text`, the field's text now or a moment ago; nothing while the field paints its
    // text itself.
    virtual std::optional<QString> paintedInPlaceOf(const QString& text) const = 0;
    // The rectangle, in the field, in which the text painted in place of its own is laid out.
    virtual QRect paintedTextArea() const = 0;
};

// An editable text of ours deletes and inserts by replacing.
class ReplacingText : public QAccessibleEditableTextInterface {
public:
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
};

class TextInputAccessible : public ControlAccessible, public AccessibleTextPieces, public ReplacingText {
public:
    explicit TextInputAccessible(QWidget* widget);

    // Null once the control is gone.
    DesktopTextInputCanvas* canvas() const;

    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}

    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    std::pair<int, int> selectedRange() const override;
    void selectRange(int anchor, int caret) override;
};

// A one-line field, as the tools read it, in place of the toolkit's own, whose finder of words never returned at the
// end of the text: its text, caret and selection, and whether it can be edited. A field that masks what is typed, as a
// password, tells its length and the caret, but none of its text.
class LineEditAccessible : public QAccessibleWidget, public AccessibleTextPieces, public ReplacingText {
public:
    // The widget is a QLineEdit.
    explicit LineEditAccessible(QWidget* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    bool keepsTextBack() const override;
    std::pair<int, int> selectedRange() const override;
    void selectRange(int anchor, int caret) override;

private:
    QLineEdit* field() const;
    // The text that the field shows, its own or the one painted in place of it.
    QString shown() const;
    const PaintsItsOwnText* painter() const;
};

// A text area, as the tools read it, in place of the toolkit's own, which told the pieces before and after an offset
// wrongly and ran the lines together: its text, lines, caret and selection, and whether it can be edited.
class TextAreaAccessible : public QAccessibleWidget, public DocumentText<QPlainTextEdit>, public ReplacingText {
public:
    // The widget is a QPlainTextEdit.
    explicit TextAreaAccessible(QWidget* area) : QAccessibleWidget(area, QAccessible::EditableText) {}

    using DocumentText::text;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    QPlainTextEdit* editor() const override;
};

namespace accessibility {

// Compares the text, caret and selection with what the tools were last told, and tells them what changed.
void announceTextInput(DesktopTextInputCanvas& canvas);
// Tells the tools that the text shown in the widget went from `before` to `after`, the stretch that differs as a
// removal and an insertion.
void tellTextReplaced(QWidget* widget, const QString& before, const QString& after);
// A change of a field's whole text, as the toolkit tells it, in the texts that the field paints in place of its own;
// false where the field paints its own text, and the change is told as it is.
bool tellPaintedTextChange(const QAccessibleTextUpdateEvent& change);

} // namespace accessibility
