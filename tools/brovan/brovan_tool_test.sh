#!/usr/bin/env bash
# The brovan tool against the test server: backup, restore, script, import-dbf, export, a
# refused login, --help.
# Arguments: the tool, a scratch folder. Skips (77) without MIREL_TEST_DB_*.
set -u
tool=$1
dir=$2
[ -n "${MIREL_TEST_DB_HOST:-}" ] && [ -n "${MIREL_TEST_DB_PORT:-}" ] || exit 77
rm -rf "$dir" && mkdir -p "$dir"
conn=(-h "$MIREL_TEST_DB_HOST" -P "$MIREL_TEST_DB_PORT" -u "$MIREL_TEST_DB_USER" -D brovan_man)
export BROVAN_PASSWORD=$MIREL_TEST_DB_PASSWORD
unset MIREL_DB_PASSWORD
fixtures=$(cd "$(dirname "$0")/../../tests/db/fixtures" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
# Rows of a query as the tool's own text export gives them: CR LF made LF, the padding of
# each value dropped.
rows() {
    "$tool" "${conn[@]}" export --format text --set cFieldDelimiter='|' --query "$1" "$dir/rows.txt" \
        || fail "export of: $1"
    tr -d '\r' < "$dir/rows.txt" | sed 's/ *| */|/g; s/^ *//; s/ *$//'
}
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

# script: a ";" inside quotes does not cut the statement; all or nothing.
cat > "$dir/s.sql" <<'SQL'
DROP TABLE IF EXISTS tool_s;
CREATE TABLE tool_s (id INT PRIMARY KEY, v VARCHAR(20));
INSERT INTO tool_s VALUES (1, 'a;b'), (2, 'it''s; "x;"');
SQL
"$tool" "${conn[@]}" script "$dir/s.sql" 2>"$dir/err" || fail "script: $(cat "$dir/err")"
[ "$(rows "SELECT id, v FROM tool_s ORDER BY id")" = "$(printf '1|a;b\n2|it'"'"'s; "x;"')" ] \
    || fail "script rows: $(cat "$dir/rows.txt")"
printf "INSERT INTO tool_s VALUES (3, 'new');\nINSERT INTO tool_s VALUES (1, 'taken');\n" > "$dir/bad.sql"
"$tool" "${conn[@]}" script "$dir/bad.sql" 2>"$dir/err" && fail "a failing script exited 0"
grep -q "9025.*taken" "$dir/err" || fail "no failing statement from script: $(cat "$dir/err")"
[ "$(rows "SELECT COUNT(*) FROM tool_s")" = 2 ] || fail "a failing script left rows behind"
"$tool" "${conn[@]}" script "$dir/missing.sql" 2>/dev/null && fail "a missing script exited 0"

# import-dbf: the fixture's live records (the deleted one is passed over), NULL for blanks.
cat > "$dir/people.sql" <<'SQL'
DROP TABLE IF EXISTS tool_people;
CREATE TABLE tool_people (name VARCHAR(30) PRIMARY KEY, age INT, price DECIMAL(8,2), born DATE,
                          active TINYINT, notes TEXT);
SQL
"$tool" "${conn[@]}" script "$dir/people.sql" || fail "creating tool_people"
"$tool" "${conn[@]}" import-dbf --step 3 tool_people "$fixtures/people.dbf" 2>"$dir/err" \
    || fail "import-dbf: $(cat "$dir/err")"
expected=$(printf '%s\n' "Ana|7|0.25|2012-12-31|.F." "Blank|NULL|NULL|NULL|.F." \
    "O'Brien|42|1234.50|1980-02-15|.T." 'Zoe "Z" \ Smith|99999|-12.75|1999-12-31|.T.')
got=$(rows "SELECT name, IFNULL(age,'NULL'), IFNULL(price,'NULL'), IFNULL(born,'NULL'), active
            FROM tool_people ORDER BY name")
[ "$got" = "$expected" ] || fail "imported rows: $got"
# Again, some fields only, taken keys updated.
"$tool" "${conn[@]}" import-dbf tool_people "$fixtures/people.dbf" --fields name,age \
    --on-duplicate "age = 1" 2>"$dir/err" || fail "import-dbf --on-duplicate: $(cat "$dir/err")"
[ "$(rows "SELECT SUM(age) FROM tool_people")" = 4 ] || fail "--on-duplicate: $(cat "$dir/rows.txt")"
# A key taken in the third step: the steps before it are not kept either.
printf "DELETE FROM tool_people WHERE name <> 'Blank';\n" > "$dir/keep.sql"
"$tool" "${conn[@]}" script "$dir/keep.sql" || fail "emptying tool_people"
"$tool" "${conn[@]}" import-dbf --step 1 tool_people "$fixtures/people.dbf" 2>"$dir/err" \
    && fail "an import over a taken key exited 0"
grep -q "1062" "$dir/err" || fail "no duplicate-key error from import-dbf: $(cat "$dir/err")"
[ "$(rows "SELECT name FROM tool_people")" = Blank ] || fail "a failed import left rows"
"$tool" "${conn[@]}" import-dbf tool_people "$dir/s.sql" 2>"$dir/err" && fail "a non-DBF file imported"
grep -q "9048\|9047" "$dir/err" || fail "no error for a damaged DBF: $(cat "$dir/err")"
"$tool" "${conn[@]}" import-dbf tool_people "$fixtures/people.dbf" --fields name,salary \
    2>"$dir/err" && fail "an unknown field imported"
grep -q "9042" "$dir/err" || fail "no error for an unknown field: $(cat "$dir/err")"

# export: csv and sql give the rows; the settings pass through by name.
"$tool" "${conn[@]}" export --format sql --query "SELECT id, v FROM tool_s ORDER BY id" \
    "$dir/s-out.sql" 2>"$dir/err" || fail "export sql: $(cat "$dir/err")"
grep -q "^INSERT INTO" "$dir/s-out.sql" && grep -q "'a;b'" "$dir/s-out.sql" \
    && grep -q "it\\\\'s; " "$dir/s-out.sql" || fail "export sql content: $(cat "$dir/s-out.sql")"
"$tool" "${conn[@]}" script "$dir/s-out.sql" || fail "replaying the sql export"
[ "$(rows "SELECT v FROM tool_s WHERE id = 2")" = 'it'"'"'s; "x;"' ] || fail "sql export round trip"
# CSV: a byte order mark, a header, quotes where a value needs them, CR LF.
"$tool" "${conn[@]}" export --format csv --query "SELECT id, v FROM tool_s ORDER BY id" \
    "$dir/h.csv" || fail "export as csv"
[ "$(od -An -c "$dir/h.csv" | tr -s ' \n' ' ')" = "$(printf '\xEF\xBB\xBFid,v\r\n1,a;b\r\n2,"it'"'"'s; ""x;"""\r\n' | od -An -c | tr -s ' \n' ' ')" ] \
    || fail "csv: $(cat "$dir/h.csv")"
"$tool" export --format xlsx --list-settings | grep -q "lMakeTotals" || fail "--list-settings"
# Failures: an unknown form, setting or column, a bad query; no file is left.
"$tool" "${conn[@]}" export --format pdf --query "SELECT 1" "$dir/x.pdf" 2>"$dir/err" \
    && fail "an unknown format exited 0"
grep -q 'unknown export format "pdf"' "$dir/err" || fail "unknown format message: $(cat "$dir/err")"
"$tool" "${conn[@]}" export --format csv --set cNoSuch=1 --query "SELECT 1" "$dir/x.csv" \
    2>"$dir/err" && fail "an unknown setting exited 0"
grep -qi "cnosuch" "$dir/err" || fail "unknown setting message: $(cat "$dir/err")"
"$tool" "${conn[@]}" export --format csv --query "SELECT nope FROM tool_s" "$dir/x.csv" \
    2>"$dir/err" && fail "a bad query exited 0"
grep -q "1054" "$dir/err" || fail "bad query message: $(cat "$dir/err")"
"$tool" "${conn[@]}" export --format html --query "SELECT 1" "$dir/x.txt" 2>"$dir/err" \
    && fail "a page under a .txt name exited 0"
ls "$dir"/x.* >/dev/null 2>&1 && fail "a failed export left a file: $(ls "$dir"/x.*)"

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
for c in script import-dbf export; do
    "$tool" --help | grep -q "$c" || fail "--help does not list $c"
done

printf 'DROP TABLE tool_t\r\nDROP TABLE tool_s\r\nDROP TABLE tool_people\r\n' > "$dir/drop.sql"
sql drop.sql
rm -rf "$dir"
echo ok
