// The shapes of the mouse pointer, and the shape that holds for the whole application.
#pragma once

#include <Qt>

enum class MouseCursor {
    None, // no shape of its own: what lies beneath decides
    StandardPointer,
    IBeam,
    FingerPointer,
    Wait,
    HandOpen,
    HandClosed,
    Cross,
    ArrowAllDirections,
    ArrowEastWest,
    ArrowNorthSouth,
    ArrowNorthwestSoutheast,
    ArrowNortheastSouthwest,
    SplitterEastWest,
    SplitterNorthSouth,
    DragCopy,
    DragLink,
    NotAllowed,
    InvisibleCursor,
};

namespace Cursors {

using enum MouseCursor;

Qt::CursorShape shape(MouseCursor cursor);

// Wins over the cursors of windows and controls until it is set to None again.
MouseCursor applicationCursor();
void setApplicationCursor(MouseCursor cursor);

// A stack above the application's cursor, for feedback during drags; the end of a drag empties it.
// Popping an empty stack does nothing.
void push(MouseCursor cursor);
void pop();
void popAll();
MouseCursor pushed();

// Calls need not be balanced.
void Hide();
void Show();

} // namespace Cursors

// Shows the wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { Cursors::setApplicationCursor(MouseCursor::Wait); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { Cursors::setApplicationCursor(m_before); }

private:
    MouseCursor m_before = Cursors::applicationCursor();
};
