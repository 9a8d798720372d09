/*
 * Shows a text of many lines in a QPlainTextEdit and turns the user's edits back into the
 * control's text. The widget has its own marks for line breaks, so showText() notes which kind the
 * text uses and each text read back is given that kind again. Every change in the widget arrives
 * at takeEdit(), which drops false alarms, enforces the length limit and passes the rest to the
 * base. LineNumber() lays the text out by itself, with the same font, margins and wrapping.
 */
#include "platform/base/text.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/controls/widget_support.h"

#include <QtWidgets>

namespace {

constexpr int kDocumentMargin = 2;

QString lineBreakOf(const QString& text)
{
    // The first kind found in this order counts for the whole text: one \r\n among many \n makes
    // it \r\n. A text without breaks gets \n.
    if (text.contains("\r\n"))
        return "\r\n";
    return text.contains('\r') ? "\r" : "\n";
}

QString withLineBreaks(QString documentText, const QString& lineBreak)
{
    // The document's raw text has a paragraph separator between paragraphs and a line separator
    // for a break within one.
    return documentText.replace(QChar::ParagraphSeparator, lineBreak).replace(QChar::LineSeparator, lineBreak);
}

} // namespace

DesktopTextArea::DesktopTextArea() : DesktopTextControl(new QPlainTextEdit, true)
{
    area()->setTabChangesFocus(true);
    area()->setAcceptDrops(false);
    area()->document()->setDocumentMargin(kDocumentMargin);
    onSignal(area(), &QPlainTextEdit::textChanged, [this] { takeEdit(); });
}

QPlainTextEdit* DesktopTextArea::area() const
{
    return static_cast<QPlainTextEdit*>(widget());
}

void DesktopTextArea::takeEdit()
{
    // What showText() puts in is not an edit.
    if (isShowingText())
        return;
    // toPlainText() would turn no-break spaces into blanks.
    const QString edited = withLineBreaks(area()->document()->toRawText(), m_lineBreak);
    // Qt also reports changes of the layout, which must not even out mixed line breaks.
    if (edited == withLineBreaks(text::replaceLineEndings(Text(), m_lineBreak), m_lineBreak))
        return;
    // Text() is still the text before the edit. One that was already over the limit may be changed
    // but not grow: with a limit of 5 and 8 characters there, a typed ninth gives an excess of 1.
    // With "abc" there, pasting four characters gives 7 - 5 = 2.
    const qint64 excess = text::length(edited) - std::max<qint64>(MaximumCharactersAllowed(), text::length(Text()));
    // A limit of 0 means none. At position 0 there is nothing before the caret to remove, and
    // trying again would never end.
    if (MaximumCharactersAllowed() > 0 && excess > 0 && area()->textCursor().position() > 0) {
        QTextCursor cursor = area()->textCursor();
        // Joined to the edit that went too far, so that one Undo takes back both. The characters
        // removed are those just before the caret, the end of what was typed or pasted.
        cursor.joinPreviousEditBlock();
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, int(excess));
        cursor.removeSelectedText();
        cursor.endEditBlock();
        // Checks the shortened text in turn; if it has been noted already, it passes as unchanged.
        return takeEdit();
    }
    noteEdited(edited);
}

bool DesktopTextArea::AllowTabs() const
{
    return !area()->tabChangesFocus();
}

void DesktopTextArea::SetAllowTabs(bool allow)
{
    area()->setTabChangesFocus(!allow);
}

