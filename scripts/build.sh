#!/usr/bin/env bash
# Configures (once) and builds everything into the build folder.
#   MIREL_SANITIZE=1  builds into the sanitizer folder instead (AddressSanitizer and
#                     UndefinedBehaviorSanitizer, tests only, no benchmarks).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

dir="$BUILD_DIR"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${MIREL_SANITIZE:-0}" = 1 ]; then
    dir="$SANITIZE_BUILD_DIR"
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    args=(-DCMAKE_BUILD_TYPE=Debug -DMIREL_BUILD_BENCH=OFF
          "-DCMAKE_CXX_FLAGS=$flags -O1" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
          "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined")
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "${args[@]}" "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)" "$@"
