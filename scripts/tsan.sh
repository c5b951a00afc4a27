#!/usr/bin/env bash
# Builds the library and its threads test with ThreadSanitizer into the tsan folder and
# runs it against a private database server (or the one MIREL_TEST_DB_* name): eight
# threads, each on a connection of its own. Any report of a data race fails it.
#   MIREL_TSAN_BUILD_DIR  the build folder (default build-tsan)
# Kept out of scripts/test.sh: a third full build would not fit the CI's time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

dir="${MIREL_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
flags="-fsanitize=thread -fno-omit-frame-pointer -O1 -g"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIREL_BUILD_BENCH=OFF \
        -DMIREL_BUILD_GUI=OFF "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" \
        "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread" "${launcher[@]}" >/dev/null
fi
log "building the threads test with ThreadSanitizer"
cmake --build "$dir" --target db_threads_test db_scope_types_test -- -j"$(nproc)"

if [ -z "${MIREL_TEST_DB_HOST:-}" ]; then
    DB_DIR="$dir/test-db"
    rm -rf "$DB_DIR"
    trap '"$ROOT/scripts/db-server.sh" stop "$DB_DIR" >/dev/null 2>&1 || true' EXIT
    export MIREL_DB_PASSWORD="${MIREL_TEST_DB_PASSWORD:-907135}"
    port="$("$ROOT/scripts/db-server.sh" start "$DB_DIR" --test)"
    export MIREL_TEST_DB_HOST=127.0.0.1 MIREL_TEST_DB_PORT="$port"
    export MIREL_TEST_DB_USER=test_brovan MIREL_TEST_DB_PASSWORD="$MIREL_DB_PASSWORD"
fi

log "running under ThreadSanitizer"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
"$dir/tests/db/db_threads_test"
"$dir/tests/db/db_scope_types_test"
