#!/usr/bin/env bash
# Installs what is missing, builds, makes sure a database server is there and opens the program.
# Without MIREL_DB_HOST or MIREL_DB_PORT set, a private server in .mirel-db is started
# (and left running; scripts/db-server.sh stop ends it). Without a display the program
# runs under a virtual X server and writes a screenshot of its main window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/install-deps.sh"
log "building"
"$ROOT/scripts/build.sh" mirel-calendar

if [ -z "${MIREL_DB_HOST:-}${MIREL_DB_PORT:-}" ]; then
    log "starting the private database server (.mirel-db)"
    port="$("$ROOT/scripts/db-server.sh" start)"
    export MIREL_DB_HOST=127.0.0.1 MIREL_DB_PORT="$port"
fi

APP="$BUILD_DIR/app/mirel-calendar"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$APP"
fi

SHOT="${MIREL_SCREENSHOT:-$ROOT/screenshots/main-window.png}"
mkdir -p "$(dirname "$SHOT")"
log "no display: running under a virtual X server, screenshot to $SHOT"
MIREL_SCREENSHOT="$SHOT" xvfb-run -a -s "-screen 0 1600x900x24" "$APP"
[ -f "$SHOT" ] && log "screenshot written: $SHOT"
