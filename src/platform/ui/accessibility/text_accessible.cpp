/*
 * Lets the assistive tools read and edit three kinds of text: a canvas that the program paints, a
 * one-line field and a plain text area. A tool gets the text interfaces through interface_cast(),
 * and whatever it deletes, inserts or replaces ends in the replaceText() of that class. In the
 * other direction announceTextInput() queues a look at a canvas, tellWhatChanged() compares it
 * with what seenTexts() keeps from the last look, and tellTextReplaced() sends the difference as
 * events. The kept texts and the set of queued widgets are shared by all canvases without a lock,
 * so all of this belongs on the thread of the widgets.
 */
#include "platform/ui/accessibility/text_accessible.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/controls/text_input_canvas.h"

#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QWidget>

namespace {

using TextRange = DesktopTextInputCanvas::TextRange;

// What the tools were last told of a text, to tell them what changed since.
struct TextSeen {
    QString text;
    // Counted in characters of the text above; the end of the range is what the tools are told as
    // the caret.
    TextRange selection;
};

// One map for all canvases, made at its first use. An entry goes when its widget is destroyed, or
// when a change is announced while nobody listens or the canvas is closed.
QHash<const QWidget*, TextSeen>& seenTexts()
{
    static QHash<const QWidget*, TextSeen> seen;
    return seen;
}

// Text and selection are read in the same delivery, so that the offsets of the selection belong to
// the text kept with them.
TextSeen look(DesktopTextInputCanvas& canvas)
{
    return canvas.deliver([&] {
        return TextSeen{canvas.onTextForRange({0, canvas.onTextLength()}), canvas.onSelectedRange()};
    });
}

void remember(DesktopTextInputCanvas& canvas, TextSeen seen)
{
    QWidget* widget = canvas.widget();
    // Asked before the insertion below, which would make the answer always yes: an update of a
    // kept entry adds no further connection. The key is a bare address, so the entry has to go
    // with the widget, or a later widget at the same address would be compared with a stranger's
    // text.
    if (!seenTexts().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { seenTexts().remove(widget); });
    seenTexts().insert(widget, std::move(seen));
}

// The one stretch in which the two texts differ, from the first character that differs to the last.
struct Difference {
    qsizetype start = 0;
    QString removed;
    QString inserted;
};

// Takes off the common beginning, then the common end; what is left in the middle is the
// difference. From "cat" to "cart" the beginning is "ca" and the end "t", so nothing is removed
// and "r" is inserted at 2. Equal texts leave both stretches empty.
Difference differenceOf(const QString& before, const QString& after)
{
    qsizetype start = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    // The end may not reach back into the beginning already matched. From "aa" to "aaa" the start
    // is 2 and no room is left for an end, which gives "a" inserted at 2; without the bound the
    // same letters would count twice and the lengths below would fall under zero.
    while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return {start, before.mid(start, before.size() - start - end), after.mid(start, after.size() - start - end)};
}

} // namespace

// Keeps the text as it stands when a tool first meets the canvas, so that the first change after
// it has something to be compared with; tellWhatChanged() tells nothing of a canvas that has no
// entry.
TextInputAccessible::TextInputAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::EditableText)
{
    if (DesktopTextInputCanvas* shown = canvas(); shown && accessibility::listening())
        remember(*shown, look(*shown));
}

DesktopTextInputCanvas* TextInputAccessible::canvas() const
{
    // Null also where the control is of another kind, so each caller has an answer for having no
    // canvas.
    return dynamic_cast<DesktopTextInputCanvas*>(control());
}

QString TextInputAccessible::text(QAccessible::Text t) const
{
    if (canvas() && t == QAccessible::Value)
        return text(0, characterCount());
    return ControlAccessible::text(t);
}

QAccessible::State TextInputAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    if (DesktopTextInputCanvas* shown = canvas()) {
        // Two separate answers of the canvas, and either can forbid editing. replaceText() relies
        // on the result.
        const bool editable = shown->deliver([&] { return shown->onIsEditable() && !shown->onIsReadOnly(); });
        state.editable = editable;
        state.readOnly = !editable;
        state.multiLine = true;
        state.selectableText = true;
    }
    return state;
}

void* TextInputAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the exact base matters: with several bases each interface lies at its own
    // address in the object, and a void pointer to the object itself would be read as the wrong
    // one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return ControlAccessible::interface_cast(type);
}

std::pair<int, int> TextInputAccessible::selectedRange() const
{
    DesktopTextInputCanvas* shown = canvas();
    if (!shown)
        return {0, 0};
    const TextRange selected = shown->deliver([&] { return shown->onSelectedRange(); });
    // An equal start and end is how selectionCount() knows that nothing is selected. A range at 3
    // of length 4 is given as 3 and 7.
    if (selected.Length <= 0)
        return {0, 0};
    return {int(selected.Location), int(selected.EndLocation())};
}

