# Sourced by scripts that drive the built program from outside. It gives them a display with a window manager and an
# empty HOME, and takes both away again. The script's first argument is the program.
#
# What a script may set before it sources this file:
# - `own_bus=1`: the script runs again under a session bus of its own, whose address it finds in `bus`, for the
#   desktop's assistive tools to read the program over (start_assistive_bus);
# - `scale`: the size that the program draws at, by default the caller's QT_SCALE_FACTOR or 1;
# - `points=WIDTHxHEIGHT`: the screen's size in points at that scale; `screen=WIDTHxHEIGHT`, in pixels, holds over it,
#   and without either the screen is 1600 x 1000 pixels.
if [[ -n ${own_bus:-} && -z ${KALVORA_ON_ITS_OWN_BUS:-} ]]; then
    exec env KALVORA_ON_ITS_OWN_BUS=1 dbus-run-session -- "$0" "$@"
fi
set -euo pipefail
bus=${own_bus:+$DBUS_SESSION_BUS_ADDRESS}
scale=${scale:-${QT_SCALE_FACTOR:-1}}
export QT_SCALE_FACTOR=$scale
if [[ -n ${points:-} ]]; then screen=${screen:-$((${points%x*} * scale))x$((${points#*x} * scale))}; fi

program=$(realpath "${1:?the path of the program is missing}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-test-XXXXXX")
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME KALVORA_KEY_FILE DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
# In the address sanitizer's build the program's exit reports what was never freed, and fails on it: the desktop bus
# library keeps one piece of 1 kB for the whole process.
printf 'leak:libdbus-1.so\n' >"$scratch/leaks"
export LSAN_OPTIONS="suppressions=$scratch/leaks${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
database=$HOME/.local/share/Kalvora.pro/database.kvadb
logs="$HOME/.local/state/Kalvora Pro Logs"
# The main window's title, and the same with the mark of a change; not the preferences', which begin with it too.
main_window='Kalvora Pro( \*)?'

# The helpers that were started from our HOME.
helpers() {
    local id
    for id in $(pgrep -f kalvora.pro.assist); do
        if grep -qzx "HOME=$HOME" "/proc/$id/environ" 2>/dev/null; then echo "$id"; fi
    done
}

clean_up() {
    kill $(jobs -p) $(helpers) 2>/dev/null || true
    wait
    rm -rf "$scratch"
}
trap clean_up EXIT

# By class, because a search by name misses message boxes, which have no title of their own.
windows() {
    xdotool search --onlyvisible --class 'Kalvora Pro' getwindowname %@ 2>/dev/null || true
}

# The window that the window system has in front, and the one that it gives the keys typed now.
front() { xdotool getactivewindow getwindowname 2>/dev/null || echo none; }
keys() { xdotool getwindowfocus getwindowname 2>/dev/null || echo none; }

fail() {
    printf 'FAILED: %s\nWindows: %s\nIn front: %s; the keys go to: %s\n' "$1" "$(windows)" "$(front)" "$(keys)" >&2
    # What a script found wrong before, as a reader that could not reach the program, may tell why.
    if declare -p faults &>/dev/null; then printf '%s\n' "${faults[@]}" >&2; fi
    cat "$scratch/output" >&2
    exit 1
}

# eventually WHAT COMMAND...: waits until the command succeeds.
eventually() {
    local what=$1 deadline=$((SECONDS + 60))
    shift
    until "$@" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "timed out waiting until $what"
        sleep 0.05
    done
}

in_front() { [[ $(xdotool getactivewindow getwindowname) =~ ^$1$ ]]; }
# has_keys WINDOW: the keys typed now go to the window, which the window system shows. A window that the program hides
# and shows again, as it puts it back as it was, may still be told in front while it is hidden, and the keys then reach
# no window of the program.
has_keys() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
query() { sqlite3 -cmd '.timeout 10000' "$database" "$1"; }
answers() { [[ $(query "$1") == "$2" ]]; }
has_ended() { ! kill -0 "$running"; }

# The log is written from the event loop, so this entry appears only once the login is over and input is taken.
logins() { cat "$logs"/*.jsonl 2>/dev/null | grep -c 'winSplash.Close' || true; }
has_logged_in() { (($(logins) > logins_before)); }

# launch [PROGRAM]
launch() {
    logins_before=$(logins)
    "${1:-$program}" >>"$scratch/output" 2>&1 &
    running=$!
}

# await TITLE: until the program has logged in and shows that window.
await() {
    eventually "the program has logged in" has_logged_in
    eventually "the window $1 is in front" in_front "$1"
}

# fits WINDOW: the window with its frame lies on the screen.
fits() {
    local x y width height left right top bottom
    read -r x y width height < <(xwininfo -id "$1" | awk -F: '/Absolute upper-left|Width|Height/ { printf "%d ", $2 } END { print "" }')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    ((x - left >= 0 && y - top >= 0 && x + width + right <= screen_width && y + height + bottom <= screen_height)) ||
        fail "the window $(xdotool getwindowname "$1") at $x,$y of $width x $height with its frame $left $right $top $bottom leaves the screen"
}

# first_start [CHECK...]: through the first steps to the main window; CHECK is run with each of the two windows.
first_start() {
    launch
    await 'First Steps'
    if (($#)); then "$@" "$(xdotool getactivewindow)"; fi
    xdotool key Return
    await "$main_window"
    if (($#)); then "$@" "$(xdotool getactivewindow)"; fi
}

quit() {
    xdotool key ctrl+q
    eventually "the program has ended" has_ended
    wait "$running" || fail "the program ended with status $?"
}

# start_assistive_bus: the desktop's assistive tools read the program over the session bus that `own_bus` gave the
# script.
start_assistive_bus() {
    export DBUS_SESSION_BUS_ADDRESS=$bus QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
    # The bus is the one of this launcher, which keeps it in our XDG_RUNTIME_DIR. Asked for before the launcher has
    # taken its name, the session bus would start one of its own, with the environment that it was started with: that
    # one keeps its bus in the HOME of the user, where each script beside this one puts its own, and a reader then
    # finds another's.
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    eventually "the assistive bus is named" bus_named
    eventually "the assistive bus is up" \
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
    /usr/libexec/at-spi2-registryd --use-gnome-session=false >/dev/null 2>&1 &
    start_reader
}
bus_named() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
# reader_apart ARGUMENT...: what the assistive tools read of the program, by the reader in a process of its own; in the
# system's own Python, where the bindings of the assistive bus are.
reader_apart() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/assistive_tree.py" "$@"; }
# start_reader: the reader that stays for the script, from which each command of `reader` runs forked, with the
# bindings of the bus loaded already, which takes a process started anew the most of a short command's time, and the
# longer on a loaded machine.
start_reader() {
    mkfifo "$scratch/reader.requests" "$scratch/reader.answers"
    reader_apart serve "$scratch/reader.requests" "$scratch/reader.answers" &
    exec {reader_requests}<>"$scratch/reader.requests" {reader_answers}<"$scratch/reader.answers"
}
# reader ARGUMENT...: the same by the reader that stays, one command at a time; where there is none, apart.
reader() {
    if [[ -z ${reader_requests:-} ]]; then
        reader_apart "$@"
        return
    fi
    local status
    printf '%s\0' $(($# + 2)) "$scratch/reader.output" "$scratch/reader.errors" "$@" >&"$reader_requests"
    # The pipe of answers ends where the reader has ended.
    read -r status <&"$reader_answers" || fail "the reader has ended"
    cat "$scratch/reader.output"
    cat "$scratch/reader.errors" >&2
    return "$status"
}

touch "$scratch/output"
screen=${screen:-1600x1000}
screen_width=${screen%x*} screen_height=${screen#*x}
Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset 3>"$scratch/display" 2>/dev/null &
eventually "the display is up" test -s "$scratch/display"
export DISPLAY=:$(<"$scratch/display")
openbox --startup "touch $scratch/managed" >/dev/null 2>&1 &
eventually "the window manager is up" test -e "$scratch/managed"
