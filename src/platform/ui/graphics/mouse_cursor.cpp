/*
 * Decides which pointer shape the whole application shows and passes it to Qt as an override
 * cursor. Every setter changes the shared `state` and then calls `apply()`, which picks the winner
 * from scratch, so no setter needs to know what the others did. At start-up the file also
 * registers a factory of `WaitCursor` objects for long waits of the main thread.
 */
#include "platform/ui/graphics/mouse_cursor.h"

#include "platform/base/thread.h"

#include <QCursor>
#include <QGuiApplication>

#include <vector>

namespace Cursors {

namespace {

struct State {
    MouseCursor application = None;
    std::vector<MouseCursor> stack;
    bool hidden = false;
    bool overriding = false;
} state;

// All three sources share one entry of Qt's override stack, so none can remove another's.
void apply()
{
    // Hiding beats the stack, and the stack beats the application's cursor. A None on top of the
    // stack counts as an empty stack.
    const MouseCursor wanted = state.hidden ? InvisibleCursor : pushed() != None ? pushed() : state.application;
    if (wanted == None) {
        if (state.overriding)
            QGuiApplication::restoreOverrideCursor();
    } else if (state.overriding) {
        // Replaces the entry already set instead of adding a second, so a single restore is enough
        // later. After Wait and then a pushed DragCopy, Qt still holds one entry.
        QGuiApplication::changeOverrideCursor(shape(wanted));
    } else {
        QGuiApplication::setOverrideCursor(shape(wanted));
    }
    state.overriding = wanted != None;
}

} // namespace

Qt::CursorShape shape(MouseCursor cursor)
{
    static constexpr std::pair<MouseCursor, Qt::CursorShape> kShapes[] = {
        {IBeam, Qt::IBeamCursor},
        {FingerPointer, Qt::PointingHandCursor},
        {Wait, Qt::WaitCursor},
        {HandOpen, Qt::OpenHandCursor},
        {HandClosed, Qt::ClosedHandCursor},
        {Cross, Qt::CrossCursor},
        {ArrowAllDirections, Qt::SizeAllCursor},
        {ArrowEastWest, Qt::SizeHorCursor},
        {ArrowNorthSouth, Qt::SizeVerCursor},
        {ArrowNorthwestSoutheast, Qt::SizeFDiagCursor},
        {ArrowNortheastSouthwest, Qt::SizeBDiagCursor},
        {SplitterEastWest, Qt::SplitHCursor},
        {SplitterNorthSouth, Qt::SplitVCursor},
        {DragCopy, Qt::DragCopyCursor},
        {DragLink, Qt::DragLinkCursor},
        {NotAllowed, Qt::ForbiddenCursor},
        {InvisibleCursor, Qt::BlankCursor},
    };
    for (const auto& [known, result] : kShapes)
        if (known == cursor)
            return result;
    // None and StandardPointer have no row in the table and end here.
    return Qt::ArrowCursor;
}

MouseCursor applicationCursor()
{
    return state.application;
}

void setApplicationCursor(MouseCursor cursor)
{
    state.application = cursor;
    apply();
}

void push(MouseCursor cursor)
{
    state.stack.push_back(cursor);
    apply();
}

void pop()
{
    if (!state.stack.empty())
        state.stack.pop_back();
    apply();
}

void popAll()
{
    state.stack.clear();
    apply();
}

MouseCursor pushed()
{
    return state.stack.empty() ? None : state.stack.back();
}

void Hide()
{
    // A flag, not a stack entry: the cursors beneath stay recorded and return with `Show()`.
    state.hidden = true;
    apply();
}

void Show()
{
    state.hidden = false;
    apply();
}

} // namespace Cursors

namespace {

// A wait of the main thread that the windows cannot paint through shows the busy pointer, wherever the toolkit's
// windows are: with the program's pointers, from the start.
const bool g_waitsShown = [] {
    showWhileTheMainThreadWaits([]() -> std::shared_ptr<void> {
        // Override cursors need a GUI application; without one the wait gets an empty pointer and
        // no cursor changes.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return {};
        // The previous application cursor comes back when the last holder lets go of this object.
        return std::make_shared<WaitCursor>();
    });
    return true;
}();

} // namespace
