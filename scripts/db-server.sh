#!/usr/bin/env bash
# A private MariaDB server with its data in a folder of its own, listening on 127.0.0.1 only.
#
#   db-server.sh start [DIR] [--test]   start (creating it on first use); prints the port
#   db-server.sh stop  [DIR]            stop it (the data stays)
#   db-server.sh port  [DIR]            print the port of a running server
#
# DIR defaults to .mirel-db in the project. The account test_brovan gets the password
# MIREL_DB_PASSWORD (default 907135); with --test it may also create and drop databases.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cmd="${1:-}"; shift || true
DIR="$ROOT/.mirel-db"
TEST_MODE=0
for a in "$@"; do
    case "$a" in
        --test) TEST_MODE=1 ;;
        *) DIR="$a" ;;
    esac
done
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
DATA="$DIR/data"
SOCK="$DIR/mysqld.sock"
PIDFILE="$DIR/mysqld.pid"
ME="$(id -un)"

sql() { "$(find_bin mariadb mysql)" --no-defaults -S "$SOCK" -u root "$@"; }

# The pid in the pid file, when that process is our server.
our_pid() { server_pid_of "$PIDFILE" "$DATA"; }

running() {
    our_pid >/dev/null && [ -S "$SOCK" ]
}

# Forgets what a server that is gone left behind, so that a new one can start.
clear_stale() {
    if ! our_pid >/dev/null; then
        rm -f "$PIDFILE" "$SOCK" "$SOCK.lock"
    fi
}

# mariadb-install-db finished in this folder. Folders made before the marker existed count as
# initialised once they hold a database of their own.
MARKER="$DIR/data.initialised"
initialised() {
    [ -f "$MARKER" ] && return 0
    holds_user_data && { touch "$MARKER"; return 0; }
    return 1
}

holds_user_data() {
    local d
    for d in "$DATA"/*/; do
        [ -d "$d" ] || continue
        case "$(basename "$d")" in
            mysql | performance_schema | sys | test | '#'*) ;;
            *) return 0 ;;
        esac
    done
    return 1
}

create_schema() { create_schema_with sql "$TEST_MODE"; }

start() {
    if running; then
        create_schema
        cat "$DIR/port"
        return 0
    fi
    clear_stale
    local fresh=0
    if [ ! -d "$DATA/mysql" ] || ! initialised; then
        # Nothing here yet, or a first start that was interrupted: that folder holds no
        # data of anyone's, so it is made anew.
        if [ -d "$DATA" ] && holds_user_data; then
            die "$DATA holds databases but was never fully initialised; move it away to start afresh"
        fi
        fresh=1
        rm -rf "$DATA" "$MARKER"
        "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$DATA" --user="$ME" \
            --auth-root-authentication-method=socket --auth-root-socket-user="$ME" \
            --skip-test-db >"$DIR/install.log" 2>&1 || { cat "$DIR/install.log" >&2; die "mariadb-install-db failed"; }
        touch "$MARKER"
    fi
    local port
    port="$(cat "$DIR/port" 2>/dev/null || true)"
    if [ -z "$port" ] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        port="${MIREL_PRIVATE_DB_PORT:-$(free_port)}"
    fi
    echo "$port" >"$DIR/port"
    "$(find_bin mariadbd mysqld)" --no-defaults --datadir="$DATA" --socket="$SOCK" --pid-file="$PIDFILE" \
        --port="$port" --bind-address=127.0.0.1 --user="$ME" --log-error="$DIR/error.log" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --innodb-buffer-pool-size=128M --innodb-log-file-size=48M --skip-name-resolve \
        --max-connections=500 >/dev/null 2>&1 &
    local server=$!
    disown || true
    local i
    for i in $(seq 1 150); do
        kill -0 "$server" 2>/dev/null || break
        if [ -S "$SOCK" ] && sql -e "SELECT 1" >/dev/null 2>&1; then
            create_schema
            [ "$fresh" -eq 1 ] && [ -x "$ROOT/scripts/seed-sample.sh" ] && [ "$TEST_MODE" -eq 0 ] &&
                "$ROOT/scripts/seed-sample.sh" "$SOCK"
            echo "$port"
            return 0
        fi
        sleep 0.2
    done
    tail -20 "$DIR/error.log" >&2 || true
    die "the database server did not start"
}

stop() {
    local pid
    if pid="$(our_pid)"; then
        kill "$pid"
        local i
        for i in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -0 "$pid" 2>/dev/null && die "the database server (pid $pid) did not stop"
    fi
    rm -f "$PIDFILE"
}

case "$cmd" in
    start) start ;;
    stop) stop ;;
    port) running && cat "$DIR/port" || die "no server is running in $DIR" ;;
    *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
