#!/usr/bin/env bash
# The program and its helper copied out of their folder, where no resources lie beside them and none are installed:
# the program says which of its data it misses and goes on to the login without it.
source "$(dirname "$0")/desktop.sh"

if [[ -e /usr/lib/kalvora/Resources ]]; then
    echo "The installed resources would be found."
    exit 77
fi
copy=$scratch/copy
mkdir "$copy"
cp "$program" "$(dirname "$program")/kalvora.pro.assist" "$copy/"

logged() { cat "$logs"/*.jsonl 2>/dev/null | grep -qF "$1"; }
confirmed_up_to_the_login() {
    in_front 'Kalvora.pro - Login' && return
    xdotool key Return sleep 0.5
    return 1
}

launch "$copy/kalvora"
eventually "the missing pictures are logged" logged '[pictures] Could not read \"'"$scratch"'/Resources/pictures/pictures.tsv\"'
eventually "the messages are confirmed and the login is shown" confirmed_up_to_the_login
! logged UnhandledException || fail "an error went unhandled"
quit
