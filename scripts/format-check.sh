#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says, and names those that
# are not (each with its first difference). A file is mended with clang-format -i FILE.
#   scripts/format-check.sh [FILE...]     (every tracked .cpp and .h by default)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v clang-format >/dev/null || die "clang-format is not installed (run scripts/install-deps.sh)"
cd "$ROOT"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
    else
        mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) \
            -type f -print | sed 's|^\./||' | sort)
    fi
fi
[ ${#files[@]} -gt 0 ] || die "no C++ files found"

# One run over every file; each difference is told as FILE:LINE:COLUMN.
report="$(printf '%s\0' "${files[@]}" | xargs -0 -n 100 clang-format --dry-run -Werror 2>&1 || true)"
mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error): code should be clang-formatted' \
    <<<"$report" | cut -d: -f1 | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
    for f in "${bad[@]}"; do
        printf '%s (first at line %s)\n' "$f" \
            "$(grep -m1 -oE "^$f:[0-9]+" <<<"$report" | cut -d: -f2)" >&2
    done
    die "${#bad[@]} of ${#files[@]} files are not formatted as .clang-format says"
fi
log "${#files[@]} files formatted as .clang-format says"
