#!/usr/bin/env bash
# Installs what is missing, builds, starts a private database server on a free port,
# runs every test with ctest and stops the server again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/install-deps.sh"
log "building"
"$ROOT/scripts/build.sh"

DB_DIR="$BUILD_DIR/test-db"
rm -rf "$DB_DIR"
trap '"$ROOT/scripts/db-server.sh" stop "$DB_DIR" >/dev/null 2>&1 || true' EXIT
log "starting the test database server"
export MIREL_DB_PASSWORD="${MIREL_TEST_DB_PASSWORD:-907135}"
port="$("$ROOT/scripts/db-server.sh" start "$DB_DIR" --test)"

export MIREL_TEST_DB_HOST=127.0.0.1
export MIREL_TEST_DB_PORT="$port"
export MIREL_TEST_DB_USER=test_brovan
export MIREL_TEST_DB_PASSWORD="$MIREL_DB_PASSWORD"
export MIREL_TEST_DB_SOCKET="$DB_DIR/mysqld.sock"
export QT_QPA_PLATFORM=offscreen

log "running the tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