// The canvas keeps a range, not an anchor and a caret.
void TextInputAccessible::selectRange(int anchor, int caret)
{
    DesktopTextInputCanvas* shown = canvas();
    if (!shown)
        return;
    // The direction is lost here: anchor 7 and caret 3 select the range at 3 of length 4, and
    // cursorPosition() then answers 7, not 3.
    const qint64 start = std::min(anchor, caret);
    const qint64 end = std::max(anchor, caret);
    shown->deliver([&] { shown->onSelectRange({start, end - start}); });
}

// The end of the range, which for an empty selection is the caret itself.
int TextInputAccessible::cursorPosition() const
{
    DesktopTextInputCanvas* shown = canvas();
    return shown ? int(shown->deliver([&] { return shown->onSelectedRange(); }).EndLocation()) : 0;
}

void TextInputAccessible::setCursorPosition(int position)
{
    // An empty selection stands for the caret; setSelection() brings a position past the end back
    // to the end.
    setSelection(0, position, position);
}

QString TextInputAccessible::text(int startOffset, int endOffset) const
{
    DesktopTextInputCanvas* shown = canvas();
    const int length = characterCount();
    const qint64 start = std::clamp(startOffset, 0, length);
    // A negative end means the end of the text: with 10 characters, 4 and -1 give the range at 4
    // of length 6. Without a canvas the length is 0, so the clamping still has valid bounds before
    // the check below.
    const qint64 end = std::clamp(endOffset < 0 ? length : endOffset, 0, length);
    if (!shown || end <= start)
        return {};
    return shown->deliver([&] { return shown->onTextForRange({start, end - start}); });
}

int TextInputAccessible::characterCount() const
{
    DesktopTextInputCanvas* shown = canvas();
    return shown ? int(shown->deliver([&] { return shown->onTextLength(); })) : 0;
}

QRect TextInputAccessible::characterRect(int offset) const
{
    DesktopTextInputCanvas* shown = canvas();
    if (!shown)
        return {};
    TextRange range{offset, 1};
    const auto found = shown->deliver([&] { return shown->onRectForRange(range); });
    if (!found)
        return {};
    // Rounded outwards to whole points, so that no edge of the character is cut off.
    const QRect local = found->toAlignedRect();
    return {shown->widget()->mapToGlobal(local.topLeft()), local.size()};
}

int TextInputAccessible::offsetAtPoint(const QPoint& point) const
{
    DesktopTextInputCanvas* shown = canvas();
    if (!shown)
        return -1;
    // The canvas counts from the corner of its widget, the tools from that of the screen.
    const QPoint local = shown->widget()->mapFromGlobal(point);
    return int(shown->deliver([&] { return shown->onCharacterAtPoint(local.x(), local.y()); }));
}

void TextInputAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    DesktopTextInputCanvas* shown = canvas();
    // The tools can ask for an edit of any text, so a read-only one has to be refused here.
    if (!shown || !state().editable)
        return;
    const int length = characterCount();
    // Offsets may come in either order: 8 and 5 replace the 3 characters from 5. An insertion
    // comes with both equal and so replaces an empty range, and a deletion comes with an empty
    // text.
    const qint64 start = std::clamp(std::min(startOffset, endOffset), 0, length);
    const qint64 end = std::clamp(std::max(startOffset, endOffset), 0, length);
    shown->deliver([&] { shown->onInsertText(text, TextRange{start, end - start}); });
}

QLineEdit* LineEditAccessible::field() const
{
    return static_cast<QLineEdit*>(widget());
}

const PaintsItsOwnText* LineEditAccessible::painter() const
{
    // A cast across to a class unrelated to QLineEdit, which finds it only if the field's own
    // class derives from both; null for an ordinary field.
    return dynamic_cast<const PaintsItsOwnText*>(field());
}

// For a field that masks its text this is still the plain text, so whatever hands it out has to
// ask keepsTextBack() first. characterCount() gives away only its length.
QString LineEditAccessible::shown() const
{
    const QString own = field()->text();
    const PaintsItsOwnText* painting = painter();
    return painting ? painting->paintedInPlaceOf(own).value_or(own) : own;
}

bool LineEditAccessible::keepsTextBack() const
{
    // Any echo mode but the normal one counts, and then the pieces of text by word or line are
    // refused as well.
    return field()->echoMode() != QLineEdit::Normal;
}

