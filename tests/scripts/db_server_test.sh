#!/usr/bin/env bash
# What a crash or an interrupted first start leaves behind must not stop the private server
# script, and it must never signal a process that is not its server nor delete user data.
set -uo pipefail
SCRIPT="$1"
DIR="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
bystander=""
cleanup() {
    "$SCRIPT" stop "$DIR" >/dev/null 2>&1 || true
    [ -n "$bystander" ] && kill "$bystander" 2>/dev/null
    rm -rf "$DIR"
}
trap cleanup EXIT
rm -rf "$DIR"

# A pid file left by a crashed server, whose pid now belongs to another process.
port="$("$SCRIPT" start "$DIR" --test)" || fail "first start"
kill -9 "$(cat "$DIR/mysqld.pid")"
sleep 1
sleep 300 &
bystander=$!
echo "$bystander" >"$DIR/mysqld.pid"
"$SCRIPT" stop "$DIR" || fail "stop with a stale pid file"
kill -0 "$bystander" 2>/dev/null || fail "stop signalled a process that is not the server"
echo "$bystander" >"$DIR/mysqld.pid"
port2="$("$SCRIPT" start "$DIR" --test)" || fail "start with a stale pid file"
[ "$port2" = "$port" ] || fail "the server moved from port $port to $port2"
"$SCRIPT" port "$DIR" >/dev/null || fail "no server running after the start"
kill -0 "$bystander" 2>/dev/null || fail "start signalled a process that is not the server"
"$SCRIPT" stop "$DIR" || fail "stop"
"$SCRIPT" port "$DIR" >/dev/null 2>&1 && fail "still running after stop"

# A first start interrupted inside the initialisation: made anew on the next start.
rm -rf "$DIR"
mkdir -p "$DIR/data/mysql"
echo garbage >"$DIR/data/mysql/db.frm"
"$SCRIPT" start "$DIR" --test >/dev/null || fail "start over a half-initialised folder"
"$SCRIPT" stop "$DIR" >/dev/null

# A folder holding a database of the user's is never deleted, even when it cannot start.
rm -rf "$DIR"
mkdir -p "$DIR/data/brovan_man"
echo keep >"$DIR/data/brovan_man/citas.frm"
"$SCRIPT" start "$DIR" --test >/dev/null 2>&1 && fail "started over a folder without system tables"
[ -f "$DIR/data/brovan_man/citas.frm" ] || fail "a user database was deleted"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
