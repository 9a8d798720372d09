# A throw-away MariaDB server for the tests, sourced by tools/test. It lives in a folder of its own under the test
# run's root, listens on 127.0.0.1 and 127.0.0.2 at a free port, speaks TLS with a certificate made here and trusted
# only by the tests (through SSL_CERT_FILE), and is gone when the run ends.
#
# Tells the tests where it is: KALVORA_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD (an account with every right and
# the grant option), _CA (the authority that signed the certificate, which names localhost and 127.0.0.1 only, so that
# 127.0.0.2, in _OTHER_HOST, reaches the same server under a name the certificate does not hold).

source "$(dirname "${BASH_SOURCE[0]}")/certificates.sh"

mariadb_start() {
    local root=$1
    mkdir -p "$root/data" "$root/tls" "$root/tmp"
    mariadb_root=$root

    services_make_certificates "$root/tls" "Kalvora test authority"
    mariadb-install-db --no-defaults --datadir="$root/data" --user="$(id -un)" --auth-root-authentication-method=normal \
        --skip-test-db --skip-name-resolve --tmpdir="$root/tmp" >"$root/install.log" 2>&1 ||
        { cat "$root/install.log" >&2; return 1; }

    local password
    password=$(openssl rand -hex 16)
    cat >"$root/init.sql" <<SQL
CREATE USER 'kalvora_test'@'%' IDENTIFIED BY '$password' REQUIRE SSL;
GRANT ALL PRIVILEGES ON *.* TO 'kalvora_test'@'%' WITH GRANT OPTION;
SQL

    local port attempt
    for attempt in 1 2 3; do
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        mariadbd --no-defaults --user="$(id -un)" --datadir="$root/data" --socket="$root/server.sock" \
            --pid-file="$root/server.pid" --log-error="$root/server.log" --tmpdir="$root/tmp" --port="$port" \
            --bind-address=127.0.0.1,127.0.0.2 --skip-name-resolve --init-file="$root/init.sql" \
            --ssl-ca="$root/tls/ca.pem" --ssl-cert="$root/tls/server.pem" --ssl-key="$root/tls/server.key" \
            --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=0 --innodb-flush-method=nosync \
            --innodb-doublewrite=0 --character-set-server=utf8mb4 \
            </dev/null >/dev/null 2>&1 &
        mariadb_pid=$!
        if mariadb_wait_until_ready; then
            export KALVORA_TEST_MYSQL_HOST=127.0.0.1 KALVORA_TEST_MYSQL_OTHER_HOST=127.0.0.2
            export KALVORA_TEST_MYSQL_PORT=$port KALVORA_TEST_MYSQL_USER=kalvora_test
            export KALVORA_TEST_MYSQL_PASSWORD=$password KALVORA_TEST_MYSQL_CA="$root/tls/ca.pem"
            services_trust "$root/tls"
            return 0
        fi
        mariadb_stop
    done
    echo "The test database server did not start; its log:" >&2
    cat "$root/server.log" >&2
    return 1
}

mariadb_wait_until_ready() {
    local tries
    for ((tries = 0; tries < 300; tries++)); do
        kill -0 "$mariadb_pid" 2>/dev/null || return 1
        mariadb --no-defaults --socket="$mariadb_root/server.sock" -u root -e 'SELECT 1' >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

mariadb_stop() {
    [[ -n ${mariadb_pid:-} ]] || return 0
    services_end "$mariadb_pid" 300
    mariadb_pid=
}
