#!/usr/bin/env bash
# The share of one core, in percent, that the program takes while its main window is left alone with a blinking caret.
# The argument is the program.
source "$(dirname "$0")/../tests/real_program/desktop.sh"

seconds=10

busy_nanoseconds() { awk '{ sum += $1 } END { printf "%.0f", sum }' /proc/"$running"/task/*/schedstat; }

first_start
# Every run leaves a log file, and two weeks of them must not make idling dearer.
for run in $(seq 200); do touch "$logs/kalvora-log-$run.jsonl"; done
xdotool key ctrl+f
sleep 3

before=$(busy_nanoseconds)
sleep $seconds
after=$(busy_nanoseconds)
quit

awk "BEGIN { printf \"figure: idle_percent_of_a_core %.2f 1\n\", ($after - $before) / $seconds / 1e7 }"
