#!/usr/bin/env bash
# A three-node MariaDB Galera cluster on 127.0.0.1, for tests and trials; each node keeps its
# data in DIR/nodeN.
#
#   cluster.sh start DIR    start the nodes that are not running (creating the cluster on
#                           first use); prints the three SQL ports, one per line
#   cluster.sh stop  DIR    stop every node (the data stays)
#   cluster.sh kill  DIR N  stop node N (1-3) hard, as a crash does
#   cluster.sh pause DIR N  freeze node N (SIGSTOP): alive, its sockets open, silent
#   cluster.sh resume DIR N let a frozen node N go on (SIGCONT)
#   cluster.sh ports DIR    print the SQL ports of the cluster
#
# The database, the account test_brovan (password MIREL_DB_PASSWORD, default 907135, allowed
# to create and drop databases) and the table citas are made as scripts/db-server.sh makes
# them. As root the nodes run as the mysql account: the state transfer to a joining node
# cannot write its data folder otherwise.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

NODES=(1 2 3)
cmd="${1:-}"
DIR="${2:-}"
[ -n "$cmd" ] && [ -n "$DIR" ] || { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
PORTS="$DIR/ports"
RUN_AS="$(id -un)"
[ "$(id -u)" -eq 0 ] && RUN_AS=mysql
PROVIDER="${MIREL_GALERA_PROVIDER:-/usr/lib/galera/libgalera_smm.so}"
# A node that stops answering is dropped from the cluster after about a second, so that the
# others take writes again quickly; the defaults wait several seconds.
EVS="evs.keepalive_period=PT0.2S;evs.inactive_check_period=PT0.2S;evs.suspect_timeout=PT0.8S"
EVS="$EVS;evs.inactive_timeout=PT2S;evs.install_timeout=PT2S;evs.join_retrans_period=PT0.2S"

node_dir() { echo "$DIR/node$1"; }
data_of() { echo "$(node_dir "$1")/data"; }
sock_of() { echo "$(node_dir "$1")/mysqld.sock"; }
# The pid of node n's server. A joiner writes its pid file only after its state transfer,
# so without one the processes are searched for a server of that data folder.
pid_of() {
    local data; data="$(data_of "$1")"
    server_pid_of "$(node_dir "$1")/mysqld.pid" "$data" && return 0
    local f pid
    for f in /proc/[0-9]*/cmdline; do
        pid="${f#/proc/}"; pid="${pid%/cmdline}"
        tr '\0' '\n' 2>/dev/null <"$f" | grep -qxF -- "--datadir=$data" || continue
        tr '\0' '\n' 2>/dev/null <"$f" | head -n1 | grep -qE '(^|/)(mariadbd|mysqld)$' || continue
        echo "$pid"
        return 0
    done
    return 1
}
sql_on() {
    local n="$1"; shift
    "$(find_bin mariadb mysql)" --no-defaults -S "$(sock_of "$n")" -u root "$@"
}

# Four loopback ports per node: SQL, group communication, incremental and full state
# transfer. Chosen once and kept, so that the nodes find each other after a restart.
# Line n holds node n's four ports.
ensure_ports() {
    [ -s "$PORTS" ] && return 0
    local taken=" " lines="" n k p
    for n in "${NODES[@]}"; do
        local row=""
        for k in 1 2 3 4; do
            p="$(free_port)"
            while [[ "$taken" == *" $p "* ]]; do p="$(free_port)"; done
            taken="$taken$p "
            row="$row $p"
        done
        lines="$lines${row# }"$'\n'
    done
    printf '%s' "$lines" >"$PORTS"
}
port_of() { sed -n "${1}p" "$PORTS" | cut -d' ' -f"$2"; }
sql_ports() { local n; for n in "${NODES[@]}"; do port_of "$n" 1; done; }

cluster_address() {
    local n list=""
    for n in "${NODES[@]}"; do list="$list,127.0.0.1:$(port_of "$n" 2)"; done
    echo "gcomm://${list#,}"
}

write_config() {
    local n="$1"
    cat >"$(node_dir "$n")/my.cnf" <<CNF
[mysqld]
datadir=$(data_of "$n")
socket=$(sock_of "$n")
pid-file=$(node_dir "$n")/mysqld.pid
log-error=$(node_dir "$n")/error.log
port=$(port_of "$n" 1)
bind-address=127.0.0.1
user=$RUN_AS
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
innodb-buffer-pool-size=64M
innodb-log-file-size=48M
max-connections=300
binlog-format=ROW
innodb-autoinc-lock-mode=2
default-storage-engine=InnoDB
wsrep-on=ON
wsrep-provider=$PROVIDER
wsrep-cluster-name=mirel
wsrep-cluster-address=$(cluster_address)
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1
wsrep-node-incoming-address=127.0.0.1:$(port_of "$n" 1)
wsrep-provider-options=gmcast.listen_addr=tcp://127.0.0.1:$(port_of "$n" 2);ist.recv_addr=127.0.0.1:$(port_of "$n" 3);gcache.size=64M;$EVS
wsrep-sst-method=rsync
wsrep-sst-receive-address=127.0.0.1:$(port_of "$n" 4)
CNF
}

# grastate.dat's value of KEY for node n (empty when there is none).
grastate() { sed -n "s/^$2:[[:space:]]*//p" "$(data_of "$1")/grastate.dat" 2>/dev/null || true; }

# The node that may found the cluster anew when none is running: the one the cluster marked
# safe (the last to stop cleanly), else the one that saw the most transactions.
bootstrap_node() {
    local n best="" best_seq=-2 seq
    for n in "${NODES[@]}"; do
        [ "$(grastate "$n" safe_to_bootstrap)" = 1 ] && { echo "$n"; return 0; }
    done
    for n in "${NODES[@]}"; do
        [ -f "$(data_of "$n")/grastate.dat" ] || continue
        seq="$(grastate "$n" seqno)"
        [[ "$seq" =~ ^-?[0-9]+$ ]] || continue
        [ "$seq" -gt "$best_seq" ] && { best="$n"; best_seq="$seq"; }
    done
    if [ -n "$best" ]; then
        log "no node stopped cleanly; founding the cluster again on node $best"
        sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$(data_of "$best")/grastate.dat"
        echo "$best"
        return 0
    fi
    echo 1
}

# A node whose data folder was never initialised: made anew, unless it holds databases.
prepare_data() {
    local n="$1" data; data="$(data_of "$n")"
    local marker; marker="$(node_dir "$n")/data.initialised"
    mkdir -p "$(node_dir "$n")"
    [ "$(id -u)" -eq 0 ] && chown "$RUN_AS" "$(node_dir "$n")"
    [ -f "$marker" ] && return 0
    if [ -d "$data" ] && [ -n "$(ls -A "$data" 2>/dev/null)" ]; then
        local d
        for d in "$data"/*/; do
            case "$(basename "$d")" in
                mysql | performance_schema | sys | test | '#'* | '*') ;;
                *) die "$data holds databases but was never fully initialised; move it away to start afresh" ;;
            esac
        done
    fi
    # Once more on failure: on a loaded machine the tool has been seen to fail once.
    local attempt
    for attempt in 1 2; do
        rm -rf "$data"
        "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$data" \
            --user="$RUN_AS" --auth-root-authentication-method=socket \
            --auth-root-socket-user="$(id -un)" --skip-test-db \
            >"$(node_dir "$n")/install.log" 2>&1 && { touch "$marker"; return 0; }
    done
    cat "$(node_dir "$n")/install.log" >&2
    die "mariadb-install-db failed for node $n"
}

# A node that crashed does not know how far it got (seqno -1) and would copy the whole data
# folder from a donor; its position, read back from its storage, lets it take only the
# writes it missed.
recovered_position() {
    local n="$1" dir; dir="$(node_dir "$n")"
    [ "$(grastate "$n" seqno)" = -1 ] || return 0
    local uuid; uuid="$(grastate "$n" uuid)"
    [ -n "$uuid" ] && [ "$uuid" != 00000000-0000-0000-0000-000000000000 ] || return 0
    "$(find_bin mariadbd mysqld)" --defaults-file="$dir/my.cnf" --datadir="$(data_of "$n")" \
        --wsrep-recover --log-error="$dir/recover.log" >/dev/null 2>&1 || return 0
    sed -n 's/.*WSREP: Recovered position: *\([0-9a-f-]*:-\{0,1\}[0-9]*\).*/\1/p' \
        "$dir/recover.log" | tail -n1
}

LAUNCHED=""
start_node() {
    local n="$1" found="$2"
    LAUNCHED="$(pid_of "$n")" && return 0  # already running, or still joining
    local dir; dir="$(node_dir "$n")"
    rm -f "$dir/mysqld.pid" "$(sock_of "$n")" "$(sock_of "$n").lock"
    prepare_data "$n"
    write_config "$n"
    local extra=()
    [ "$found" = 1 ] && extra=(--wsrep-new-cluster)
    local position; position="$(recovered_position "$n")"
    [ -n "$position" ] && extra+=(--wsrep-start-position="$position")
    # The state transfer's helpers are found on the PATH.
    PATH="$PATH:/usr/sbin:/usr/bin" "$(find_bin mariadbd mysqld)" --defaults-file="$dir/my.cnf" \
        --datadir="$(data_of "$n")" "${extra[@]}" >/dev/null 2>&1 &
    LAUNCHED=$!
    disown || true
}

# Waits until node n, started as process LAUNCHED, is a synced member of the primary
# component. A joiner writes its pid file only after its state transfer.
wait_synced() {
    local n="$1" i state
    for i in $(seq 1 900); do
        if [ -S "$(sock_of "$n")" ]; then
            state="$(sql_on "$n" -N -B -e "SHOW STATUS LIKE 'wsrep_local_state_comment'" 2>/dev/null |
                cut -f2 || true)"
            [ "$state" = Synced ] && return 0
        fi
        if ! kill -0 "$LAUNCHED" 2>/dev/null; then
            tail -30 "$(node_dir "$n")/error.log" >&2 || true
            die "node $n did not start"
        fi
        sleep 0.2
    done
    tail -30 "$(node_dir "$n")/error.log" >&2 || true
    die "node $n did not join the cluster"
}

