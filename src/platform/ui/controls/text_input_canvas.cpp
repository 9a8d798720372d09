/*
 * Turns the key presses and input method events of a Qt widget into calls on the canvas's virtual
 * handlers, and answers the input method's questions from the same handlers. A key press is tried
 * as a command from the key table, then as an Edit menu shortcut, then as typed text; what fits
 * none of these is left unaccepted. Composed text takes a separate path through inputMethodEvent.
 * While a command or typed text is being handled, g_presentedKey and the held modifiers describe
 * what the key stands for, and heldKey() answers from that instead of from the keyboard.
 */
#include "platform/ui/controls/text_input_canvas.h"

#include "platform/ui/accessibility/text_accessible.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/input/keyboard.h"

#include <QtWidgets>

#include <atomic>

namespace {

// The key that the command being run stands for; 0 outside one.
int g_presentedKey = 0;

} // namespace

// The canvas's widget: takes Tab for itself, and hands keys and the input method's events to the canvas.
class TextInputWidget : public PaintedWidget {
public:
    // Qt sends input method events only to a widget that has this attribute. The strong focus
    // policy lets both a click and Tab bring the focus here.
    TextInputWidget()
    {
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool event(QEvent* event) override
    {
        // Qt would move the focus on Tab; the text takes it.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift+Tab comes from Qt as Key_Backtab, so both keys are tested. The base class's
            // event(), which would move the focus, is bypassed for them.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(static_cast<QKeyEvent*>(event));
                return true;
            }
        }
        return PaintedWidget::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // A key that the canvas does not use stays unaccepted, so that Qt offers it to the parent
        // widget.
        auto* canvas = self();
        const bool used = canvas && canvas->deliver([&] { return canvas->keyPressed(*event); });
        event->setAccepted(used);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        auto* canvas = self();
        if (!canvas)
            return;
        canvas->deliver([&] {
            // Read before any handler runs, because inserting text may end the composition, and
            // the branches below depend on whether there was one when the event came.
            const auto marked = canvas->onIncompleteTextRange();
            const Keyboard::HeldModifiers none({});
            // Entered for finished text, and for an event that neither composes nor ends a
            // composition, since that may still ask for text to be removed.
            if (!event->commitString().isEmpty() || (event->preeditString().isEmpty() && !marked)) {
                std::optional<DesktopTextInputCanvas::TextRange> range;
                if (!marked && event->replacementLength() > 0) {
                    const auto selected = canvas->onSelectedRange();
                    // Qt counts the replacement from the caret, the canvas from the start of the
                    // text: with the caret at 10, a start of -3 and a length of 3 give the range 7
                    // to 10.
                    range = DesktopTextInputCanvas::TextRange{selected.Location + event->replacementStart(),
                                                              event->replacementLength()};
                }
                // An empty text with a range is a deletion and has to be passed on; an empty text
                // without one would needlessly remove the selection.
                if (!event->commitString().isEmpty() || range)
                    canvas->onInsertText(event->commitString(), range);
            }
            if (!event->preeditString().isEmpty()) {
                // The caret stands at the end of the composed text unless the event carries a
                // Cursor attribute, whose start counts from the beginning of that text.
                qint64 cursor = event->preeditString().size();
                for (const auto& attribute : event->attributes())
                    if (attribute.type == QInputMethodEvent::Cursor)
                        cursor = attribute.start;
                canvas->onSetIncompleteText(event->preeditString(), std::nullopt, {cursor, 0});
            } else if (event->commitString().isEmpty() && marked) {
                // The composition was cancelled. After a commit this is not called, as
                // onInsertText has already put the finished text in place of the marked text.
                canvas->onDiscardIncompleteText();
            }
        });
        event->accept();
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        auto* canvas = self();
        if (!canvas)
            return PaintedWidget::inputMethodQuery(query);
        const auto answer = [&]() -> QVariant {
            switch (query) {
            case Qt::ImEnabled: return canvas->onIsEditable();
            case Qt::ImCursorRectangle: {
                // A copy that can be changed, because onRectForRange may cut the range to its
                // first line.
                auto range = canvas->onSelectedRange();
                const auto rect = canvas->onRectForRange(range);
                return rect ? QVariant(rect->toRect()) : QVariant(QRect());
            }
            case Qt::ImCursorPosition:
            case Qt::ImAnchorPosition: {
                const auto range = canvas->onSelectedRange();
                // The input method sees a window of the text that begins up to 100 characters
                // before the selection. This start must equal the one used for ImSurroundingText,
                // or the positions would point at the wrong characters. For a selection at 250 of
                // length 5 the window starts at 150, the anchor is 100 and the cursor 105.
                const qint64 lineStart = std::max<qint64>(0, range.Location - 100);
                return int((query == Qt::ImCursorPosition ? range.EndLocation() : range.Location) - lineStart);
            }
            case Qt::ImSurroundingText: {
                const auto range = canvas->onSelectedRange();
                const qint64 lineStart = std::max<qint64>(0, range.Location - 100);
                // The length is not held to the end of the text, so onTextForRange must cope with
                // a range that reaches up to 100 characters past it.
                return canvas->onTextForRange({lineStart, range.EndLocation() + 100 - lineStart});
            }
            case Qt::ImCurrentSelection: return canvas->onTextForRange(canvas->onSelectedRange());
            case Qt::ImHints: return int(Qt::ImhMultiLine);
            default: return PaintedWidget::inputMethodQuery(query);
            }
        };
        return canvas->deliver(answer);
    }

