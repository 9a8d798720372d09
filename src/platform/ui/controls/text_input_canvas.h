// A canvas that is a client of the system's text input: an editor that lays out and paints its own text stands on it.
// It never sees raw keys for text. Finished text arrives through InsertText, text that an input method or a dead key
// is still composing through SetIncompleteText and DiscardIncompleteText, and editing keys as command names such as
// "moveLeft:" through DoCommand. The canvas asks its subclass about the text: its length, the selection, the text
// and the rectangle of a range, so that an input method can place its window at the caret.
//
// Positions are flat character indexes from 0 over the subclass's whole text, one convention throughout: a TextRange
// starts at Location and spans Length characters.
//
// Keys become commands through one table (text_input_commands.cpp). While a command runs, Keyboard::CommandKey,
// OptionKey and ShiftKey report what the command stands for rather than what is held: Ctrl+Left is Option+Left,
// Home is Command+Left, Ctrl+Home is Command+Home, any other Ctrl is Command. AltGr is no modifier. heldKey() tells
// which key a command stands for, for handlers that test keys by their number.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <QRectF>

#include <optional>

class DesktopTextInputCanvas : public DesktopCanvas {
public:
    struct TextRange {
        qint64 Location = 0;
        qint64 Length = 0;
        qint64 EndLocation() const { return Location + Length; }
        bool operator==(const TextRange&) const = default;
    };

    // The keys that handlers test by number, as a desktop that numbers its keys does: 123 left, 124 right, 125 down,
    // 126 up, 115 Home, 119 End, 116 Page Up, 121 Page Down, 76 keypad Enter; the function keys F1 to F16, keypad
    // Clear (71) and Help (114) by the same numbering.
    enum VirtualKey : int {
        kLeftArrow = 123,
        kRightArrow = 124,
        kDownArrow = 125,
        kUpArrow = 126,
        kHome = 115,
        kEnd = 119,
        kPageUp = 116,
        kPageDown = 121,
        kKeypadEnter = 76,
    };

    DesktopTextInputCanvas();
    ~DesktopTextInputCanvas() override;

    // A unique number of this canvas among all made in this run.
    qint64 Handle() const { return m_handle; }
    // The screen's pixels for each of the canvas's points: 2 on a dense screen.
    double scaleFactor() const;

    // Whether the key of that number is down: during a command the key it stands for, else the one really held.
    static bool heldKey(int virtualKey);

    // --- The text input, as the subclass answers and acts. Every call comes on the main thread.
    // Finished text, in place of `range`, or of the marked text, or of the selection, or at the caret.
    virtual void onInsertText(const QString& text, const std::optional<TextRange>& range);
    // Marked text, in place of `replacement` or of the marked text before; `selection` counts from its start.
    virtual void onSetIncompleteText(const QString& text, const std::optional<TextRange>& replacement,
                                     const TextRange& selection);
    virtual void onDiscardIncompleteText();
    // A command name such as "moveLeft:" or "insertNewline:"; false lets the canvas do what it would do by default
    // (nothing).
    virtual bool onDoCommand(const QString& command);
    virtual qint64 onTextLength() { return 0; }
    virtual TextRange onSelectedRange() { return {}; }
    // Nothing while no text is being composed.
    virtual std::optional<TextRange> onIncompleteTextRange() { return std::nullopt; }
    virtual QString onTextForRange(const TextRange&) { return {}; }
    // The caret's rectangle for the range's first line, in control coordinates; the range may be cut to that line.
    virtual std::optional<QRectF> onRectForRange(TextRange&) { return std::nullopt; }
    virtual qint64 onBaselineAtIndex(qint64) { return 0; }
    // -1 for none.
    virtual qint64 onCharacterAtPoint(double, double) { return -1; }
    virtual QString onFontNameAtLocation(qint64) { return {}; }
    virtual double onFontSizeAtLocation(qint64) { return 0; }
    virtual bool onIsEditable() { return true; }
    // Whether the text refuses the user's edits, which the assistive tools tell.
    virtual bool onIsReadOnly() { return false; }
    // The assistive tools' choice of a selection, or of the caret where the range is empty.
    virtual void onSelectRange(const TextRange&) {}
    // To be called whenever the text or the selection has changed, by the user or from code: tells the assistive
    // tools what changed.
    void announceTextInput();
    // Before a menu is shown, and before a shortcut of the Edit menu runs while the canvas has the focus.
    virtual void onEnableMenuItems() { EnableMenuItems(); }

    // The same as events, for an owner that does not subclass.
    Event<void()> EnableMenuItems;

    // --- For the platform layer: a key press of the canvas's widget, an input method's event and query.
    bool keyPressed(const QKeyEvent& event);
    // Turns what the table gives for a key into the command and the modifiers it stands for; empty for text.
    struct KeyCommand {
        QString command;
        Qt::KeyboardModifiers modifiers;
        int virtualKey = 0;
    };
    static std::optional<KeyCommand> commandFor(int qtKey, Qt::KeyboardModifiers modifiers);
    // The Edit menu's commands that the canvas carries out itself when no menu has taken their keys.
    static std::optional<EditCommand> editCommandFor(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    // A click always reaches MouseDown, also the second of a double click, and a release after a drag its MouseUp.
    void doubleClicked(int, int) override {}
    bool takesRawKey(const QKeyEvent&) const override { return false; }

private:
    friend class TextInputWidget;
    void runCommand(const KeyCommand& command);

    qint64 m_handle;
};
