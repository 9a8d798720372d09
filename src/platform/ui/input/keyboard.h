// The keys of KeyDown and KeyUp, and the state of the modifiers. Command is the Ctrl key, and Option is Alt.
#pragma once

#include <QChar>

// Compare a key with these, `key == Keys::Return`, or switch over Keys::code(key).
namespace Keys {

inline constexpr QChar Home{1}, Enter{3}, End{4}, Backspace{8}, Tab{9}, PageUp{11}, PageDown{12}, Return{13};
inline constexpr QChar Escape{27}, Left{28}, Right{29}, Up{30}, Down{31}, Delete{127};

// The character's number, 0 for an empty text.
int code(const QString& key);
bool isReturnOrEnter(const QString& key);

} // namespace Keys

namespace Keyboard {

// As of the event that is being handled.
bool ShiftKey();
bool ControlKey();
bool AltKey();
inline bool CommandKey()
{
    return ControlKey();
}
inline bool OptionKey()
{
    return AltKey();
}

// As of now, also during a drag.
bool AsyncShiftKey();
bool AsyncControlKey();
bool AsyncAltKey();
inline bool AsyncCommandKey()
{
    return AsyncControlKey();
}
inline bool AsyncOptionKey()
{
    return AsyncAltKey();
}

// Whether a key that was pressed in one of the program's windows is still down.
bool AsyncKeyDown(Qt::Key key);

// Makes all of the above report `modifiers` for as long as it lives: a drop is handled after its keys were let go.
// The hold of a key, with what the key was pressed with, covers only the forms "as of the event" while the key is
// handled: the Async ones still tell what is down now. Once a loop of its own, such as a menu that the key opened, has
// handled a key or a click, the hold is over: the choice made in the menu is carried out with what was held then.
class HeldModifiers {
public:
    enum class Covers { Everything, TheKey };
    explicit HeldModifiers(Qt::KeyboardModifiers modifiers, Covers covers = Covers::Everything);
    HeldModifiers(const HeldModifiers&) = delete;
    ~HeldModifiers();

    // A key or a click is being handled: the holds of the keys outside the loop that handles it are over.
    static void noteInput();

private:
    bool answers(bool live) const;

    HeldModifiers* m_outer;
    Qt::KeyboardModifiers m_modifiers;
    Covers m_covers;
    int m_loopLevel;
    // Set by LiveModifiers: the holds outside stop answering here, though a loop inside still ends those of keys.
    bool m_barrier = false;
    bool m_spent = false;
    friend Qt::KeyboardModifiers modifiers(bool live);
    friend class LiveModifiers;
};

// A loop of its own, such as a modal window's opened from the menu key, reads the keys pressed in it, whatever was
// held around it: the keys of its window must not answer to the modifiers of the key that opened it.
class LiveModifiers {
public:
    LiveModifiers();
    LiveModifiers(const LiveModifiers&) = delete;

private:
    HeldModifiers m_barrier;
};

Qt::KeyboardModifiers modifiers(bool live);

} // namespace Keyboard
