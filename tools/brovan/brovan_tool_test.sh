#!/usr/bin/env bash
# The brovan tool against the test server: backup, restore, script, import-dbf, export, a
# refused login, --help.
# Arguments: the tool, a scratch folder. Skips (77) without MIREL_TEST_DB_*.
set -u
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")  # also from another folder
dir=$2
[ -n "${MIREL_TEST_DB_HOST:-}" ] && [ -n "${MIREL_TEST_DB_PORT:-}" ] || exit 77
rm -rf "$dir" && mkdir -p "$dir/home"
# Option files are read from the home folder: the machine's own ~/.my.cnf stays out.
export HOME="$dir/home"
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
sql() { "$tool" "${conn[@]}" script "$dir/$1"; }

# A table to carry through backup and restore, set up through the tool's script.
printf 'DROP TABLE IF EXISTS tool_t;\nCREATE TABLE tool_t (id INT PRIMARY KEY, v TEXT);\n' > "$dir/setup.sql"
printf "INSERT INTO tool_t (id, v) VALUES (1,'it''s'),(2,NULL);\n" >> "$dir/setup.sql"
sql setup.sql || fail "script of the setup file"

"$tool" "${conn[@]}" backup --drop "$dir/b.sql" tool_t 2>"$dir/err" || fail "backup: $(cat "$dir/err")"
[ -s "$dir/err" ] && fail "backup wrote to standard error without a terminal: $(cat "$dir/err")"
grep -q "^INSERT INTO \`tool_t\` (\`id\`,\`v\`) VALUES (1,'it\\\\'s'),(2,NULL)" "$dir/b.sql" \
    || fail "backup content: $(cat "$dir/b.sql")"

# An existing file is kept without --overwrite.
"$tool" "${conn[@]}" backup "$dir/b.sql" tool_t 2>"$dir/err" && fail "backup over a file succeeded"
grep -q "9020" "$dir/err" || fail "no error for an existing file: $(cat "$dir/err")"

printf 'DELETE FROM tool_t;\n' > "$dir/empty.sql"
sql empty.sql || fail "emptying the table"
"$tool" "${conn[@]}" restore "$dir/b.sql" || fail "restore"
[ "$(rows "SELECT COUNT(*) FROM tool_t")" = 2 ] || fail "restore rows: $(cat "$dir/rows.csv")"
# A failing statement: the exit status tells it, the error goes to standard error.
"$tool" "${conn[@]}" backup "$dir/rows-only.sql" tool_t || fail "backup without --drop"
"$tool" "${conn[@]}" restore "$dir/rows-only.sql" 2>"$dir/err" && fail "duplicate key not reported"
grep -q "1062" "$dir/err" || fail "no duplicate-key error: $(cat "$dir/err")"

# Through pipes: "-" is standard output for backup and export, standard input for restore
# and script.
"$tool" "${conn[@]}" backup --drop - tool_t 2>"$dir/err" | gzip > "$dir/b.sql.gz" \
    || fail "backup to a pipe: $(cat "$dir/err")"
sql empty.sql || fail "emptying the table"
gunzip -c "$dir/b.sql.gz" | "$tool" "${conn[@]}" restore - || fail "restore from a pipe"
[ "$(rows "SELECT COUNT(*) FROM tool_t")" = 2 ] || fail "pipe round trip: $(cat "$dir/rows.csv")"
printf 'DELETE FROM tool_t WHERE id = 2;\n' | "$tool" "${conn[@]}" script - || fail "script from a pipe"
[ "$(rows "SELECT COUNT(*) FROM tool_t")" = 1 ] || fail "script from a pipe: $(cat "$dir/rows.csv")"
"$tool" "${conn[@]}" export --format csv --query "SELECT 40 + 2" - | grep -q 42 \
    || fail "export to standard output"
# With its line ends made LF (git, dos2unix) it restores the same.
gunzip -c "$dir/b.sql.gz" | tr -d '\r' > "$dir/lf.sql"
"$tool" "${conn[@]}" restore "$dir/lf.sql" || fail "restore of an LF backup"
[ "$(rows "SELECT COUNT(*) FROM tool_t")" = 2 ] || fail "LF restore: $(cat "$dir/rows.csv")"

