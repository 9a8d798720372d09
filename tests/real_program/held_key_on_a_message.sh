#!/usr/bin/env bash
# A key held on after it has answered a message box stays with the box: with a row of the address list selected, a
# script's message is answered with Return or Escape held down long enough to repeat, and the record behind is neither
# opened nor read.
source "$(dirname "$0")/desktop.sh"

detail_reads() { cat "$logs"/*.jsonl | grep -c 'imSQL.SelectDetailRows' || true; }
shown() { xdotool search --onlyvisible --class 'Kalvora Pro' 2>/dev/null | wc -l; }
message_shows() { (($(shown) == 2)); }
alone() { (($(shown) == 1)) && in_front "$main_window"; }

first_start
quit
query "
INSERT INTO im_addresses (FirstName, LastName, Linkbox) VALUES ('Karin', 'Aebi', 'Aebi, Karin'),
    ('Hannes', 'Brunner', 'Brunner, Hannes');
INSERT INTO im_scriptmenu (BoxName, ListBoxName, TableName, parentId, GUID, Modul, MenuName, IsMenuFolder, MenuIndex,
    PermissionLevel, IsGlobalMenu) VALUES ('ToolBarMainScripts', '', 'addresses', 0, 'S1', 'address', 'Say', 0, 9, 2, 1);
INSERT INTO im_scripts (GUID, ScriptName, ScriptCode) VALUES ('S1', 'Say', 'MsgBox \"x\"');"
launch
await "$main_window"
# The script was added from outside: its scripts are let run.
sleep 1
xdotool key --delay 150 shift+Tab space
eventually "the scripts run" answers "SELECT 1" 1
sleep 2
# The list of all addresses, and a click on the second row.
xdotool mousemove 465 56 click 1
sleep 1
xdotool key ctrl+f Return
sleep 2
xdotool mousemove 369 158 click 1
sleep 1
reads=$(detail_reads)
for key in Return Escape; do
    # The toolbar's Script button, and its entry at the end.
    xdotool mousemove 177 56 click 1
    sleep 1
    xdotool mousemove 197 156 click 1
    eventually "the message shows" message_shows
    sleep 0.5
    xdotool keydown "$key"
    sleep 1.5
    xdotool keyup "$key"
    eventually "the message is answered" alone
    sleep 1
    (($(detail_reads) == reads)) || fail "$key held on the message opened the record behind it"
done
quit
echo "A key held on a message stays with the message."