void DesktopTextArea::SetHasVerticalScrollbar(bool has)
{
    area()->setVerticalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void DesktopTextArea::SetHasHorizontalScrollbar(bool has)
{
    area()->setHorizontalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without a scroll bar a word wider than the area is broken, as its end could not be reached;
    // with one it stays whole.
    area()->setWordWrapMode(has ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The widget wraps only what it shows, so the text is laid out here.
int DesktopTextArea::LineNumber(int position) const
{
    QString shown = widgets::withLineFeeds(Text());
    const auto target = widgets::withLineFeeds(Text().left(std::max(position, 0))).size();
    // QTextLayout breaks at line separators, not at line feeds.
    QTextLayout layout(shown.replace('\n', QChar::LineSeparator), font());
    layout.setTextOption(area()->document()->defaultTextOption());
    int number = -1;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && line.textStart() <= target;
         line = layout.createLine()) {
        // A line has its extent only once its width is set, so this must come before the next
        // createLine(). Frame and margin count on both sides: 200 wide with a frame of 1 leaves
        // 194.
        line.setLineWidth(Width() - 2 * (area()->frameWidth() + kDocumentMargin));
        ++number;
    }
    layout.endLayout();
    // Lines count from 0, and the result is never below that.
    return std::max(number, 0);
}

int DesktopTextArea::SelectionStart() const
{
    return area()->textCursor().selectionStart();
}

int DesktopTextArea::SelectionLength() const
{
    return area()->textCursor().selectionEnd() - SelectionStart();
}

void DesktopTextArea::select(int start, int length)
{
    // characterCount() includes the separator that ends the last paragraph. For "hello" it is 6,
    // so the end is 5, and select(3, 10) selects from 3 to 5.
    const int end = area()->document()->characterCount() - 1;
    start = std::clamp(start, 0, end);
    QTextCursor cursor = area()->textCursor();
    cursor.setPosition(start);
    // The length is cut before it is added, so that a huge one cannot overflow.
    cursor.setPosition(start + std::clamp(length, 0, end - start), QTextCursor::KeepAnchor);
    area()->setTextCursor(cursor);
}

QString DesktopTextArea::SelectedText() const
{
    return withLineBreaks(area()->textCursor().selectedText(), m_lineBreak);
}

void DesktopTextArea::SetSelectedText(const QString& text)
{
    // The insertion comes back through textChanged to takeEdit(), so the length limit holds here
    // too.
    if (!isShortened())
        area()->insertPlainText(text);
}

bool DesktopTextArea::canEdit(EditCommand command) const
{
    switch (command) {
    case EditCommand::Undo: return !ReadOnly() && area()->document()->isUndoAvailable();
    case EditCommand::Redo: return !ReadOnly() && area()->document()->isRedoAvailable();
    case EditCommand::Cut:
    case EditCommand::Clear: return !ReadOnly() && SelectionLength() > 0;
    case EditCommand::Copy: return SelectionLength() > 0;
    case EditCommand::Paste: return !ReadOnly();
    case EditCommand::SelectAll: return true;
    }
    return false;
}

void DesktopTextArea::edit(EditCommand command)
{
    switch (command) {
    case EditCommand::Undo: return area()->undo();
    case EditCommand::Redo: return area()->redo();
    case EditCommand::Cut: return area()->cut();
    case EditCommand::Copy: return area()->copy();
    case EditCommand::Paste: return area()->paste();
    // textCursor() returns a copy, but removing through it changes the document itself.
    case EditCommand::Clear: return area()->textCursor().removeSelectedText();
    case EditCommand::SelectAll: return area()->selectAll();
    }
}

void DesktopTextArea::showText()
{
    // Noted before the text goes to the widget, which does not keep the kind of break.
    // setPlainText() also clears the undo history.
    m_lineBreak = lineBreakOf(Text());
    area()->setPlainText(shownText(true));
}

void DesktopTextArea::showLook(const Look& look)
{
    // A shortened text must not be edited, since the widget lacks the rest of it.
    const bool readOnly = look.readOnly || isShortened();
    // setReadOnly() sets the interaction flags itself, so the wider ones for reading must come
    // after it.
    area()->setReadOnly(readOnly);
    // A text that can only be read still shows its caret while it has the keys, which move it and select, so that Tab
    // into it shows where the keys are, with or without a focus ring, and what it says can be copied without a mouse.
    if (readOnly)
        area()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area()->setFrameShape(look.hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
    area()->setPlaceholderText(look.hint);
    // Starts from the present option so that only the alignment changes and the wrapping stays.
    QTextOption option = area()->document()->defaultTextOption();
    const bool justified = look.alignment == TextAlignments::Justified;
    option.setAlignment(justified ? Qt::AlignJustify : toQtAlignment(look.alignment));
    area()->document()->setDefaultTextOption(option);
}

void DesktopTextArea::showStandardMenu(QPoint screenPoint)
{
    widgets::showStandardMenu(*area(), screenPoint);
}
