# A throw-away PostgreSQL cluster on loopback for tests and the demo. Source this file, then call
# pg_cluster_start; it exports PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE and arranges for
# pg_cluster_stop to run on every exit path of the calling shell.
# shellcheck shell=bash

PG_CLUSTER_DIR=
PG_CLUSTER_AS=()

__pg_bin() {
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -n "$dir" ] || { echo "no PostgreSQL server binaries under /usr/lib/postgresql" >&2; return 1; }
    echo "$dir"
}

__pg_free_port() {
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + RANDOM % 20000))
        # Nothing answers on the port: take it.
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

pg_cluster_start() {
    local bin port password
    bin=$(__pg_bin) || return 1
    port=$(__pg_free_port) || { echo "no free port" >&2; return 1; }
    PG_CLUSTER_DIR=$(mktemp -d /tmp/pgnative-pg.XXXXXX)
    # The server refuses to run as root: run it as the postgres account then.
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$PG_CLUSTER_DIR"
        PG_CLUSTER_AS=(runuser -u postgres --)
    fi
    trap pg_cluster_stop EXIT
    trap 'exit 130' INT TERM

    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    printf '%s\n' "$password" >"$PG_CLUSTER_DIR/pw"
    chmod 600 "$PG_CLUSTER_DIR/pw"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$PG_CLUSTER_DIR/pw"

    "${PG_CLUSTER_AS[@]}" "$bin/initdb" -D "$PG_CLUSTER_DIR/data" -U pgnative --pwfile="$PG_CLUSTER_DIR/pw" \
        -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$PG_CLUSTER_DIR/initdb.log" 2>&1 ||
        { cat "$PG_CLUSTER_DIR/initdb.log" >&2; return 1; }
    rm -f "$PG_CLUSTER_DIR/pw"
    "${PG_CLUSTER_AS[@]}" "$bin/pg_ctl" -D "$PG_CLUSTER_DIR/data" -l "$PG_CLUSTER_DIR/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_CLUSTER_DIR -c fsync=off" start >/dev/null ||
        { cat "$PG_CLUSTER_DIR/server.log" >&2; return 1; }

    export PGHOST=127.0.0.1 PGPORT=$port PGUSER=pgnative PGPASSWORD=$password PGDATABASE=postgres
    "$bin/psql" -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE pgnative_test" >/dev/null
    export PGDATABASE=pgnative_test
    echo "PostgreSQL $("$bin/postgres" --version | awk '{print $3}') on 127.0.0.1:$port ($PG_CLUSTER_DIR)"
}

pg_cluster_stop() {
    [ -n "$PG_CLUSTER_DIR" ] || return 0
    local bin
    bin=$(__pg_bin) || true
    if [ -n "$bin" ] && [ -d "$PG_CLUSTER_DIR/data" ]; then
        "${PG_CLUSTER_AS[@]}" "$bin/pg_ctl" -D "$PG_CLUSTER_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$PG_CLUSTER_DIR"
    PG_CLUSTER_DIR=
}
