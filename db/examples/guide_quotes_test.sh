#!/usr/bin/env bash
# Every code block of the guide marked <!-- quote: FILE REGION --> is, word for word, the
# lines of FILE between its "// [REGION]" markers (each marker switches quoting on or off),
# less their common indentation. So the guide shows only code that the build compiles.
#   guide_quotes_test.sh README ROOT
set -euo pipefail
readme="$1" root="$2"

# The lines of a region; exits 3 when the file has no such marker.
region() {
    awk -v name="$2" '
        $0 ~ "^[ \t]*// \\[" name "\\][ \t]*$" { on = !on; found = 1; next }
        on { lines[n++] = $0 }
        END {
            if (!found) exit 3
            min = -1
            for (i = 0; i < n; i++)
                if (lines[i] ~ /[^ ]/) {
                    match(lines[i], /^ */)
                    if (min < 0 || RLENGTH < min) min = RLENGTH
                }
            for (i = 0; i < n; i++) print substr(lines[i], min + 1)
        }' "$1"
}

# The code block that opens on the line after line $2.
block() {
    awk -v at="$2" 'NR == at + 1 && /^```/ { on = 1; next } on && /^```/ { exit } on { print }' "$1"
}

status=0 quotes=0
while IFS=: read -r line text; do
    read -r file name < <(sed -E 's/.*<!-- quote: ([^ ]+) ([^ ]+) -->.*/\1 \2/' <<<"$text")
    quotes=$((quotes + 1))
    if [ ! -f "$root/$file" ]; then
        echo "README line $line: no file $file"; status=1; continue
    fi
    want="$(region "$root/$file" "$name")" || { echo "README line $line: $file has no [$name]"; status=1; continue; }
    got="$(block "$readme" "$line")"
    if [ "$want" != "$got" ]; then
        echo "README line $line: the block differs from $file [$name]:"
        diff <(echo "$want") <(echo "$got") || true
        status=1
    fi
done < <(grep -n '<!-- quote: ' "$readme")
[ "$quotes" -gt 0 ] || { echo "no quoted examples in $readme"; exit 1; }
exit "$status"
