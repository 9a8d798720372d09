#!/usr/bin/env bash
# By the keyboard alone, at double size on a screen of 1920 x 1080 pixels: Tab comes back from the search field into
# the toolbar, the arrows go along it, Return opens the menus of Print and Script, and their scripts run. The page
# setup that the first label asks for fits the screen, and its Cancel reports no failure.
screen=1920x1080
source "$(dirname "$0")/desktop.sh"
export QT_SCALE_FACTOR=2

shown() { xdotool search --onlyvisible --class 'Kalvora Pro' 2>/dev/null | wc -l; }
# The main window and one menu.
menu_shows() { (($(shown) == 2)); }
# The main window alone, in front: a message has the same title.
alone() { (($(shown) == 1)) && in_front "$main_window"; }

# toolbar_menu KEY...: from the search field back into the toolbar, along it with the keys, and Return.
toolbar_menu() {
    xdotool key --delay 150 ctrl+f shift+Tab "$@" Return
    eventually "the menu shows" menu_shows
}

first_start
xdotool key ctrl+i
xdotool type $'Ms\t\tMaximiliane\tDeutschmann-Oberbauer'
xdotool key ctrl+s
eventually "the address is stored" answers "SELECT count(*) FROM im_addresses" 1

# The bar's stop is its first item, Open; two to the right is Print, whose last entry prints the address's label.
toolbar_menu Right Right
xdotool key --delay 150 Up Return
eventually "the label page setup is in front" in_front 'Page Setup'
fits "$(xdotool getactivewindow)"
xdotool key Escape
# Cancelled, nothing is printed and no failure is reported: the main window is alone in front again.
eventually "the page setup is closed" alone
sleep 1
alone || fail "a message followed the cancelled page setup"

# In the events, the Script button's last entry lists the selected event's participants. The bar's stop is now Print,
# where the focus was last.
xdotool key ctrl+2
xdotool key ctrl+i
xdotool type 'Summer course'
xdotool key ctrl+s
eventually "the event is stored" answers "SELECT Title FROM im_events WHERE id = 1" 'Summer course'
toolbar_menu Right
xdotool key --delay 150 Up Return
eventually "the participants are shown" in_front 'Participants'
xdotool key alt+F4
eventually "the participants are closed" alone
quit
echo "The toolbar's menus and their scripts are reached by the keyboard."