# A symbolic link stays a link to the file it names, which gets the backup.
echo old > "$dir/real.sql"
ln -s real.sql "$dir/link.sql"
"$tool" "${conn[@]}" backup -f "$dir/link.sql" tool_t || fail "backup through a link"
[ -L "$dir/link.sql" ] || fail "the link was replaced"
grep -q '^INSERT INTO `tool_t`' "$dir/real.sql" || fail "the linked file has no backup"
# A FIFO is written in place, and read by restore.
mkfifo "$dir/fifo"
cat "$dir/fifo" > "$dir/from-fifo.sql" &
"$tool" "${conn[@]}" backup -f --drop "$dir/fifo" tool_t || fail "backup into a FIFO"
wait
[ -p "$dir/fifo" ] || fail "the FIFO was replaced"
grep -q '^INSERT INTO `tool_t`' "$dir/from-fifo.sql" || fail "nothing came through the FIFO"
cat "$dir/from-fifo.sql" > "$dir/fifo" &
"$tool" "${conn[@]}" restore "$dir/fifo" || fail "restore from a FIFO"
wait
# Exports the same: a link stays a link, a FIFO gets the file (also a form written by a
# library that makes the file itself).
ln -s real.csv "$dir/link.csv"
"$tool" "${conn[@]}" export --format csv --query "SELECT 7" "$dir/link.csv" || fail "export through a link"
[ -L "$dir/link.csv" ] && grep -q 7 "$dir/real.csv" || fail "export through a link: $(ls -l "$dir")"
cat "$dir/fifo" > "$dir/from-fifo.xlsx" &
"$tool" "${conn[@]}" export --format xlsx --query "SELECT 7" "$dir/fifo" || fail "xlsx into a FIFO"
wait
[ -p "$dir/fifo" ] && [ "$(head -c 2 "$dir/from-fifo.xlsx")" = PK ] || fail "xlsx through a FIFO"
# Every form through a FIFO and through standard output into a pipe, read by another
# process: the same file as a regular export (a zip whole, a DBF with its record count).
# Nothing is left beside the stream.
q3="SELECT seq AS n, CONCAT('r', seq) AS t FROM seq_1_to_3"
for form in xlsx docx dbf; do
    "$tool" "${conn[@]}" export --format $form --query "$q3" "$dir/plain.$form" \
        || fail "$form into a file"
    cat "$dir/fifo" > "$dir/fifo-out.$form" &
    "$tool" "${conn[@]}" export --format $form --query "$q3" "$dir/fifo" 2>"$dir/err" \
        || fail "$form into a FIFO: $(cat "$dir/err")"
    wait
    [ -p "$dir/fifo" ] || fail "$form: the FIFO was replaced"
    ( cd "$dir" && "$tool" "${conn[@]}" export --format $form --query "$q3" - 2>"$dir/err" ) \
        | cat > "$dir/pipe-out.$form" || fail "$form to standard output: $(cat "$dir/err")"
    for out in fifo-out pipe-out; do
        if [ $form = dbf ]; then
            cmp -s "$dir/$out.$form" "$dir/plain.$form" || fail "dbf through $out differs"
            [ "$(od -An -tu4 -j4 -N4 "$dir/$out.$form" | tr -d ' ')" = 3 ] \
                || fail "dbf through $out: record count"
        else
            # The same parts, each whole (the creation time inside may compress differently).
            python3 -c 'import sys, zipfile
a, b = (zipfile.ZipFile(f) for f in sys.argv[1:])
sys.exit(a.testzip() is not None or a.namelist() != b.namelist())' \
                "$dir/$out.$form" "$dir/plain.$form" || fail "$form through $out is no whole zip"
        fi
    done
done
ls "$dir" | grep -q -- '^-\|^fifo\.' && fail "files beside a stream: $(ls "$dir")"
# A table with long texts needs its memo file beside it: refused for a stream.
"$tool" "${conn[@]}" export --format dbf --query "SELECT v FROM tool_t" - 2>"$dir/err" >/dev/null \
    && fail "a DBF with memo fields went to a stream"
grep -q "memo" "$dir/err" || fail "no clear message for memo fields: $(cat "$dir/err")"

# Devices stay devices; a full one fails the backup.
"$tool" "${conn[@]}" backup -f /dev/null tool_t || fail "backup to /dev/null"
[ -c /dev/null ] || fail "/dev/null is no device any more"
if [ -w /dev/full ]; then
    "$tool" "${conn[@]}" backup -f /dev/full tool_t 2>"$dir/err" && fail "backup to /dev/full exited 0"
    [ -c /dev/full ] || fail "/dev/full is no device any more"
