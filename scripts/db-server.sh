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

find_bin() {
    local b
    for b in "$@"; do
        command -v "$b" 2>/dev/null && return 0
        [ -x "/usr/sbin/$b" ] && { echo "/usr/sbin/$b"; return 0; }
        [ -x "/usr/bin/$b" ] && { echo "/usr/bin/$b"; return 0; }
    done
    die "none of $* is installed (run scripts/install-deps.sh)"
}

sql() { "$(find_bin mariadb mysql)" --no-defaults -S "$SOCK" -u root "$@"; }

# The pid in the pid file, when that process is our server: a database server whose command
# line names our data folder. A pid file left by a crash may name some other process by now.
our_pid() {
    local pid
    pid="$(cat "$PIDFILE" 2>/dev/null || true)"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    [ -r "/proc/$pid/cmdline" ] || return 1
    local cmdline
    cmdline="$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null || true)"
    grep -qE '(^|/)(mariadbd|mysqld)$' <<<"$(head -n1 <<<"$cmdline")" || return 1
    grep -qxF -- "--datadir=$DATA" <<<"$cmdline" || return 1
    echo "$pid"
}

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

sql_quote() { printf '%s' "$1" | sed -e "s/\\\\/\\\\\\\\/g" -e "s/'/''/g"; }

create_schema() {
    local pw; pw="$(sql_quote "${MIREL_DB_PASSWORD:-907135}")"
    local grant="GRANT ALL PRIVILEGES ON brovan_man.* TO" grant_option=""
    [ "$TEST_MODE" -eq 1 ] && grant="GRANT ALL PRIVILEGES ON *.* TO"
    # The tests of account administration grant and revoke privileges themselves.
    [ "$TEST_MODE" -eq 1 ] && grant_option=" WITH GRANT OPTION"
    sql <<SQL
CREATE DATABASE IF NOT EXISTS brovan_man CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER IF NOT EXISTS 'test_brovan'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'test_brovan'@'localhost';
ALTER USER 'test_brovan'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER 'test_brovan'@'localhost' IDENTIFIED BY '$pw';
$grant 'test_brovan'@'127.0.0.1'$grant_option;
$grant 'test_brovan'@'localhost'$grant_option;
CREATE TABLE IF NOT EXISTS brovan_man.citas (
    idx     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    dstart  DATE,
    start   INT,
    endi    INT,
    subject VARCHAR(100),
    texto   TEXT,
    KEY by_day (dstart, start)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
SQL
}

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
