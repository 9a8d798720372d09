#!/usr/bin/env bash
# The built program, from outside: a file opened with the program by a second start while a script's compose window is
# shown goes into that mail, which the test's mail server receives with it; the file is tested and logged once, no info
# record takes it, and the main window stays behind the window that ran the script.
source "$(dirname "$0")/desktop.sh"

# The mail server is one of the services that tools/test starts.
if [[ -z ${KALVORA_TEST_SMTP_HOST:-} ]]; then
    [[ -z ${KALVORA_TEST_SERVICES:-} ]] || fail "the test mail server is not described"
    echo "The test mail server is not running."
    exit 77
fi

# Tests that count what the server delivered hold this lock meanwhile, so that this mail is not counted as theirs.
exec {deliveries}>"$KALVORA_TEST_SMTP_FOLDER/.deliveries.lock"
flock "$deliveries"

manager='#1 - Script And Templates Manager.*'
subject="Pottery $$"
notes=$HOME/Notes.txt
printf 'what to bring\n' >"$notes"

has_logged() { cat "$logs"/*.jsonl 2>/dev/null | grep -qF "$1"; }
click_at() { xdotool mousemove --window "$mail" "$1" "$2" click 1; }
# The messages that the server took, by their subject.
mails() { grep -lF "Subject: $subject" "$KALVORA_TEST_SMTP_FOLDER"/*.eml 2>/dev/null; }
has_arrived() { [[ -n $(mails) ]]; }

first_start
xdotool key alt+s Return
eventually "the script manager is in front" in_front "$manager"
xdotool type "EmailOpen(\"$subject\", \"Dear Anna\", \"office@example.org\", \"Office\", \"anna@example.org\", \"Anna\", \
\"$KALVORA_TEST_SMTP_HOST\", \"$KALVORA_TEST_SMTP_USER\", \"$KALVORA_TEST_SMTP_PASSWORD\", \"\", \"\")"
# Ctrl+Tab leaves the code for the next control, past Line Numbers, Softwrap and the font size to the Run button.
xdotool key ctrl+Tab Tab Tab Tab space
eventually "the compose window is in front" in_front 'Send Mail'
mail=$(xdotool getactivewindow)

"$program" "$notes" >>"$scratch/output" 2>&1 || fail "the second start ended with status $?"
eventually "the file is taken while the compose window is open" has_logged "Source=$notes"
in_front 'Send Mail' || fail "the compose window is no longer in front"
opened=$(cat "$logs"/*.jsonl | grep -cF "DocumentOpened path=$notes\"") || true
((opened == 1)) || fail "the file was tested and logged $opened times"

# The server's port and security on the settings page, whose first field has the focus; then Send on the mail page.
click_at 150 10
xdotool key Tab ctrl+a
xdotool type "$KALVORA_TEST_SMTP_STARTTLS_PORT"
xdotool key Tab Home Down
click_at 50 10
click_at 768 444
eventually "the mail has arrived" has_arrived
grep -qF 'Content-Disposition: attachment; filename="Notes.txt"' $(mails) || fail "the mail came without the file"
grep -qF "$(base64 <"$notes")" $(mails) || fail "the attached file lost its content"

click_at 636 444
eventually "the script manager is in front again" in_front "$manager"
answers "SELECT count(*) FROM im_files" 0 || fail "the file was also stored in a record"
xdotool key ctrl+q
# The script typed into the manager is kept.
eventually "the question about the changed script is shown" eval '! in_front "$manager"'
xdotool key Return
eventually "the program has ended" has_ended
wait "$running" || fail "the program ended with status $?"
echo "A file opened with the program goes into the mail being written."