private:
    DesktopTextInputCanvas* self() const
    {
        // Null if the widget's control is not a text input canvas, so callers test the result.
        return dynamic_cast<DesktopTextInputCanvas*>(DesktopControl::fromWidget(this));
    }
};

namespace {

// The one table from the keys of this desktop to the commands of the text input and the modifiers they stand for:
// Ctrl+Left and Ctrl+Right go by words as Option+arrow does, Home and End are Command+Left and Command+Right,
// Ctrl+Home and Ctrl+End are Command+Home and Command+End, Ctrl with any other key is Command. Shift is passed on
// and picks the command that extends the selection.
struct KeyRow {
    // A row matches only if the key and the state of Ctrl both agree; Shift merely chooses between
    // the two command names. A virtualKey of 0 means that the key has no number for heldKey().
    int qtKey;
    bool control;
    const char* command;
    const char* withShift;
    Qt::KeyboardModifiers stands;
    int virtualKey;
};

constexpr auto kCommand = Qt::ControlModifier;
constexpr auto kOption = Qt::AltModifier;
using VK = DesktopTextInputCanvas::VirtualKey;

// The last column follows what the key stands for, not what is pressed: Home alone presents the
// left arrow with Command, so heldKey(kLeftArrow) is true and heldKey(kHome) false, while
// Ctrl+Home presents kHome. Each pair of key and Ctrl state may occur once, as the first match
// wins.
const KeyRow kKeyRows[] = {
    {Qt::Key_Left, false, "moveLeft:", "moveLeftAndModifySelection:", {}, VK::kLeftArrow},
    {Qt::Key_Left, true, "moveWordLeft:", "moveWordLeftAndModifySelection:", kOption, VK::kLeftArrow},
    {Qt::Key_Right, false, "moveRight:", "moveRightAndModifySelection:", {}, VK::kRightArrow},
    {Qt::Key_Right, true, "moveWordRight:", "moveWordRightAndModifySelection:", kOption, VK::kRightArrow},
    {Qt::Key_Up, false, "moveUp:", "moveUpAndModifySelection:", {}, VK::kUpArrow},
    {Qt::Key_Up, true, "moveToBeginningOfDocument:", "moveToBeginningOfDocumentAndModifySelection:", kCommand,
     VK::kUpArrow},
    {Qt::Key_Down, false, "moveDown:", "moveDownAndModifySelection:", {}, VK::kDownArrow},
    {Qt::Key_Down, true, "moveToEndOfDocument:", "moveToEndOfDocumentAndModifySelection:", kCommand, VK::kDownArrow},
    {Qt::Key_Home, false, "moveToLeftEndOfLine:", "moveToLeftEndOfLineAndModifySelection:", kCommand, VK::kLeftArrow},
    {Qt::Key_End, false, "moveToRightEndOfLine:", "moveToRightEndOfLineAndModifySelection:", kCommand, VK::kRightArrow},
    {Qt::Key_Home, true, "moveToBeginningOfDocument:", "moveToBeginningOfDocumentAndModifySelection:", kCommand,
     VK::kHome},
    {Qt::Key_End, true, "moveToEndOfDocument:", "moveToEndOfDocumentAndModifySelection:", kCommand, VK::kEnd},
    {Qt::Key_PageUp, false, "scrollPageUp:", "pageUpAndModifySelection:", {}, VK::kPageUp},
    {Qt::Key_PageDown, false, "scrollPageDown:", "pageDownAndModifySelection:", {}, VK::kPageDown},
    {Qt::Key_Backspace, false, "deleteBackward:", "deleteBackward:", {}, 0},
    {Qt::Key_Backspace, true, "deleteWordBackward:", "deleteWordBackward:", kOption, 0},
    {Qt::Key_Delete, false, "deleteForward:", "deleteForward:", {}, 0},
    {Qt::Key_Delete, true, "deleteWordForward:", "deleteWordForward:", kOption, 0},
    {Qt::Key_Return, false, "insertNewline:", "insertNewline:", {}, 0},
    {Qt::Key_Enter, false, "insertNewline:", "insertNewline:", {}, VK::kKeypadEnter},
    {Qt::Key_Tab, false, "insertTab:", "insertBacktab:", {}, 0},
    {Qt::Key_Backtab, false, "insertBacktab:", "insertBacktab:", {}, 0},
    {Qt::Key_Escape, false, "cancelOperation:", "cancelOperation:", {}, 0},
};

// Rows apply only with Ctrl held, and Shift must match exactly: Ctrl+Shift+Z is Redo, but
// Ctrl+Shift+C matches nothing.
struct EditRow {
    int qtKey;
    bool shift;
    EditCommand command;
};

const EditRow kEditRows[] = {
    {Qt::Key_Z, false, EditCommand::Undo},  {Qt::Key_Z, true, EditCommand::Redo},
    {Qt::Key_X, false, EditCommand::Cut},   {Qt::Key_C, false, EditCommand::Copy},
    {Qt::Key_V, false, EditCommand::Paste}, {Qt::Key_A, false, EditCommand::SelectAll},
};

// The virtual numbers of the keys that are tested while held, and Qt's keys for them.
const std::pair<int, Qt::Key> kVirtualKeys[] = {
    {123, Qt::Key_Left}, {124, Qt::Key_Right},  {125, Qt::Key_Down},     {126, Qt::Key_Up},   {115, Qt::Key_Home},
    {119, Qt::Key_End},  {116, Qt::Key_PageUp}, {121, Qt::Key_PageDown}, {76, Qt::Key_Enter}, {122, Qt::Key_F1},
    {120, Qt::Key_F2},   {99, Qt::Key_F3},      {118, Qt::Key_F4},       {96, Qt::Key_F5},    {97, Qt::Key_F6},
    {98, Qt::Key_F7},    {100, Qt::Key_F8},     {101, Qt::Key_F9},       {109, Qt::Key_F10},  {103, Qt::Key_F11},
    {111, Qt::Key_F12},  {105, Qt::Key_F13},    {107, Qt::Key_F14},      {113, Qt::Key_F15},  {106, Qt::Key_F16},
    {71, Qt::Key_Clear}, {114, Qt::Key_Help},
};

// AltGr arrives as Ctrl and Alt together, or as the group switch: it types, and is no modifier.
bool isAltGr(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::GroupSwitchModifier) ||
           ((modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier));
}

