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
// The interface of a window's notification; null for any other widget.
QAccessibleInterface* makeAnnouncementReader(QWidget* widget);

} // namespace accessibility
