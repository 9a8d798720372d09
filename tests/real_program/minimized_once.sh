#!/usr/bin/env bash
# A window that was minimized once stays on the screen through a change of view, which hides and shows it.
source "$(dirname "$0")/desktop.sh"

is_minimized() { [[ -z $(windows) ]]; }
has_width() { xdotool getwindowgeometry --shell "$window" | grep -qx "WIDTH=$1"; }
is_back() { ! has_width 1200 && ! is_minimized && in_front "$main_window"; }

# The Window menu has no letter of its own, and stands left of Help.
first_start
window=$(xdotool getactivewindow)
xdotool key alt+h Left Return
eventually "Minimize has taken the window away" is_minimized
xdotool windowactivate "$window" windowsize "$window" 1200 700
await "$main_window"
eventually "the window is resized" has_width 1200

xdotool key alt+h Left Down Down Down Return
eventually "Reset Views To Default has shown the window again" is_back
quit
echo "The window stays."
