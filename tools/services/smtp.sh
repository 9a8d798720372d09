# A throw-away mail server for the tests, sourced by tools/test: tests/support/smtp_server.py on 127.0.0.1, with
# STARTTLS on one free port and TLS from the first byte on another, a login, and a certificate made here for localhost
# and 127.0.0.1 and trusted only by the tests (through SSL_CERT_FILE, beside the system's authorities).
#
# Tells the tests where it is: KALVORA_TEST_SMTP_HOST, _STARTTLS_PORT, _TLS_PORT, _USER, _PASSWORD, and _FOLDER, where
# each delivered message lands as NNNNNN.eml with its envelope in NNNNNN.json. It also listens on 127.0.0.2, in
# _OTHER_HOST, a name that the certificate does not hold.

source "$(dirname "${BASH_SOURCE[0]}")/certificates.sh"

smtp_start() {
    local root=$1 here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    mkdir -p "$root/tls" "$root/messages"
    services_make_certificates "$root/tls" "Kalvora test mail authority" ||
        { echo "The test mail server's certificate could not be made." >&2; return 1; }

    local password
    password=$(openssl rand -hex 16)
    /usr/bin/python3 "$here/tests/support/smtp_server.py" "$root/messages" "$root/tls/server.pem" \
        "$root/tls/server.key" kalvora_test "$password" </dev/null >"$root/ready" 2>"$root/server.log" &
    smtp_pid=$!
    local tries line=
    for ((tries = 0; tries < 300; tries++)); do
        kill -0 "$smtp_pid" 2>/dev/null || break
        line=$(head -n 1 "$root/ready" 2>/dev/null)
        [[ $line == ready* ]] && break
        sleep 0.1
    done
    if [[ $line != ready* ]]; then
        echo "The test mail server did not start; its log:" >&2
        cat "$root/server.log" >&2
        smtp_stop
        return 1
    fi
    local ports
    read -r _ ports <<<"$line"
    export KALVORA_TEST_SMTP_HOST=localhost KALVORA_TEST_SMTP_OTHER_HOST=127.0.0.2
    export KALVORA_TEST_SMTP_STARTTLS_PORT=${ports% *}
    export KALVORA_TEST_SMTP_TLS_PORT=${ports#* } KALVORA_TEST_SMTP_USER=kalvora_test
    export KALVORA_TEST_SMTP_PASSWORD=$password KALVORA_TEST_SMTP_FOLDER="$root/messages"
    services_trust "$root/tls"
}

smtp_stop() {
    [[ -n ${smtp_pid:-} ]] || return 0
    services_end "$smtp_pid" 50
    smtp_pid=
}
