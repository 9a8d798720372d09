#!/usr/bin/env bash
# At double size the screen of 1600 x 1000 pixels holds 800 x 500 points, less than the main window's design: the
# windows shrink to the screen, frame and all, at the first start and with the size that it stored.
source "$(dirname "$0")/desktop.sh"
export QT_SCALE_FACTOR=2

first_start fits
quit

# place WINDOW: where the window stands and whether the window manager keeps it maximized.
place() {
    xwininfo -id "$1" | awk -F: '/Absolute upper-left|Width|Height/ { printf "%d ", $2 }'
    xprop -id "$1" _NET_WM_STATE
}

launch
await "$main_window"
main=$(xdotool getactivewindow)
fits "$main"
# Layout mode fills the screen; cancelling it gives the window back as it was.
before=$(place "$main")
xdotool key alt+a Return
eventually "layout mode fills the screen" eval '[[ $(place "$main") == *MAXIMIZED* ]]'
# In layout mode the menu opens on "Modify Layout", which cannot be chosen there; "Cancel Layout" is below it.
xdotool key alt+a Down Return
# It is hidden while it is put back so, and may be told so before it shows again.
eventually "the window is as it was before layout mode" eval '[[ $(place "$main") == "$before" ]] && has_keys "$main"'
quit
echo "The windows fit the screen."
