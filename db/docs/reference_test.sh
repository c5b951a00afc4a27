#!/usr/bin/env bash
# Every public class and function of the reference has a description: runs Doxygen over the
# headers as the docs target does and fails on each one it finds undocumented.
#   reference_test.sh DOXYFILE
set -euo pipefail
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cat >"$out/Doxyfile" <<CONF
@INCLUDE = $1
OUTPUT_DIRECTORY = $out
WARN_LOGFILE = $out/warnings.txt
EXTRACT_ALL = NO
WARN_IF_UNDOCUMENTED = YES
GENERATE_HTML = NO
CONF
doxygen "$out/Doxyfile" >/dev/null 2>&1
missing="$(grep 'is not documented' "$out/warnings.txt" | grep -E '\(function\)|Compound ' || true)"
if [ -n "$missing" ]; then
    echo "without a description:"
    echo "$missing"
    exit 1
fi
