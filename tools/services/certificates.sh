# Sourced by the service files: an authority of the test run's own, a server certificate that it signs for localhost
# and 127.0.0.1, and the file that the tests trust through SSL_CERT_FILE.

# Makes ca.pem, server.pem and server.key in FOLDER, for an authority named NAME.
services_make_certificates() {
    local folder=$1 name=$2
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$name" \
        -keyout "$folder/ca.key" -out "$folder/ca.pem" >/dev/null 2>&1 &&
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
            -keyout "$folder/server.key" -out "$folder/server.csr" >/dev/null 2>&1 &&
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$folder/server.ext" &&
        openssl x509 -req -in "$folder/server.csr" -CA "$folder/ca.pem" -CAkey "$folder/ca.key" -CAcreateserial \
            -days 2 -extfile "$folder/server.ext" -out "$folder/server.pem" >/dev/null 2>&1
}

# Points SSL_CERT_FILE at what it trusted so far (the system's authorities at first) and the authority in FOLDER:
# what a team does that installs its server's certificate.
services_trust() {
    local folder=$1
    cat "${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}" "$folder/ca.pem" >"$folder/trusted.pem" 2>/dev/null ||
        cp "$folder/ca.pem" "$folder/trusted.pem"
    export SSL_CERT_FILE="$folder/trusted.pem"
}
