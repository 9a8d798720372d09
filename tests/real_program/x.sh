#!/usr/bin/env bash
source "$(dirname "$0")/desktop.sh"
first_start
sleep 1
echo "DISPLAY=$DISPLAY" > /tmp/shots/display
while [[ ! -e /tmp/shots/stop ]]; do sleep 0.5; done
quit