// Incremented before it is read, so the first canvas gets 1.
std::atomic<qint64> g_lastHandle{0};

// The Linefeed key, which some keyboards and typing tools send for a new line, has no name in Qt: its character comes
// as the key. It breaks a line as Return does.
constexpr int kLinefeed = '\n';

int keyOf(const QKeyEvent& event)
{
    return event.key() == kLinefeed ? Qt::Key_Return : event.key();
}

} // namespace

DesktopTextInputCanvas::DesktopTextInputCanvas()
    : DesktopCanvas(new TextInputWidget, {.usesPresses = false, .takesText = true}), m_handle(++g_lastHandle)
{
    releaseOnClose(EnableMenuItems);
}

DesktopTextInputCanvas::~DesktopTextInputCanvas() = default;

bool DesktopTextInputCanvas::heldKey(int virtualKey)
{
    // During a command only the presented key counts as down, whatever is held. The value -1
    // equals no key number, so then every key counts as up.
    if (g_presentedKey)
        return g_presentedKey == virtualKey;
    // Outside a command the keyboard itself is asked; a number that is not in the table counts as
    // not held.
    for (const auto& [number, key] : kVirtualKeys)
        if (number == virtualKey)
            return Keyboard::AsyncKeyDown(key);
    return false;
}

double DesktopTextInputCanvas::scaleFactor() const
{
    return widget()->devicePixelRatioF();
}

