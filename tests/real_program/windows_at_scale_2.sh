#!/usr/bin/env bash
# On a screen of 1280 x 800 points, at double size unless `scale` says otherwise, each window lies on the screen, frame
# and all: the first steps, the main window, the preferences, the registration window, the script manager, a file
# dialog, layout mode and the login window; and each of their buttons lies on it or comes onto it as Tab goes round.
# The script manager opens as wide as it is made for such a screen. `screen` gives another size in pixels.
own_bus=1 scale=${scale:-2} points=1280x800
source "$(dirname "$0")/desktop.sh"
start_assistive_bus

# fits_with_buttons WINDOW: the window fits, and the tools find each of its buttons on the screen or brought onto it by
# Tab.
fits_with_buttons() {
    local output title
    fits "$1"
    title=$(xdotool getwindowname "$1" | sed 's/[][().*+?^$|\\{}]/\\&/g')
    output=$(reader buttons-in-reach "$title" "$screen_width" "$screen_height" 2>&1) ||
        fail "$output"
}

# opens TITLE KEY...: the keys bring the window with that title to the front, and it fits.
opens() {
    local title=$1
    shift
    xdotool key "$@"
    eventually "the window $title is in front" in_front "$title"
    fits_with_buttons "$(xdotool getactivewindow)"
}

first_start fits_with_buttons

xdotool key ctrl+i
xdotool type $'Ms\t\tMaximiliane\tDeutschmann-Oberbauer'
xdotool key ctrl+s
eventually "the address is stored" answers "SELECT count(*) FROM im_addresses" 1

opens 'Kalvora Pro Preferences' ctrl+comma
xdotool key Escape
eventually "the preferences are closed" in_front "$main_window"

opens 'REGISTRATION : .*' ctrl+r
xdotool key alt+F4
eventually "the registration window is closed" in_front "$main_window"

opens '#1 - Script And Templates Manager' alt+s Return
# Its design is 1024 points wide and 840 high; a screen at least 1100 points wide gets it 1100 wide, also when it is
# too low for the design's height.
width=$(xwininfo -id "$(xdotool getactivewindow)" | awk -F: '/Width/ { print $2 + 0 }')
((width == 1100 * scale || screen_width < 1100 * scale)) ||
    fail "the script manager is $width pixels wide instead of $((1100 * scale))"
xdotool key alt+F4
eventually "the script manager is closed" in_front "$main_window"

# File > Create Alias On Desktop asks where in the toolkit's file dialog, which is larger than a small screen.
opens 'database.kvadb' alt+f Down Down Return
xdotool key Escape
eventually "the file dialog is closed" in_front "$main_window"

# Layout mode fills the screen, frame and all; cancelling it needs no answer, as nothing was changed.
main=$(xdotool getactivewindow)
xdotool key alt+a Return
eventually "layout mode fills the screen" eval '[[ $(xprop -id "$main" _NET_WM_STATE) == *MAXIMIZED* ]]'
# The buttons of its designed screen are the fields' own, which take no keys there: their overlays do.
fits "$main"
# In layout mode the menu opens on "Modify Layout", which cannot be chosen there; "Cancel Layout" is below it. The window
# is hidden while it is put back as it was, and is no longer maximized then.
xdotool key alt+a Down Return
eventually "layout mode has ended" eval '[[ $(xprop -id "$main" _NET_WM_STATE) != *MAXIMIZED* ]] && has_keys "$main"'

opens 'Kalvora.pro - Login' ctrl+o
xdotool key Escape
eventually "the program has ended" has_ended
wait "$running" || fail "the program ended with status $?"
echo "The windows fit the screen at scale $scale."
