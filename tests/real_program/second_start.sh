#!/usr/bin/env bash
# The built program, from outside: a database that a second start hands over, and a restart through the helper.
source "$(dirname "$0")/desktop.sh"

other=$(dirname "$database")/other.kvadb
instance_lock=$XDG_RUNTIME_DIR/com.quimbel.pro.kalvora.socket.lock

# The program that the helper starts is no job of this shell.
instance() { head -n 1 "$instance_lock"; }
trap 'kill $(instance 2>/dev/null) 2>/dev/null || true; clean_up' EXIT

has_open() { [[ $(readlink "/proc/$(instance)/fd/"*) == *"$1"* ]]; }
all_has_ended() { [[ ! -e $instance_lock && -z $(helpers) ]]; }

# A message has the title of the main window.
is_not_in_front() { [[ $(xdotool getactivewindow || echo "$1") != "$1" ]]; }

ends_when_its_messages_are_confirmed() {
    has_ended && return
    xdotool key Return sleep 0.3
    return 1
}

ask_to_reset_the_layout() {
    local main
    main=$(xdotool getactivewindow)
    xdotool key alt+f Right Right Right Right Down Down Down Return
    eventually "the question is shown" is_not_in_front "$main"
}

first_start
cp "$database" "$other"

# The answer must not reach another database than the one that the question was about.
ask_to_reset_the_layout
logins_before=$(logins)
"$program" "$other"
sleep 1.5
has_open "$database" || fail "the database was switched beneath a question"
xdotool key Tab Return
# A copy put beside the user's database by hand is asked about before its scripts run.
eventually "the program asks whether the copy's scripts may run" has_logged_in
eventually "the question about the copy's scripts is in front" in_front 'Kalvora Pro'
logins_before=$(logins)
xdotool key Return
await "$main_window"
has_open "$other" || fail "the database of the second start is not open"

ask_to_reset_the_layout
logins_before=$(logins)
xdotool key Tab Tab Return
eventually "the first run has ended" ends_when_its_messages_are_confirmed
await "$main_window"
has_open "$other" || fail "the restart has not returned to the database"
xdotool key ctrl+q
eventually "the program and its helper have ended" all_has_ended
echo "A second start and a restart work."
