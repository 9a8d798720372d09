#!/usr/bin/env bash
# The built program, from outside: a database file from elsewhere that carries the user's own identifier, and a link
# file of the first form whose server somebody changed, with a listener of our own in the place of that server.
source "$(dirname "$0")/desktop.sh"

data=$(dirname "$database")
message='Kalvora Pro'
login_window='Kalvora.pro - Login'

first_start
quit

# The user's own letter, in the folder of the user's database.
own=$(dirname "$(ls -d "$data"/*/templates)")
printf 'Dear Anna\n' >"$own/templates/letter.txt"
touch -d '2020-01-01' "$own/templates/letter.txt"

# A copy of the user's database, with the same identifier, holding newer templates of the same name and another.
stranger=$scratch/elsewhere/Stranger.kvadb
mkdir "$(dirname "$stranger")"
cp "$database" "$stranger"
packed() { printf '%s' "$1" | bzip2 -9 | base64 -w0; }
sqlite3 "$stranger" "INSERT INTO im_templates (DotName, DotFile, FileCreated, FileModified) VALUES
    ('letter.txt', '$(packed 'Not yours')', '2030-01-01 00:00:00', '2030-01-01 00:00:00'),
    ('added.txt', '$(packed 'Added')', '2030-01-01 00:00:00', '2030-01-01 00:00:00')"

users_folder_is_untouched() {
    [[ $(<"$own/templates/letter.txt") == 'Dear Anna' && ! -e $own/templates/added.txt ]] ||
        fail "the stranger's templates were written into the user's folder $own"
}