QString LineEditAccessible::text(QAccessible::Text t) const
{
    QString told;
    // A masking field tells what it displays instead of its text, and one with no echo tells
    // nothing here, as even the number of signs would show what the user is not shown.
    if (t == QAccessible::Value && !keepsTextBack())
        told = shown();
    else if (t == QAccessible::Value && field()->echoMode() != QLineEdit::NoEcho)
        told = field()->displayText();
    if (told.isEmpty())
        told = QAccessibleWidget::text(t);
    // The placeholder serves only where the widget has no description of its own.
    if (told.isEmpty() && t == QAccessible::Description)
        told = field()->placeholderText();
    return told;
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = field()->isReadOnly();
    state.editable = !field()->isReadOnly();
    state.passwordEdit = keepsTextBack();
    state.selectableText = true;
    return state;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

std::pair<int, int> LineEditAccessible::selectedRange() const
{
    if (!field()->hasSelectedText())
        return {0, 0};
    const int length = characterCount();
    // The field counts in its own text, which can be longer than the painted one the tools read:
    // with "1234.5678" painted as "1234.57", a selection up to 9 is told as ending at 7.
    return {std::min(field()->selectionStart(), length), std::min(field()->selectionEnd(), length)};
}

void LineEditAccessible::selectRange(int anchor, int caret)
{
    // A negative length is allowed and keeps the direction: anchor 7 and caret 3 become 7 and -4,
    // with the caret left at 3.
    field()->setSelection(anchor, caret - anchor);
}

int LineEditAccessible::cursorPosition() const
{
    return std::min(field()->cursorPosition(), characterCount());
}

void LineEditAccessible::setCursorPosition(int position)
{
    // Moving the caret also drops the selection, which removeSelection() relies on.
    field()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    if (keepsTextBack())
        return {};
    const int length = characterCount();
    const int start = std::clamp(startOffset, 0, length);
    const int end = std::clamp(endOffset < 0 ? length : endOffset, 0, length);
    return end > start ? shown().mid(start, end - start) : QString();
}

int LineEditAccessible::characterCount() const
{
    return int(shown().size());
}

QRect LineEditAccessible::characterRect(int offset) const
{
    const QFontMetrics metrics = field()->fontMetrics();
    if (const PaintsItsOwnText* painting = painter(); painting && painting->paintedInPlaceOf(field()->text())) {
        // Where the field lays out the text that it paints, by the widths of the characters before.
        const QString painted = this->shown();
        if (offset < 0 || offset >= painted.size())
            return {};
        // The line is placed as a whole first, since alignment and direction decide where it
        // begins: a text 70 wide, set right in an area 100 wide, begins 30 in, and a character
        // with 14 before it stands at 44.
        const QRect line =
            QStyle::alignedRect(field()->layoutDirection(), field()->alignment(),
                                {metrics.horizontalAdvance(painted), metrics.height()}, painting->paintedTextArea());
        // At least 1 wide, so that a character without a width of its own, such as a combining
        // mark, does not give an empty rectangle.
        const QRect local(line.left() + metrics.horizontalAdvance(painted.left(offset)), line.top(),
                          std::max(metrics.horizontalAdvance(painted.mid(offset, 1)), 1), line.height());
        return {field()->mapToGlobal(local.topLeft()), local.size()};
    }
    // From the caret, which the field places with its scrolling, by the widths of what is shown between. The field
    // gives the caret's rectangle with room on both sides, for its repaint: the caret's line stands in the middle.
    const QString shown = field()->displayText();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretWidth = field()->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, field());
    // With a rectangle 10 wide and a caret 1 wide this is (10 - 1 + 1) / 2 = 5 from the left; the
    // 1 added rounds an odd remainder up.
    const int caretX = caret.left() + (caret.width() - caretWidth + 1) / 2;
    const int caretAt = field()->cursorPosition();
    // Works on both sides of the caret: with 35 of width before the caret and 14 before the
    // character, the character stands 21 to the left of it.
    const int left =
        caretX + metrics.horizontalAdvance(shown.left(offset)) - metrics.horizontalAdvance(shown.left(caretAt));
    const QRect local(left, caret.top(), std::max(metrics.horizontalAdvance(shown.mid(offset, 1)), 1), caret.height());
    return {field()->mapToGlobal(local.topLeft()), local.size()};
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = field()->mapFromGlobal(point);
    // A point outside the field has no offset, though cursorPositionAt() would give the nearest
    // one.
    return field()->rect().contains(local) ? std::min(field()->cursorPositionAt(local), characterCount()) : -1;
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The field scrolls to keep its caret in view, so the caret is what has to move. The start
    // comes last and is where the caret stays.
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    // Being read-only holds back the user's typing but not the calls below, so it is asked first.
    if (field()->isReadOnly())
        return;
    const int length = characterCount();
    const int start = std::clamp(std::min(startOffset, endOffset), 0, length);
    const int end = std::clamp(std::max(startOffset, endOffset), 0, length);
    // As the user's own edit, which the field's signals and its undo take.
    field()->setSelection(start, end - start);
    // The insertion takes the place of what is selected, so an empty text just deletes it.
    field()->insert(text);
}