start() {
    ensure_ports
    local n any=""
    for n in "${NODES[@]}"; do pid_of "$n" >/dev/null && any="$n" && break; done
    if [ -z "$any" ]; then
        local first; first="$(bootstrap_node)"
        start_node "$first" 1
        wait_synced "$first"
        any="$first"
    fi
    # Joiners one at a time: each takes its state from a donor.
    for n in "${NODES[@]}"; do
        start_node "$n" 0
        wait_synced "$n"
    done
    create_schema_with "sql_$any" 1
    sql_ports
}
sql_1() { sql_on 1 "$@"; }
sql_2() { sql_on 2 "$@"; }
sql_3() { sql_on 3 "$@"; }

stop_node() {
    local n="$1" pid
    if pid="$(pid_of "$n")"; then
        kill -CONT "$pid" 2>/dev/null || true  # a frozen node cannot stop
        kill "$pid"
        local i
        for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -0 "$pid" 2>/dev/null && die "node $n (pid $pid) did not stop"
    fi
    rm -f "$(node_dir "$n")/mysqld.pid"
}

kill_node() {
    local n="$1" pid
    [[ " ${NODES[*]} " == *" $n "* ]] || die "no node $n: give 1, 2 or 3"
    if pid="$(pid_of "$n")"; then
        kill -9 "$pid"
        local i
        for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
}

signal_node() {
    local n="$1" sig="$2" pid
    [[ " ${NODES[*]} " == *" $n "* ]] || die "no node $n: give 1, 2 or 3"
    pid="$(pid_of "$n")" || die "node $n is not running"
    kill "-$sig" "$pid"
}

case "$cmd" in
    start) start ;;
    # The last node to stop is marked safe to found the cluster again.
    stop) for n in 3 2 1; do stop_node "$n"; done ;;
    kill) kill_node "${3:-}" ;;
    pause) signal_node "${3:-}" STOP ;;
    resume) signal_node "${3:-}" CONT ;;
    ports) [ -s "$PORTS" ] && sql_ports || die "no cluster in $DIR" ;;
    *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
