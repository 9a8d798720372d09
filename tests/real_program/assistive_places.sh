#!/usr/bin/env bash
# Where the desktop's assistive tools are told that things are, in the screen's pixels at the scale that `scale` gives,
# by default 1, on the tools' bus that comes up only after the program has started: the main window where the window
# system has it, a field of a record where a click gives it the keys and where the tools' hit tests find it, a
# character of its text where a click puts the caret before it, and buttons that lie on others where the hit tests
# find them; a dialog's nodes from its corner, wherever the window manager puts it, and layout mode's window where the
# window system has it.
own_bus=1 points=1280x800
source "$(dirname "$0")/desktop.sh"
export DBUS_SESSION_BUS_ADDRESS=$bus QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

first_start
xdotool key ctrl+i
xdotool type $'Ms\t\tMaximiliane\tDeutschmann-Oberbauer'
start_assistive_bus
on_the_bus() { reader shows "$main_window" text 'First name' >/dev/null; }
eventually "the program is on the assistive bus" on_the_bus
# The client area of the window: X Y WIDTH HEIGHT in pixels.
geometry() { xwininfo -id "$1" | awk -F: '/Absolute upper-left|Width|Height/ { printf "%d ", $2 } END { print "" }'; }
main=$(xdotool getactivewindow)
output=$(reader places "$main_window" 'First name' $(geometry "$main") 2>&1) || fail "$output"
xdotool key ctrl+s
eventually "the address is stored" answers "SELECT count(*) FROM im_addresses" 1
# What lies on top is found at a point: a search field's magnifier and the record browser's buttons, which lie on bars
# of tabs.
output=$(reader hits "$main_window" 'Search Menu' First Previous Next Last 2>&1) || fail "$output"

# The question that Ctrl+Q asks of a new record not saved: a dialog, which counts the places of its nodes from its
# corner.
shown() { xdotool search --onlyvisible --class 'Kalvora Pro' 2>/dev/null | wc -l; }
# The question: the one window besides the main window. The window system may show it a moment before it has it in
# front, and the window in front until then is the main window.
question() { xdotool search --onlyvisible --class 'Kalvora Pro' 2>/dev/null | grep -vx "$main"; }
asks() { (($(shown) == 2)) && [[ $(xdotool getactivewindow) == "$(question)" ]]; }
xdotool key ctrl+i
xdotool type 'Mr'
xdotool key ctrl+q
eventually "the program asks whether to discard the new record" asks
output=$(reader window-places 'Discard changes to this record\?' $(geometry "$(question)") 2>&1) || fail "$output"
xdotool key Escape
eventually "the question is answered" in_front "$main_window"
xdotool key ctrl+s
eventually "the second address is stored" answers "SELECT count(*) FROM im_addresses" 2

# Layout mode, which the toolbar begins, or its menu of the items that it has no room for, fills the screen's width.
zoomed() { (($(geometry "$main" | cut -d' ' -f3) == screen_width)); }
layout_editor() { reader press "$main_window" 'Layout Editor' >/dev/null; }
menu_shows() { (($(shown) > 1)); }
if ! layout_editor 2>/dev/null; then
    # On a small screen, an item of that menu, which the tools read by the name of its button while it is open, and
    # whose item they press, as a screen reader's user picks it.
    reader press "$main_window" 'More Toolbar Items' >/dev/null
    eventually "the toolbar's menu shows" menu_shows
    output=$(reader shows "$main_window" 'popup menu' 'More Toolbar Items' 2>&1) || fail "$output"
    output=$(reader press "$main_window" 'Layout Editor' 2>&1) || fail "$output"
fi
eventually "layout mode has begun" zoomed
fits "$main"
output=$(reader window-places "$main_window" $(geometry "$main") 2>&1) || fail "$output"
quit
echo "The assistive tools are told the places of the main window, a field and its text, a dialog and layout mode at scale $scale."