fi

# What replaces a file is on the disk before it takes the name, and the folder after the
# rename: the backup and every form of export alike.
real=$(cd "$dir" && pwd -P)
for form in backup csv xlsx docx dbf html sql; do
    case $form in
        backup) run=(backup -f "$real/sync.$form" tool_t) ;;
        *) run=(export --format $form --query "$q3" "$real/sync.$form") ;;
    esac
    # The leak check cannot run under ptrace; the other runs of the tool keep it.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -y -e trace=fsync,rename,renameat,renameat2 -o "$dir/trace" \
        "$tool" "${conn[@]}" "${run[@]}" 2>"$dir/err" || fail "$form under strace: $(cat "$dir/err")"
    awk -v t="$real/sync.$form" -v d="$real" '
        /fsync\(/ && index($0, "<" t ".") { synced = 1 }
        /rename/ && index($0, "\"" t "\"") { if (!synced) exit 1; renamed = 1 }
        /fsync\(/ && index($0, "<" d ">") && renamed { folder = 1 }
        END { exit !(renamed && folder) }' "$dir/trace" \
        || fail "$form: no sync before the rename and of the folder after: $(grep -v '^[0-9]* +++' "$dir/trace")"
done

# What is no backup is refused, with what to do instead; nothing of it runs.
printf -- '-- MariaDB dump 10.19\nDROP TABLE IF EXISTS `tool_t`;\n' > "$dir/dump.sql"
for f in dump.sql empty.sql; do
    "$tool" "${conn[@]}" restore "$dir/$f" 2>"$dir/err"
    [ $? = 1 ] || fail "restore of $f did not exit 1"
    grep -q "not a backup" "$dir/err" && grep -q "script" "$dir/err" \
        || fail "no clear message for $f: $(cat "$dir/err")"
    grep -q "Internal Error" "$dir/err" && fail "a user mistake reported as Internal Error"
done
: > "$dir/none.sql"
"$tool" "${conn[@]}" restore "$dir/none.sql" 2>/dev/null && fail "an empty file restored"
[ "$(rows "SELECT COUNT(*) FROM tool_t")" = 2 ] || fail "a refused file changed the table"
"$tool" restore --help | grep -q "script" || fail "restore --help does not point to script"
"$tool" script --help | grep -q "mariadb-dump" || fail "script --help does not name mariadb-dump"

# -D names the database the backup goes into; the file's own is left alone.
printf 'CREATE DATABASE IF NOT EXISTS brovan_tool_other;\n' > "$dir/other.sql"
sql other.sql || fail "creating the other database"
other=(-h "$MIREL_TEST_DB_HOST" -P "$MIREL_TEST_DB_PORT" -u "$MIREL_TEST_DB_USER" -D brovan_tool_other)
sql empty.sql
"$tool" "${other[@]}" restore "$dir/b.sql" || fail "restore -D"
[ "$(rows "SELECT COUNT(*) FROM brovan_tool_other.tool_t")" = 2 ] || fail "restore -D: other database"
[ "$(rows "SELECT COUNT(*) FROM tool_t")" = 0 ] || fail "restore -D wrote into the file's database"
printf 'DROP DATABASE brovan_tool_other;\n' > "$dir/other.sql"
sql other.sql
sql setup.sql || fail "the setup file again"

# Passwords as the server's clients take them: -pSECRET and --password=SECRET (with a
# warning), MYSQL_PWD.
( unset BROVAN_PASSWORD
  "$tool" "${conn[@]}" -p"$MIREL_TEST_DB_PASSWORD" backup -f /dev/null tool_t 2>"$dir/err" \
      || fail "-pSECRET: $(cat "$dir/err")"
  grep -q "Using a password on the command line interface can be insecure" "$dir/err" \
      || fail "no warning for -pSECRET"
  "$tool" "${conn[@]}" --password="$MIREL_TEST_DB_PASSWORD" backup -f /dev/null tool_t 2>/dev/null \
      || fail "--password=SECRET"
  MYSQL_PWD=$MIREL_TEST_DB_PASSWORD "$tool" "${conn[@]}" backup -f /dev/null tool_t 2>"$dir/err" \
      || fail "MYSQL_PWD: $(cat "$dir/err")"
  [ -s "$dir/err" ] && fail "MYSQL_PWD warned: $(cat "$dir/err")"
  exit 0 ) || exit 1

# Option files as the server's clients read them: [client] and [brovan] of ~/.my.cnf,
# --defaults-file (that file alone), --defaults-extra-file (after the others),
# --no-defaults; the command line wins. A password from a file is never shown.
( unset BROVAN_PASSWORD MYSQL_PWD MIREL_DB_PASSWORD
  who() { "$tool" "$@" export --format csv --query "SELECT DATABASE(), CURRENT_USER()" - \
              2>"$dir/err" | tr -d '\r' | tail -1; }
  me=$(MYSQL_PWD=$MIREL_TEST_DB_PASSWORD who "${conn[@]}")
  [ -n "$me" ] || fail "no user for the option-file tests: $(cat "$dir/err")"
  printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n[brovan]\ndatabase=brovan_man\n' \
      "$MIREL_TEST_DB_HOST" "$MIREL_TEST_DB_PORT" "$MIREL_TEST_DB_USER" \
      "$MIREL_TEST_DB_PASSWORD" > "$HOME/.my.cnf"
  [ "$(who)" = "$me" ] || fail "~/.my.cnf: $(who) $(cat "$dir/err")"
  printf '[client]\nport=1\ndatabase=nowhere\n' > "$dir/port1.cnf"
  [ "$(who --defaults-extra-file="$dir/port1.cnf" -P "$MIREL_TEST_DB_PORT" -D brovan_man)" = "$me" ] \
      || fail "the command line over the files: $(cat "$dir/err")"
  [ -z "$(who --defaults-extra-file="$dir/port1.cnf")" ] || fail "--defaults-extra-file was not read"
  mv "$HOME/.my.cnf" "$dir/only.cnf"
  [ "$(who --defaults-file="$dir/only.cnf")" = "$me" ] || fail "--defaults-file: $(cat "$dir/err")"
  cp "$dir/only.cnf" "$HOME/.my.cnf"
  [ "$(who --defaults-file="$dir/port1.cnf" -h "$MIREL_TEST_DB_HOST" -u "$MIREL_TEST_DB_USER")" \
      != "$me" ] || fail "--defaults-file also read ~/.my.cnf"
  # --no-defaults: no password from the file, so the login is refused.
  "$tool" --no-defaults -h "$MIREL_TEST_DB_HOST" -P "$MIREL_TEST_DB_PORT" -u "$MIREL_TEST_DB_USER" -D brovan_man \
      backup -f /dev/null tool_t 2>"$dir/err" && fail "--no-defaults read ~/.my.cnf"
  grep -q 1045 "$dir/err" || fail "--no-defaults: $(cat "$dir/err")"
  "$tool" --defaults-file="$dir/missing.cnf" backup -f /dev/null tool_t 2>"$dir/err"
  [ $? = 1 ] && grep -q "missing.cnf" "$dir/err" || fail "a missing --defaults-file: $(cat "$dir/err")"
  # A wrong password from a file: refused, and not shown.
  printf '[client]\npassword=Wr0ngSecret\n' > "$dir/bad.cnf"
  "$tool" "${conn[@]}" --defaults-extra-file="$dir/bad.cnf" backup -f /dev/null tool_t \
      >"$dir/out" 2>&1 && fail "a wrong password from a file accepted"
  grep -q 1045 "$dir/out" || fail "wrong file password: $(cat "$dir/out")"
  grep -q Wr0ngSecret "$dir/out" && fail "the file's password was shown"
  rm -f "$HOME/.my.cnf"
  exit 0 ) || exit 1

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
grep -q "taken.*9025" "$dir/err" || fail "no failing statement from script: $(cat "$dir/err")"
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

# No subcommand, an unknown option, a missing argument, a bad number: usage errors, 2.
for args in "" "backup --no-such-option x" "backup" "backup --step x f.sql"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/null 2>&1
    [ $? = 2 ] || fail "usage mistake \"$args\" did not exit 2"
done
"$tool" --version | grep -q "^brovan [0-9]" || fail "--version"

"$tool" --help | grep -q "backup" || fail "--help does not list backup"
"$tool" backup --help | grep -q -- "--drop" || fail "backup --help does not list --drop"
for c in script import-dbf export; do
    "$tool" --help | grep -q "$c" || fail "--help does not list $c"
done

printf 'DROP TABLE tool_t;\nDROP TABLE tool_s;\nDROP TABLE tool_people;\n' > "$dir/drop.sql"
sql drop.sql
rm -rf "$dir"
echo ok
