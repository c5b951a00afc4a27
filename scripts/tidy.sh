#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source of the tree, using the
# normal build's compile commands (built first if missing), and counts the findings per check.
# Too slow for each CI run (about 10 s of CPU per source, some 30 minutes on two idle cores for
# the 339 sources); run it before a change that touches many files.
#   scripts/tidy.sh [REGEX]     (the sources whose path matches, every one by default)
# The findings go to BUILD/tidy.log; exits 1 when there are any.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages clang-tidy
[ -f "$BUILD_DIR/compile_commands.json" ] || "$ROOT/scripts/build.sh"
filter="${1:-^$ROOT/(app|bench|calendar|core|db|tests|toolkit|tools)/}"
out="$BUILD_DIR/tidy.log"
log "clang-tidy over the sources matching $filter (findings in $out)"
run-clang-tidy -p "$BUILD_DIR" -j "$(nproc)" -quiet "$filter" >"$out" 2>&1 || true
# Each finding once, even when several sources include its header.
counts="$(sed 's/\x1b\[[0-9;]*m//g' "$out" |
    grep -oE '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[a-z0-9.,-]+\]$' | sort -u |
    grep -oE '\[[a-z0-9.,-]+\]$' | sort | uniq -c | sort -rn || true)"
if [ -n "$counts" ]; then
    printf '%s\n' "$counts" >&2
    die "clang-tidy reports $(awk '{n += $1} END {print n}' <<<"$counts") findings"
fi
log "clang-tidy reports nothing"