// These defaults drop the text, yet keyPressed still reports a typed key as used.
void DesktopTextInputCanvas::onInsertText(const QString&, const std::optional<TextRange>&) {}

void DesktopTextInputCanvas::onSetIncompleteText(const QString&, const std::optional<TextRange>&, const TextRange&) {}

void DesktopTextInputCanvas::onDiscardIncompleteText() {}

// runCommand ignores the result, so a key with a command counts as used even if this returns
// false.
bool DesktopTextInputCanvas::onDoCommand(const QString&)
{
    return false;
}

std::optional<DesktopTextInputCanvas::KeyCommand> DesktopTextInputCanvas::commandFor(int qtKey,
                                                                                     Qt::KeyboardModifiers modifiers)
{
    // With Alt held no key is a command, whether Alt stands alone or is part of AltGr.
    if (isAltGr(modifiers) || (modifiers & Qt::AltModifier))
        return std::nullopt;
    const bool control = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    for (const KeyRow& row : kKeyRows)
        if (row.qtKey == qtKey && row.control == control) {
            // Ctrl+Shift+Left, for example, gives "moveWordLeftAndModifySelection:" with Alt and
            // Shift as modifiers and the number 123. The table's modifiers never include Shift, so
            // it is added here.
            KeyCommand command{shift ? row.withShift : row.command, row.stands, row.virtualKey};
            if (shift)
                command.modifiers |= Qt::ShiftModifier;
            return command;
        }
    return std::nullopt;
}

std::optional<EditCommand> DesktopTextInputCanvas::editCommandFor(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Alt+A is taken for AltGr typing and must not select everything.
    if (!(modifiers & Qt::ControlModifier) || isAltGr(modifiers))
        return std::nullopt;
    const bool shift = modifiers & Qt::ShiftModifier;
    for (const EditRow& row : kEditRows)
        if (row.qtKey == qtKey && row.shift == shift)
            return row.command;
    return std::nullopt;
}

void DesktopTextInputCanvas::runCommand(const KeyCommand& command)
{
    const Keyboard::HeldModifiers stands(command.modifiers);
    // A key without a number is presented as -1, because 0 would mean that no command is running
    // and heldKey() would ask the keyboard.
    const ScopedValue presented(g_presentedKey, command.virtualKey ? command.virtualKey : -1);
    onDoCommand(command.command);
}

void DesktopTextInputCanvas::announceTextInput()
{
    accessibility::announceTextInput(*this);
}

bool DesktopTextInputCanvas::keyPressed(const QKeyEvent& event)
{
    // Commands come first: Return, Tab and Backspace carry control characters as text, which the
    // test for typed text below would refuse.
    if (const auto command = commandFor(keyOf(event), event.modifiers())) {
        runCommand(*command);
        return true;
    }
    if (const auto edit = editCommandFor(event.key(), event.modifiers())) {
        // Gives the owner the chance to bring its commands up to date before canEdit is asked. The
        // key counts as used even if the command cannot run now.
        onEnableMenuItems();
        if (canEdit(*edit))
            this->edit(*edit);
        return true;
    }
    const QString text = event.text();
    // Control characters, those below the space (32) and Delete (127), are not typed text.
    const bool typed = !text.isEmpty() && text.front().unicode() >= 32 && text.front().unicode() != 127;
    // Ctrl or Meta makes the key a shortcut that is left to others, except for AltGr, whose Ctrl
    // is only part of typing.
    if (!typed || ((event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !isAltGr(event.modifiers())))
        return false;
    // Only Shift is passed on, so that a character typed with AltGr does not look like one typed
    // with Command or Option.
    const Keyboard::HeldModifiers none(event.modifiers() & Qt::ShiftModifier);
    const ScopedValue presented(g_presentedKey, -1);
    onInsertText(text, std::nullopt);
    return true;
}