logins_before=$(logins)
"$program" "$stranger" >>"$scratch/output" 2>&1 &
running=$!
eventually "the program asks whether to import the file" in_front "$message"
xdotool key Return
eventually "the login window offers the copy" in_front "$login_window"
xdotool key Return
eventually "the program asks whether the copy's scripts may run" in_front "$message"
users_folder_is_untouched
xdotool key Return
await "$main_window"
users_folder_is_untouched
# It works in a folder of its own, where its templates wait until its scripts may run.
compgen -G "$own-*/templates" >/dev/null || fail "the stranger has no folder of its own beside $own"
! grep -qs 'Not yours' "$data"/*/templates/letter.txt || fail "the stranger's templates were written while its scripts do not run"
quit

# A copy put by hand in the place of the user's database, the same path, whose scripts are not those that the user
# allowed: it works in the user's folder, and its templates wait there until the user lets its scripts run.
printf 'Dear Anna\n' >"$own/templates/letter.txt"
touch -d '2020-01-01' "$own/templates/letter.txt"
rm -f "$own/templates/added.txt"
changed_script="UPDATE im_scripts SET ScriptCode = ScriptCode || char(10) WHERE rowid =
    (SELECT MIN(rowid) FROM im_scripts WHERE TRIM(COALESCE(ScriptCode, '')) <> '')"
by_hand=$scratch/by_hand.kvadb
cp "$database" "$by_hand"
sqlite3 "$by_hand" "$changed_script; INSERT INTO im_templates (DotName, DotFile, FileCreated, FileModified) VALUES
    ('letter.txt', '$(packed 'Not yours')', '2030-01-01 00:00:00', '2030-01-01 00:00:00'),
    ('added.txt', '$(packed 'Added')', '2030-01-01 00:00:00', '2030-01-01 00:00:00')"
cp "$by_hand" "$database"

# The user's database, from its own path; "Login automatically" is on since the first start.
log_in_to_own() {
    logins_before=$(logins)
    "$program" "$database" >>"$scratch/output" 2>&1 &
    running=$!
}
log_in_to_own
eventually "the program asks whether the copy's scripts may run" in_front "$message"
users_folder_is_untouched
xdotool key Return
await "$main_window"
users_folder_is_untouched
quit
# The answer holds at the next login, which asks nothing.
log_in_to_own
await "$main_window"
users_folder_is_untouched
quit

# Changed once more, it asks again; with "Run scripts" its templates are written.
query "$changed_script"
log_in_to_own
eventually "the program asks again whether the copy's scripts may run" in_front "$message"
users_folder_is_untouched
xdotool key Tab Return
await "$main_window"
[[ $(<"$own/templates/letter.txt") == 'Not yours' && -e $own/templates/added.txt ]] ||
    fail "the copy's templates were not written once its scripts were let run"
quit

# A listener that says it is a MySQL server, and notes every connection.
cat >"$scratch/listener.py" <<'PYTHON'
import socket, struct, sys
# On a port of four digits, as long as the one it stands in for.
server = socket.socket()
for port in range(4000, 10000):
    try:
        server.bind(('127.0.0.1', port))
        break
    except OSError:
        pass
server.listen(5)
open(sys.argv[1], 'w').write(str(server.getsockname()[1]))
greeting = (b'\x0a5.7.0\x00' + struct.pack('<I', 7) + b'abcdefgh\x00' + struct.pack('<H', 0x8209) + b'\x21'
            + struct.pack('<H', 2) + struct.pack('<H', 0x8) + b'\x15' + b'\x00' * 10 + b'ijklmnopqrst\x00'
            + b'mysql_native_password\x00')
while True:
    connection, peer = server.accept()
    open(sys.argv[2], 'a').write('connection\n')
    connection.sendall(struct.pack('<I', len(greeting))[:3] + b'\x00' + greeting)
    connection.close()
PYTHON
: >"$scratch/connections"
python3 "$scratch/listener.py" "$scratch/port" "$scratch/connections" &
eventually "the listener is up" test -s "$scratch/port"

# The user's link file to db.kalvora.lan, written by an earlier version: a key stream under the installation key,
# without nonce or seal. Whoever has the file turns its server into the listener without knowing the key.
cat >"$scratch/link.py" <<'PYTHON'
import base64, json, sys
key = open(sys.argv[1], encoding='utf-8').read().strip()
def stream(data):
    codes = [ord(c) for c in key]
    state = list(range(256)); j = 0
    for i in range(256):
        j = (j + state[i] + codes[i % len(codes)]) & 255; state[i], state[j] = state[j], state[i]
    i = j = 0; out = bytearray()
    for byte in data:
        i = (i + 1) & 255; j = (j + state[i]) & 255; state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) & 255] ^ state[j])
    return bytes(out)
def lines(data):
    text = base64.b64encode(data).decode()
    return '\n'.join(text[n:n + 76] for n in range(0, len(text), 76))
def wrapped(text):
    return lines(stream(text.encode() + key.encode() + b'#kvp-end'))
settings = dict(DatabaseName='courses', DatabaseType='1', DataSource='', DBTypeName='MySQL Server',
                Host='db.kalvora.lan', Encryption='0', EncryptionKey='', imDBFile='', Password=wrapped('geheim'),
                Port='3306', UserName='anna', Prefix='im_')
plain = json.dumps(settings, separators=(',', ':'))
changed = plain.replace('"Host":"db.kalvora.lan",', '"Host":"127.0.0.1"     ,').replace(
    '"Port":"3306"', '"Port":"%s"' % sys.argv[2])
assert len(changed) == len(plain)
cipher = bytearray(base64.b64decode(wrapped(plain)))
for n, (a, b) in enumerate(zip(plain.encode(), changed.encode())):
    cipher[n] ^= a ^ b
open(sys.argv[3], 'w').write(lines(bytes(cipher)))
PYTHON
python3 "$scratch/link.py" "$HOME/.config/kalvora/key" "$(<"$scratch/port")" "$scratch/Team.kvadblink"

# "Login automatically" is on since the first start: the login window shows the server, and nothing connects.
"$program" "$scratch/Team.kvadblink" >>"$scratch/output" 2>&1 &
running=$!
shows_login() { windows | grep -qx "$login_window"; }
eventually "the login window is shown" shows_login
sleep 2
[[ ! -s $scratch/connections ]] || fail "the program connected to the link's server before the user said so"
in_front "$login_window" || fail "the login window is not in front"
[[ $(<"$scratch/Team.kvadblink") != kv2:* ]] || fail "the link file was written anew before a connection"

# Connect, which has the focus's window as its default button.
xdotool key Return
eventually "the program connects once the user says so" test -s "$scratch/connections"
eventually "the failure is told" in_front "$message"
[[ $(<"$scratch/Team.kvadblink") != kv2:* ]] || fail "the link file was written anew without a connection"
xdotool key Return
eventually "the login window is back" in_front "$login_window"
xdotool key alt+F4
eventually "the program has ended" has_ended
echo "What comes from elsewhere writes and connects only where the user lets it."
