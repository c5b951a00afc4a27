# Shared by the project's scripts: where things are and small helpers.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${MIREL_BUILD_DIR:-$ROOT/build}"
SANITIZE_BUILD_DIR="${MIREL_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"

log() { printf '== %s\n' "$*" >&2; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
    local p tries=0
    while [ $tries -lt 200 ]; do
        p=$(( 20000 + (RANDOM * 7 + $$ + tries * 131) % 30000 ))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"; return 0
        fi
        tries=$((tries + 1))
    done
    die "no free port found"
}
