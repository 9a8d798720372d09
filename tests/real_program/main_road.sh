#!/usr/bin/env bash
# The built program, from outside: the first start, a new address, and finding it again after a restart.
source "$(dirname "$0")/desktop.sh"

first_start
[[ -n $(helpers) ]] || fail "the helper program is not running"

xdotool key ctrl+i
xdotool type $'Ms\t\tAnna\tMeier'
xdotool key ctrl+s
eventually "the address is stored" answers "SELECT FirstName, Linkbox FROM im_addresses" 'Anna|Meier, Anna'
[[ $(windows | wc -l) == 1 ]] || fail "a message is shown after the save"
quit

launch
await "$main_window"
# Those of mail, of the servers, of workbooks and of PDF files are loaded when first used.
! grep -E '/lib(curl|mariadb|ssl|gsf-1|qpdf|kalvora-pdf-assembly)\.so' "/proc/$running/maps" ||
    fail "the start has loaded libraries it does not use"
xdotool key ctrl+f
xdotool type meier
xdotool key Return
# Only the record that was found can take this change.
xdotool key ctrl+m
xdotool key ctrl+a
xdotool type Mrs
xdotool key ctrl+s
eventually "the found address is changed" answers "SELECT Salutation, LastName FROM im_addresses" 'Mrs|Meier'
[[ $(windows | wc -l) == 1 ]] || fail "a message is shown after the change"
quit

[[ -z $(helpers) ]] || fail "the helper program was left behind"
# What the layout-change test compared at every login, and the identifier a new database is given, stand in the log
# even when events are not logged, at the information level. Anything at the error level is a fault.
grep -qE '"level":"Info".*"message":"\[imDB\.DBSchemaHasChangedRows\] Modul=None, ScreenFields latest update=' \
    "$logs"/*.jsonl || fail "the log does not say what the layout-change test compared"
! grep -E '"level":"(Fehler|Kritisch)"' "$logs"/*.jsonl || fail "the log has errors"
echo "The main road is open."
