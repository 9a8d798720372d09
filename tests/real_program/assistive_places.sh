#!/usr/bin/env bash
# Where the desktop's assistive tools are told that things are, in the screen's pixels at the scale that `scale` gives,
# by default 1, on the tools' bus that comes up only after the program has started: the main window where the window
# system has it, a field of a record where a click gives it the keys and where the tools' hit tests find it, and a
# character of its text where a click puts the caret before it.
own_bus=1 points=1280x800
source "$(dirname "$0")/desktop.sh"
export DBUS_SESSION_BUS_ADDRESS=$bus QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

first_start
xdotool key ctrl+i
xdotool type $'Ms\t\tMaximiliane\tDeutschmann-Oberbauer'
start_assistive_bus
on_the_bus() { reader shows "$main_window" text 'First name' >/dev/null; }
eventually "the program is on the assistive bus" on_the_bus
main=$(xdotool getactivewindow)
read -r x y width height < <(xwininfo -id "$main" | awk -F: '/Absolute upper-left|Width|Height/ { printf "%d ", $2 } END { print "" }')
output=$(reader places "$main_window" 'First name' "$x" "$y" "$width" "$height" 2>&1) || fail "$output"
xdotool key ctrl+s
eventually "the address is stored" answers "SELECT count(*) FROM im_addresses" 1
quit
echo "The assistive tools are told the places of the main window, a field and its text at scale $scale."
