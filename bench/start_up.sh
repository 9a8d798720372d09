#!/usr/bin/env bash
# From the start of the process to the usable main window on an existing database, less the time for which the splash
# must stay readable, against a Qt program that shows one empty window. The argument is the program.
source "$(dirname "$0")/../tests/real_program/desktop.sh"

# The splash shows eight texts, and each but the last stays for a tenth of a second.
splash_milliseconds=700

# The window manager may still call a closed window active, and its id may since have gone to another: hence the width.
shows() {
    local window
    window=$(xdotool getactivewindow getwindowname getwindowgeometry 2>/dev/null | xargs)
    [[ $window =~ ^$1\ Window.*Geometry:\ ([0-9]+)x ]] && ((BASH_REMATCH[1] > 500)) && ! shows_splash
}

# The main window appears while the login is still busy behind the splash; it can be used once the splash has gone.
shows_splash() {
    local id
    for id in $(xdotool search --onlyvisible --class 'Kalvora Pro' 2>/dev/null); do
        xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: 256x328' && return 0
    done
    return 1
}

# start PROGRAM TITLE: the milliseconds until the program's window of that title is in front.
start() {
    local began took
    began=$(date +%s%3N)
    launch "$1"
    until shows "$2"; do
        kill -0 "$running" || fail "$1 has ended"
    done
    took=$(($(date +%s%3N) - began))
    if [[ $2 == Empty ]]; then kill "$running" && wait "$running" || true; else await "$2" && quit; fi
    echo $took
}

first_start
quit

# The two take turns, so that a spell of load on the machine falls on both alike; the fastest of five of each counts.
base=999999 whole=999999
for _ in 1 2 3 4 5; do
    took=$(start "$(dirname "$program")/empty-window" Empty) || exit 1
    ((took < base)) && base=$took
    took=$(start "$program" "$main_window") || exit 1
    ((took < whole)) && whole=$took
done
((whole > splash_milliseconds)) || fail "the main window came before the splash could be read"
echo "An empty window takes $base ms and the main window $whole ms."
awk "BEGIN { printf \"figure: start_up_vs_empty_window %.2f 2\n\", ($whole - $splash_milliseconds) / $base }"
