#!/usr/bin/env bash
# Installs what is missing, builds, starts a private database server on a free port and a
# three-node cluster (scripts/cluster.sh), runs every test with ctest, then builds the tests
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs them there too (any
# report fails, the cluster is left out), and stops the servers. The C++ files are checked
# against .clang-format first (scripts/format-check.sh); one out of layout fails the run.
#   MIREL_SANITIZE=0  skips the sanitizer pass (quicker, while working)
#   MIREL_CLUSTER=0   leaves out the three-node cluster and the tests against it
# Extra arguments go to both ctest runs (e.g. -R Layout).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/install-deps.sh"
# The layout check takes seconds; a file out of layout fails the run at its end, after the tests.
log "checking the layout of the C++ files"
layout_ok=1
"$ROOT/scripts/format-check.sh" || layout_ok=0
log "building"
"$ROOT/scripts/build.sh"
sanitize="${MIREL_SANITIZE:-1}"
if [ "$sanitize" = 1 ]; then
    log "building the tests with sanitizers"
    MIREL_SANITIZE=1 "$ROOT/scripts/build.sh"
fi

DB_DIR="$BUILD_DIR/test-db"
CLUSTER_DIR="$BUILD_DIR/test-cluster"
rm -rf "$DB_DIR" "$CLUSTER_DIR"
stop_servers() {
    "$ROOT/scripts/db-server.sh" stop "$DB_DIR" >/dev/null 2>&1 || true
    "$ROOT/scripts/cluster.sh" stop "$CLUSTER_DIR" >/dev/null 2>&1 || true
}
trap stop_servers EXIT
log "starting the test database server"
export MIREL_DB_PASSWORD="${MIREL_TEST_DB_PASSWORD:-907135}"
port="$("$ROOT/scripts/db-server.sh" start "$DB_DIR" --test)"

export MIREL_TEST_DB_HOST=127.0.0.1
export MIREL_TEST_DB_PORT="$port"
export MIREL_TEST_DB_USER=test_brovan
export MIREL_TEST_DB_PASSWORD="$MIREL_DB_PASSWORD"
export MIREL_TEST_DB_SOCKET="$DB_DIR/mysqld.sock"
export QT_QPA_PLATFORM=offscreen

# The three-node cluster, for the normal pass only (MIREL_CLUSTER=0 leaves it out).
if [ "${MIREL_CLUSTER:-1}" = 1 ]; then
    log "starting the test cluster"
    cluster_ports="$("$ROOT/scripts/cluster.sh" start "$CLUSTER_DIR" | paste -sd, -)"
    export MIREL_TEST_CLUSTER_PORTS="$cluster_ports" MIREL_TEST_CLUSTER_DIR="$CLUSTER_DIR"
fi

log "running the tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
unset MIREL_TEST_CLUSTER_PORTS MIREL_TEST_CLUSTER_DIR
"$ROOT/scripts/cluster.sh" stop "$CLUSTER_DIR" >/dev/null 2>&1 || true

if [ "$sanitize" = 1 ]; then
    log "running the tests under the sanitizers"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    ctest --test-dir "$SANITIZE_BUILD_DIR" --output-on-failure -j"$(nproc)" -E '^(db_server_script|install_outside)$' "$@"
fi
[ "$layout_ok" = 1 ] || die "files out of layout (scripts/format-check.sh names them)"
