# Sourced by tools/test and tools/bench: starts the servers that tests and benchmarks talk to, each described by a file
# beside this one that defines NAME_start ROOT and NAME_stop, under one temporary root. They are stopped and the root is
# removed when the sourcing script ends, also when it fails or is interrupted.

services=(mariadb smtp)
services_root=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-services.XXXXXX")
services_started=()

# services_end PID TENTHS: asks the process to end, waits up to that many tenths of a second, then kills it.
services_end() {
    local pid=$1 tries
    kill "$pid" 2>/dev/null || true
    for ((tries = 0; tries < $2; tries++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

services_stop() {
    local service
    for service in "${services_started[@]}"; do
        "${service}_stop" || true
    done
    rm -rf "$services_root"
}
trap services_stop EXIT
trap 'exit 130' INT TERM HUP

for service in "${services[@]}"; do
    source "$(dirname "${BASH_SOURCE[0]}")/$service.sh"
    services_started+=("$service")
    "${service}_start" "$services_root/$service"
done
# Tests that need a service fail without it from here on, rather than being skipped.
export KALVORA_TEST_SERVICES=1
