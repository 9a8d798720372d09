// Every event that the toolkit tells the desktop's assistive tools passes here first, so that what its bridge to them
// tells wrongly or not at all of menus and of what opens and closes is mended once, for every control:
// - a menu that opens, of the menu bar, a submenu or a pop-up, is told as the focus by its name before the item that
//   the toolkit makes current with it, which follows a moment later: a screen reader that hears two focus events at
//   once speaks only the last, and would never say which menu is open; a submenu that closes gives the focus back to
//   the item that opened it, and a control's own pop-up menu that closes without a choice gives it back to the
//   control; the open list of a combo box, likewise, is told before the row that it opens on;
// - while a menu has the keys, no control outside it is told as having the focus: the toolkit gives the focus back to
//   the window's field each time the keys go from one menu of the bar to the next, and tells the tools so, though the
//   keys stay in the menus; and once the menus let the keys go, where they are is told;
// - a field that paints another text in place of its own, as an amount, tells the tools of that text as it changes;
// - a text that changes tells what went and what came no longer than the bound of told_text.h, and a password field
//   one mark for each letter;
// - a caret that moves, or a selection that changes, in a field without the keys, or before the field's focus is
//   told, is not told;
// - a control with the keys that takes another name tells the new name, which a screen reader does not say of what
//   it is on;
// - an item that opens or closes, a folder of a tree or a combo box's list, is told so on the bus, which the bridge in
//   this toolkit leaves out of the changes of state that it tells.
// It also keeps the times of the events that it passed lately and of the questions that the tools asked.
#pragma once

#include <QElapsedTimer>

class DesktopControl;

namespace accessibility {

// Installs the gate before whatever handles the events now, unless it is installed already.
void installEventGate();
// Whether the events passed to the tools have died down: a screen reader reads the flood of a window that opens, or
// of a page built as it is first shown, long after it was sent, asking the program of each control meanwhile, and
// while its queue is long it drops what a control that has no focus announces. Hardly an event has come and hardly a
// question has been asked for a while.
bool eventsHaveSettled();

// The looks of what waits for the events to die down, made every little while by a timer: one that comes much later
// than the one before, or than the start, finds the program held meanwhile, as its main thread while a window loads
// what it shows, or a loaded machine. It took none of the questions that the tools asked then, which come only now:
// the quiet before counts for nothing, and the events have died down once they have been quiet as long again.
class HeldLooks {
public:
    // The wait starts, or starts anew.
    void start() { m_sinceLook.start(); }
    // A look, which returns for how long the program was held since the one before: none where it was not.
    qint64 held();

private:
    QElapsedTimer m_sinceLook;
};

// While one lives, the events count as not yet died down, as while a screen reader still reads a flood: a test that
// looks at what waits for them holds them so, where a loaded machine could take the whole quiet over its own steps.
class EventsHeldUnsettled {
public:
    EventsHeldUnsettled();
    ~EventsHeldUnsettled();
    EventsHeldUnsettled(const EventsHeldUnsettled&) = delete;
    EventsHeldUnsettled& operator=(const EventsHeldUnsettled&) = delete;
};

// While one lives, the window hides to take another arrangement and shows again as it ends, as the main window does
// at the start and the end of layout mode: the tools are not told that it lost the keys, since it has them again as it
// shows. A screen reader told so took the window as newly come once it showed, and until the focus came, which it
// reads after the events of the arrangement, a key typed meanwhile had it look over every control of the window for
// the focus, seconds in which it said and took nothing.
class WindowComesBack {
public:
    explicit WindowComesBack(DesktopControl& window);
    ~WindowComesBack();
    WindowComesBack(const WindowComesBack&) = delete;
    WindowComesBack& operator=(const WindowComesBack&) = delete;
};

} // namespace accessibility
