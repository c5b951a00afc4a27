#!/usr/bin/env bash
# The brovan tool against the test server: backup, restore, a refused login, --help.
# Arguments: the tool, a scratch folder. Skips (77) without MIREL_TEST_DB_*.
set -u
tool=$1
dir=$2
[ -n "${MIREL_TEST_DB_HOST:-}" ] && [ -n "${MIREL_TEST_DB_PORT:-}" ] || exit 77
rm -rf "$dir" && mkdir -p "$dir"
conn=(-h "$MIREL_TEST_DB_HOST" -P "$MIREL_TEST_DB_PORT" -u "$MIREL_TEST_DB_USER" -D brovan_man)
export BROVAN_PASSWORD=$MIREL_TEST_DB_PASSWORD
unset MIREL_DB_PASSWORD
fail() { echo "FAIL: $*" >&2; exit 1; }
sql() { "$tool" "${conn[@]}" restore "$dir/$1"; }

# A table to carry through backup and restore, set up through the tool's own restore.
printf 'DROP TABLE IF EXISTS tool_t\r\nCREATE TABLE tool_t (id INT PRIMARY KEY, v TEXT)\r\n' > "$dir/setup.sql"
printf "INSERT INTO tool_t (id, v) VALUES (1,'it''s'),(2,NULL)\r\n" >> "$dir/setup.sql"
sql setup.sql || fail "restore of the setup file"

"$tool" "${conn[@]}" backup --drop "$dir/b.sql" tool_t 2>"$dir/err" || fail "backup: $(cat "$dir/err")"
[ -s "$dir/err" ] && fail "backup wrote to standard error without a terminal: $(cat "$dir/err")"
grep -q "^INSERT INTO \`tool_t\` (\`id\`,\`v\`) VALUES (1,'it\\\\'s'),(2,NULL)" "$dir/b.sql" \
    || fail "backup content: $(cat "$dir/b.sql")"

# An existing file is kept without --overwrite.
"$tool" "${conn[@]}" backup "$dir/b.sql" tool_t 2>"$dir/err" && fail "backup over a file succeeded"
grep -q "9020" "$dir/err" || fail "no error for an existing file: $(cat "$dir/err")"

printf 'DELETE FROM tool_t\r\n' > "$dir/empty.sql"
sql empty.sql || fail "emptying the table"
"$tool" "${conn[@]}" restore "$dir/b.sql" || fail "restore"
printf 'INSERT INTO tool_t (id, v) VALUES (3, NULL)\r\n' > "$dir/third.sql"
sql third.sql || fail "insert after restore"
# A failing statement: the exit status tells it, the error goes to standard error.
"$tool" "${conn[@]}" restore "$dir/third.sql" 2>"$dir/err" && fail "duplicate key not reported"
grep -q "1062" "$dir/err" || fail "no duplicate-key error: $(cat "$dir/err")"
sql setup.sql || fail "restore of the setup file again"

# A wrong password: non-zero, the server's refusal on standard error.
BROVAN_PASSWORD=wrong "$tool" "${conn[@]}" backup "$dir/c.sql" tool_t 2>"$dir/err" \
    && fail "wrong password accepted"
grep -q "1045" "$dir/err" || fail "no access-denied error: $(cat "$dir/err")"
[ -e "$dir/c.sql" ] && fail "a file was left after a refused login"

# No subcommand, and an unknown option: usage errors.
"$tool" >/dev/null 2>&1 && fail "no subcommand accepted"
"$tool" backup --no-such-option x 2>/dev/null && fail "unknown option accepted"

"$tool" --help | grep -q "backup" || fail "--help does not list backup"
"$tool" backup --help | grep -q -- "--drop" || fail "backup --help does not list --drop"

printf 'DROP TABLE tool_t\r\n' > "$dir/drop.sql"
sql drop.sql
rm -rf "$dir"
echo ok