QPlainTextEdit* TextAreaAccessible::editor() const
{
    return static_cast<QPlainTextEdit*>(widget());
}

QString TextAreaAccessible::text(QAccessible::Text t) const
{
    // Goes through the text by offsets, so that the value and the pieces a tool reads agree.
    if (t == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(t);
}

QAccessible::State TextAreaAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = editor()->isReadOnly();
    state.editable = !editor()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* TextAreaAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TextAreaAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (editor()->isReadOnly())
        return;
    // Selected first, because insertPlainText() puts the text in place of the selection; the
    // offsets may come in either order.
    setSelection(0, std::min(startOffset, endOffset), std::max(startOffset, endOffset));
    // As the user's own edit, which the area's signals and its undo take.
    editor()->insertPlainText(text);
}

namespace {

void tellWhatChanged(DesktopTextInputCanvas& canvas)
{
    QWidget* widget = canvas.widget();
    const auto before = seenTexts().constFind(widget);
    TextSeen now = look(canvas);
    // With nothing to compare with, the canvas is only noted, and telling begins with the next
    // change.
    if (before == seenTexts().constEnd()) {
        remember(canvas, std::move(now));
        return;
    }
    // A copy, taken before remember() overwrites the entry that the iterator points to.
    const TextSeen was = *before;
    remember(canvas, now);
    // The text goes first, since the offsets of the selection and the caret told after it count in
    // the new text.
    if (was.text != now.text)
        accessibility::tellTextReplaced(widget, was.text, now.text);
    if (was.selection != now.selection) {
        // Told also when a selection has just gone: from length 4 to 0 the event carries an equal
        // start and end, without which a tool would go on believing in the old one. A caret that
        // merely moves needs only the event below.
        if (now.selection.Length > 0 || was.selection.Length > 0) {
            QAccessibleTextSelectionEvent event(widget, int(now.selection.Location), int(now.selection.EndLocation()));
            QAccessible::updateAccessibility(&event);
        }
        QAccessibleTextCursorEvent event(widget, int(now.selection.EndLocation()));
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

namespace accessibility {

// Equal texts send nothing; a replaced stretch sends its removal first, both at the same offset,
// as the insertion counts in the text without the removed part.
void tellTextReplaced(QWidget* widget, const QString& before, const QString& after)
{
    // A removal and an insertion each go in an event of their own: the bridge to the tools tells the text that an
    // update removed as so many spaces, and a reader would say "space" for the letter rubbed out.
    const Difference change = differenceOf(before, after);
    if (!change.removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(widget, int(change.start), change.removed);
        QAccessible::updateAccessibility(&event);
    }
    if (!change.inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(widget, int(change.start), change.inserted);
        QAccessible::updateAccessibility(&event);
    }
}

bool tellPaintedTextChange(const QAccessibleTextUpdateEvent& change)
{
    auto* widget = qobject_cast<QWidget*>(change.object());
    const auto* painter = dynamic_cast<const PaintsItsOwnText*>(widget);
    const auto after = painter ? painter->paintedInPlaceOf(change.textInserted()) : std::nullopt;
    if (!after)
        return false;
    // The old text may have been shown as it was, and then it stands for itself. Where "5" painted
    // as "5.00" becomes "6" painted as "6.00", the tools hear "5" removed and "6" inserted at 0.
    tellTextReplaced(widget, painter->paintedInPlaceOf(change.textRemoved()).value_or(change.textRemoved()), *after);
    return true;
}

void announceTextInput(DesktopTextInputCanvas& canvas)
{
    QWidget* widget = canvas.widget();
    // What nobody hears need not be kept; the next change that a tool hears is told from there on.
    if (!listening() || canvas.isClosed()) {
        seenTexts().remove(widget);
        return;
    }
    // The text is read once the change is whole: an editor tells of it while it is still putting it together, and
    // of several steps of one edit.
    static QSet<const QWidget*> due;
    // Several announcements before the queued call runs lead to one comparison, which finds the
    // sum of their changes.
    if (due.contains(widget))
        return;
    due.insert(widget);
    QMetaObject::invokeMethod(
        widget,
        [widget] {
            // Taken out before the telling, so that a change made meanwhile can queue a call of
            // its own.
            due.remove(widget);
            // Looked up anew from the widget instead of kept from the announcement: by now the
            // canvas may be gone or closed, the widget may have another control, or the tools may
            // have stopped listening.
            auto* canvas = dynamic_cast<DesktopTextInputCanvas*>(DesktopControl::fromWidget(widget));
            if (canvas && canvas->widget() == widget && !canvas->isClosed() && listening())
                tellWhatChanged(*canvas);
        },
        Qt::QueuedConnection);
}

} // namespace accessibility
