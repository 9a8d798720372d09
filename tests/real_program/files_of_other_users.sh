#!/usr/bin/env bash
# The built program, from outside: a database file that its user may only read, and one renamed while it is open.
source "$(dirname "$0")/desktop.sh"

shows_windows() { [[ $(windows | wc -l) == "$1" ]]; }

first_start
xdotool key ctrl+i
xdotool type $'Ms\t\tAnna\tMeier'
xdotool key ctrl+s
eventually "the address is stored" answers "SELECT FirstName FROM im_addresses" 'Anna'
quit

# Root writes whatever it likes; without these capabilities the program meets the file as any other user would.
as_any_user=$scratch/as_any_user
printf '#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-dac_override,-dac_read_search "%s" "$@"\n' \
    "$program" >"$as_any_user"
chmod +x "$as_any_user"

# Without one of its indexes, which a login that may write makes anew.
query "DROP INDEX im_idx_addresses_Country"
chmod 0444 "$database"
before=$(sha256sum "$database")
launch "$as_any_user"
eventually "the program has logged in" has_logged_in
eventually "the program says that the file may only be read" in_front 'Kalvora Pro'
shows_windows 2 || fail "the main window and its message are not both shown"
xdotool key Return
eventually "the main window is in front alone" shows_windows 1
# Nothing offers a new record, so what is typed starts no edit.
xdotool key ctrl+i
xdotool type $'Mr\t\tBert\tBauer'
xdotool key ctrl+s
sleep 1
in_front 'Kalvora Pro' || fail "the window went into an edit of a file that may only be read"
shows_windows 1 || fail "a message is shown where nothing was offered"
quit
[[ $(sha256sum "$database") == "$before" ]] || fail "the file that may only be read was changed"
[[ ! -e $database-journal ]] || fail "a journal was left beside the file"
chmod 0644 "$database"

# Renamed while it is open, the file is not written under its old name: the save says so, and what was typed stays
# until the file is back.
launch
await "$main_window"
mv "$database" "$database.moved"
xdotool key ctrl+i
xdotool type $'Mr\t\tBert\tBauer'
xdotool key ctrl+s
eventually "the failed save is told" shows_windows 2
xdotool key Return
mv "$database.moved" "$database"
xdotool key ctrl+s
eventually "the address is stored once the file is back" answers "SELECT count(*) FROM im_addresses" 2
quit
echo "A file that may only be read is shown as it is, and one that has gone is not written."
