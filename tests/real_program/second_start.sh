#!/usr/bin/env bash
# The built program, from outside: a restart through the helper, and a database that a second start hands over.
source "$(dirname "$0")/desktop.sh"

main_window='Kalvora Pro.*'
other=$(dirname "$database")/other.kvadb
lock=$XDG_RUNTIME_DIR/com.quimbel.pro.kalvora.socket.lock

has_open() { readlink "/proc/$running/fd/"* | grep -qxF "$1"; }
shows_windows() { [[ $(windows | wc -l) == "$1" ]]; }
runs_anew() { [[ $(head -n 1 "$lock") =~ ^[0-9]+$ && $(head -n 1 "$lock") != "$running" ]]; }

ask_to_reset_the_layout() {
    xdotool key alt+f Right Right Right Right r Return
    eventually "the question is shown" shows_windows 2
}

start
eventually "the first steps are shown" in_front 'First Steps'
xdotool key Return
eventually "the main window is in front" in_front "$main_window"
cp "$database" "$other"

# The answer must not reach another database than the one that the question was about.
ask_to_reset_the_layout
"$program" "$other"
sleep 2
has_open "$database" || fail "the database was switched beneath a question"
xdotool key alt+n
eventually "the other database is open" has_open "$other"
