#!/usr/bin/env bash
# Runs a benchmark program on a display with a window manager, where showing a window costs what a user waits for with
# every window: the window manager frames and maps it, and its painting goes to the display. On the offscreen display of
# the tests nothing of that happens, and an empty window is shown and painted in half a millisecond. The argument is the
# program.
screen=1920x1200
source "$(dirname "$0")/../../tests/real_program/desktop.sh"
KALVORA_TEST_PLATFORM=xcb "$program"
