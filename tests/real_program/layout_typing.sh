#!/usr/bin/env bash
# Layout mode entered by a click on the toolbar's Layout Editor button takes typing: the window is zoomed and
# rearranged within the click, and must stay the active window. Left again by the toolbar's Cancel, the
# program still ends at Ctrl+Q.
source "$(dirname "$0")/desktop.sh"

# In the window's content, where the default arrangement puts them at scale 1.
layout_button=(722 37)
# With the window zoomed for layout mode: the toolbar's Cancel.
cancel_button=(589 37)
# With the window zoomed for layout mode: the group box around the first names, at a place right of the salutation
# that no field of it covers (a click on one of its fields selects that field), and its caption's value cell.
name_group=(461 152)
caption_cell=(1470 354)

# The log hides the values of the statements that it shows.
has_logged() { cat "$logs"/*.jsonl 2>/dev/null | grep -qF "$1"; }
is_zoomed() { xdotool getwindowgeometry --shell "$window" | grep -qx "WIDTH=1600"; }
not_zoomed() { ! is_zoomed; }
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

first_start
window=$(xdotool getactivewindow)
click_at "${layout_button[@]}"
eventually "layout mode has begun" is_zoomed
sleep 1
click_at "${name_group[@]}"
sleep 0.5
click_at "${caption_cell[@]}"
sleep 0.5
xdotool key ctrl+a
xdotool type "Typed here"
xdotool key Return
eventually "the typed caption is stored" has_logged "UPDATE screen_fields SET Caption="
echo "Layout mode takes typing."
click_at "${cancel_button[@]}"
eventually "layout mode has ended" not_zoomed
quit
echo "The program ends after layout mode."
