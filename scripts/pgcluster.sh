# A throw-away PostgreSQL cluster on loopback for tests and the demo. Source this file, then call
# pg_cluster_start; it exports PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE and arranges for
# pg_cluster_stop to run on every exit path of the calling shell.
#
# pg_cluster_start_old_xids makes a second one whose transaction counter stands more than 2^31 past
# the numbers of the rows made first (see there); pg_cluster_stop_old_xids, or the exit, ends it.
#
# The cluster speaks TLS with certificates made for it at start (openssl): a CA, a server
# certificate for 127.0.0.1 and localhost, and a client certificate for the role PGN_TLS_USER, which
# logs in by certificate and only over TLS. The tests find them through PGN_TLS_CA (the CA),
# PGN_TLS_OTHER_CA (a CA that signed nothing of the server's), PGN_TLS_CERT and PGN_TLS_KEY (the
# client's certificate and key). Other roles log in with a password, with or without TLS.
# shellcheck shell=bash

PG_CLUSTER_DIR=
PG_OLDXID_DIR=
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

# Makes the cluster's certificates in $1 (a folder that exists), the client's for the role $2: EC
# keys, valid for 30 days.
__pg_tls_files() {
    local dir=$1 user=$2 name
    (
        set -e
        cd "$dir"
        for name in ca other-ca; do
            openssl req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -days 30 \
                -subj "/CN=pgnative test $name" -addext basicConstraints=critical,CA:TRUE \
                -addext keyUsage=critical,keyCertSign,cRLSign -keyout "$name.key" -out "$name.crt"
        done
        openssl req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -subj /CN=localhost \
            -keyout server.key -out server.csr
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 30 \
            -extfile server.ext -out server.crt
        # The client certificate's name is the role it logs in as.
        openssl req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -subj "/CN=$user" \
            -keyout client.key -out client.csr
        openssl x509 -req -in client.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 30 -out client.crt
        # Whatever the caller's umask, the certificates are public and the keys their owner's alone:
        # the server, run as another account, reads its own certificate and the CA through the folder.
        chmod 755 .
        chmod 644 ./*.crt
        chmod 600 ./*.key
    ) >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; return 1; }
}

# Both clusters are stopped on every exit path, whichever was started first.
__pg_clusters_stop() {
    pg_cluster_stop_old_xids
    pg_cluster_stop
}

# __pg_initdb <bin> <folder> <password>: a cluster in <folder>/data whose role pgnative logs in with the
# password. The server refuses to run as root: it is made, and run, as the postgres account then.
__pg_initdb() {
    local bin=$1 dir=$2 password=$3
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
        PG_CLUSTER_AS=(runuser -u postgres --)
    fi
    printf '%s\n' "$password" >"$dir/pw"
    chmod 600 "$dir/pw"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pw"
    "${PG_CLUSTER_AS[@]}" "$bin/initdb" -D "$dir/data" -U pgnative --pwfile="$dir/pw" \
        -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; return 1; }
    rm -f "$dir/pw"
}

__pg_password() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }

pg_cluster_start() {
    local bin port password ssl
    bin=$(__pg_bin) || return 1
    port=$(__pg_free_port) || { echo "no free port" >&2; return 1; }
    PG_CLUSTER_DIR=$(mktemp -d /tmp/pgnative-pg.XXXXXX)
    trap __pg_clusters_stop EXIT
    trap 'exit 130' INT TERM

    password=$(__pg_password)
    __pg_initdb "$bin" "$PG_CLUSTER_DIR" "$password" || return 1

    # TLS: the server's key is the server's own; the client's stays the caller's. The certificate
    # role is refused without TLS and logs in only by its certificate; the rules initdb wrote follow
    # for everyone else.
    local tls=$PG_CLUSTER_DIR/tls cert_user=pgn_cert
    mkdir "$tls" && __pg_tls_files "$tls" "$cert_user" || return 1
    [ "$(id -u)" -eq 0 ] && chown postgres: "$tls/server.key"
    {
        printf 'hostnossl all %s 127.0.0.1/32 reject\n' "$cert_user"
        printf 'hostssl   all %s 127.0.0.1/32 cert\n' "$cert_user"
        cat "$PG_CLUSTER_DIR/data/pg_hba.conf"
    } >"$tls/pg_hba.conf"
    cat "$tls/pg_hba.conf" >"$PG_CLUSTER_DIR/data/pg_hba.conf"
    ssl="-c ssl=on -c ssl_cert_file=$tls/server.crt -c ssl_key_file=$tls/server.key -c ssl_ca_file=$tls/ca.crt"

    # The tests read the whole text of a session's last statement from pg_stat_activity.
    "${PG_CLUSTER_AS[@]}" "$bin/pg_ctl" -D "$PG_CLUSTER_DIR/data" -l "$PG_CLUSTER_DIR/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_CLUSTER_DIR -c fsync=off -c track_activity_query_size=16384 $ssl" start >/dev/null ||
        { cat "$PG_CLUSTER_DIR/server.log" >&2; return 1; }

    export PGHOST=127.0.0.1 PGPORT=$port PGUSER=pgnative PGPASSWORD=$password PGDATABASE=postgres
    "$bin/psql" -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE pgnative_test" -c "CREATE ROLE $cert_user LOGIN" >/dev/null
    export PGDATABASE=pgnative_test
    export PGN_TLS_CA=$tls/ca.crt PGN_TLS_OTHER_CA=$tls/other-ca.crt PGN_TLS_CERT=$tls/client.crt \
        PGN_TLS_KEY=$tls/client.key PGN_TLS_USER=$cert_user
    echo "PostgreSQL $("$bin/postgres" --version | awk '{print $3}') on 127.0.0.1:$port ($PG_CLUSTER_DIR)"
}

# __pg_remove <folder>: the server of the cluster in <folder>/data stopped at once, the folder removed.
__pg_remove() {
    local bin
    bin=$(__pg_bin) || true
    if [ -n "$bin" ] && [ -d "$1/data" ]; then
        "${PG_CLUSTER_AS[@]}" "$bin/pg_ctl" -D "$1/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$1"
}

pg_cluster_stop() {
    [ -n "$PG_CLUSTER_DIR" ] || return 0
    __pg_remove "$PG_CLUSTER_DIR"
    PG_CLUSTER_DIR=
}

# --- A cluster whose transaction counter stands far past its rows' numbers ----------------------
# A row keeps the 32-bit number of the transaction that wrote it (xmin) when frozen; the counter goes
# on. pg_cluster_start_old_xids <SQL file> makes a cluster on loopback (password logins, no TLS), runs
# the file in its database pgnative_old_xids first, so that the rows it writes and the catalogue rows
# of the tables it makes have small numbers, then moves the counter forward twice by about 1.5e9 with
# pg_resetwal -x, freezing every database in between: one jump past 2^31 would leave the server's
# oldest unfrozen number (datfrozenxid) so far behind that it stops for wraparound. The counter ends
# near 3e9, in the same epoch as the rows, so its low 32 bits are more than 2^31 past their numbers.
# It exports its settings as PGN_OLDXID_HOST, _PORT, _USER, _PASSWORD and _DATABASE; the PG*
# variables of pg_cluster_start are left as they are.
pg_cluster_start_old_xids() {
    local setup=$1 bin port password
    [ -r "$setup" ] || { echo "pg_cluster_start_old_xids: no SQL file '$setup'" >&2; return 1; }
    bin=$(__pg_bin) || return 1
    port=$(__pg_free_port) || { echo "no free port" >&2; return 1; }
    PG_OLDXID_DIR=$(mktemp -d /tmp/pgnative-oldxid.XXXXXX)
    trap __pg_clusters_stop EXIT
    trap 'exit 130' INT TERM
    password=$(__pg_password)
    __pg_initdb "$bin" "$PG_OLDXID_DIR" "$password" || return 1

    local login=(env PGHOST=127.0.0.1 PGPORT="$port" PGUSER=pgnative PGPASSWORD="$password")
    local psql=("${login[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1)
    # template0 takes connections only while it is frozen.
    __pg_oldxid_start "$bin" "$port" &&
        "${psql[@]}" -d postgres -c "CREATE DATABASE pgnative_old_xids" &&
        "${psql[@]}" -d pgnative_old_xids -f "$setup" >/dev/null &&
        __pg_oldxid_jump "$bin" "$port" $((1430 << 20)) &&
        "${psql[@]}" -d postgres -c "ALTER DATABASE template0 ALLOW_CONNECTIONS true" &&
        "${login[@]}" "$bin/vacuumdb" -q --all --freeze --maintenance-db=postgres &&
        "${psql[@]}" -d postgres -c "ALTER DATABASE template0 ALLOW_CONNECTIONS false" &&
        __pg_oldxid_jump "$bin" "$port" $((2860 << 20)) || return 1

    export PGN_OLDXID_HOST=127.0.0.1 PGN_OLDXID_PORT=$port PGN_OLDXID_USER=pgnative \
        PGN_OLDXID_PASSWORD=$password PGN_OLDXID_DATABASE=pgnative_old_xids
    echo "PostgreSQL with old transaction numbers on 127.0.0.1:$port ($PG_OLDXID_DIR), counter at" \
        "$("${psql[@]}" -At -d pgnative_old_xids -c "SELECT txid_current()")"
}

# __pg_oldxid_start <bin> <port>, __pg_oldxid_stop <bin>: the server of PG_OLDXID_DIR started, stopped
# cleanly. Autovacuum stays away from the tables under the tests: after a jump of the counter the server
# calls it for wraparound even when it is off, unless the age that calls it is the largest allowed.
__pg_oldxid_start() {
    "${PG_CLUSTER_AS[@]}" "$1/pg_ctl" -D "$PG_OLDXID_DIR/data" -l "$PG_OLDXID_DIR/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $2 -k $PG_OLDXID_DIR -c fsync=off -c autovacuum=off \
-c autovacuum_freeze_max_age=2000000000" start >/dev/null || { cat "$PG_OLDXID_DIR/server.log" >&2; return 1; }
}
__pg_oldxid_stop() {
    "${PG_CLUSTER_AS[@]}" "$1/pg_ctl" -D "$PG_OLDXID_DIR/data" -m fast -w stop >/dev/null ||
        { cat "$PG_OLDXID_DIR/server.log" >&2; return 1; }
}

# __pg_oldxid_jump <bin> <port> <number>: the counter of PG_OLDXID_DIR's server set to the number, the
# first of a commit-status segment. That segment must exist: one file of 256 KiB, zeros, covers 2^20
# numbers and is named by the number divided by 2^20, in four hexadecimal digits.
__pg_oldxid_jump() {
    local data=$PG_OLDXID_DIR/data
    __pg_oldxid_stop "$1" &&
        "${PG_CLUSTER_AS[@]}" dd if=/dev/zero of="$data/pg_xact/$(printf '%04X' $(($3 >> 20)))" bs=262144 count=1 \
            status=none &&
        "${PG_CLUSTER_AS[@]}" "$1/pg_resetwal" -x "$3" -D "$data" >/dev/null &&
        __pg_oldxid_start "$1" "$2"
}

pg_cluster_stop_old_xids() {
    [ -n "$PG_OLDXID_DIR" ] || return 0
    __pg_remove "$PG_OLDXID_DIR"
    PG_OLDXID_DIR=
    unset PGN_OLDXID_HOST PGN_OLDXID_PORT PGN_OLDXID_USER PGN_OLDXID_PASSWORD PGN_OLDXID_DATABASE
}
