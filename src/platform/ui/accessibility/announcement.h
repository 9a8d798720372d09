// What a window tells the desktop's assistive tools that no focus, name or value of a control tells: that work was
// saved, or thrown away, or where a login led. The toolkit has no announcement of its own, so a window keeps a hidden
// notification whose text changes, and shows it to the tools once for each; a screen reader speaks a notification as
// it is shown.
#pragma once

class QAccessibleInterface;
class QString;
class QWidget;

namespace accessibility {

// Told after whatever the events of this turn of the event loop tell, as the focus that a save hands to another
// control, so that it is the last that the tools hear, or that many milliseconds later. Nothing while no tool listens.
void announce(QWidget* window, const QString& text, int delay = 0);
// Told once the window is the active one and a screen reader has read most of what came before: the flood of a window
// that has just opened, or of a page built as it is first shown, during which a reader drops what it is told; a window
// that comes in front meanwhile, as once a login opens it, is given the time that a reader takes to begin reading it.
// Of two such texts of a window waiting at once, only the later is told.
void announceOnceRead(QWidget* window, const QString& text);
// Whether a text of the control's window waits to be told once read.
bool announcementWaits(const QWidget* control);
// The interface of a window's notification; null for any other widget.
QAccessibleInterface* makeAnnouncementReader(QWidget* widget);

} // namespace accessibility
