#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the host program, starts a throw-away PostgreSQL
# server and lets pgnative-host drive the plug-in against it the way the TAVRIN runtime does.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/pgcluster.sh"

pgn_install "${PGN_BUILD_PACKAGES[@]}"
pgn_build release -DCMAKE_BUILD_TYPE=Release -DPGN_BUILD_TESTS=OFF -DPGN_BUILD_BENCH=OFF

pgn_log "start a throw-away PostgreSQL server"
pg_cluster_start

pgn_log "pgnative-host"
# The password stays in the environment (PGPASSWORD), out of the process list.
"$PGN_ROOT/build/release/host/pgnative-host" --plugin "$PGN_ROOT/build/release/pgnative64.so" \
    --server "$PGHOST" --port "$PGPORT" --database "$PGDATABASE" --user "$PGUSER" "$@"
