#!/usr/bin/env bash
# A private PostgreSQL server for the test suites, so that the access history's forwarding is
# tested against a real server and never against a site's or this machine's own (5432):
#   scripts/pg-cluster.sh start DIR   a new cluster in DIR (an empty folder), on 127.0.0.1 and a
#                                     free port, its sockets in DIR; writes DIR/env for the tests
#   scripts/pg-cluster.sh stop DIR    stops it, within a bounded time, and removes DIR
# The server runs as an unprivileged user (postgres, when called as root, as scripts/test.sh is
# in CI; otherwise the caller). It accepts only password logins (SCRAM) over TCP, for the role
# zpt on the database zpt_historico; the password, made at random for each cluster, is only in
# DIR/pgpass (mode 0600), which PGPASSFILE in DIR/env names. DIR/env also exports
# ZPT_TEST_PG_URL and what a test needs to stop and start the server itself (the outage tests):
# ZPT_TEST_PG_CTL (pg_ctl), ZPT_TEST_PG_DATA (the data folder) and ZPT_TEST_PG_USER (the user to
# run pg_ctl as; empty when it is the caller).
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
ROLE=zpt
DATABASE=zpt_historico
# A folder is removed only when it bears this mark: a wrong argument must not cost a folder.
MARK=.zpt-pg-cluster
# Every wait of pg_ctl is bounded (seconds).
START_WAIT=30
STOP_WAIT=20

usage() {
    echo "uso: scripts/pg-cluster.sh start|stop PASTA" >&2
    exit 2
}

(($# == 2)) || usage
command=$1
dir=$(realpath -m -- "$2")
data=$dir/data
sockets=$dir/run
logs=$dir/log

owner=
if (($(id -u) == 0)); then
    owner=postgres
    if ! id "$owner" >/dev/null 2>&1; then
        echo "pg-cluster: o usuário $owner não existe (o pacote postgresql está instalado?)" >&2
        exit 1
    fi
fi

# Runs a command as the cluster's owner, from a folder that owner can enter.
as_owner() {
    if [[ -n $owner ]]; then
        (cd "$dir" && runuser -u "$owner" -- "$@")
    else
        (cd "$dir" && "$@")
    fi
}

start() {
    mkdir -p "$dir"
    if [[ -n $(ls -A "$dir") ]]; then
        echo "pg-cluster: $dir não está vazia" >&2
        exit 1
    fi
    : >"$dir/$MARK"
    # The owner must pass through; only its own folders are its.
    chmod 0711 "$dir"
    mkdir -m 0700 "$data" "$sockets" "$logs"
    if [[ -n $owner ]]; then chown "$owner": "$data" "$sockets" "$logs"; fi

    as_owner "$PG_BIN/initdb" -D "$data" --auth-local=peer --auth-host=scram-sha-256 \
        --encoding=UTF8 --no-locale >"$dir/initdb.log" 2>&1 || {
        tail -n 20 "$dir/initdb.log" >&2
        exit 1
    }
    cat >>"$data/postgresql.conf" <<EOF
# The test cluster's own settings (scripts/pg-cluster.sh).
listen_addresses = '127.0.0.1'
unix_socket_directories = '$sockets'
logging_collector = on
log_directory = '$logs'
log_filename = 'postgresql.log'
# A throw-away cluster: speed over durability.
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 40
shared_buffers = 16MB
include 'port.conf'
EOF

    # A port nobody listens on: taken at random, and another one if the server cannot bind it.
    local port attempt
    for attempt in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        echo "port = $port" >"$data/port.conf"
        if [[ -n $owner ]]; then chown "$owner": "$data/port.conf"; fi
        if as_owner "$PG_BIN/pg_ctl" -D "$data" -l "$logs/startup.log" -w -t "$START_WAIT" \
            start >/dev/null 2>&1; then
            break
        fi
        if ! grep -qs 'could not bind\|Address already in use' "$logs/startup.log" "$logs/postgresql.log"; then
            echo "pg-cluster: o servidor não iniciou; as últimas linhas do registro:" >&2
            tail -n 20 "$logs/startup.log" "$logs/postgresql.log" >&2 2>/dev/null || true
            exit 1
        fi
        port=
    done
    if [[ -z $port ]]; then
        echo "pg-cluster: nenhuma porta livre encontrada" >&2
        exit 1
    fi

    local password
    password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    # Through standard input, so that the password is on no command line.
    as_owner "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$sockets" -p "$port" -d postgres \
        >/dev/null <<EOF
CREATE ROLE $ROLE LOGIN PASSWORD '$password';
CREATE DATABASE $DATABASE OWNER $ROLE;
EOF
    (
        umask 077
        echo "127.0.0.1:$port:$DATABASE:$ROLE:$password" >"$dir/pgpass"
        {
            printf 'export PGPASSFILE=%q\n' "$dir/pgpass"
            printf 'export ZPT_TEST_PG_URL=%q\n' "postgresql://$ROLE@127.0.0.1:$port/$DATABASE"
            printf 'export ZPT_TEST_PG_CTL=%q\n' "$PG_BIN/pg_ctl"
            printf 'export ZPT_TEST_PG_DATA=%q\n' "$data"
            printf 'export ZPT_TEST_PG_USER=%q\n' "$owner"
        } >"$dir/env"
    )
    echo "pg-cluster: servidor de teste em 127.0.0.1:$port ($dir)"
}

stop() {
    [[ -d $dir ]] || return 0
    if [[ ! -e $dir/$MARK ]]; then
        echo "pg-cluster: $dir não é uma pasta de servidor de teste; nada removido" >&2
        exit 1
    fi
    if [[ -f $data/postmaster.pid ]]; then
        # Fast first; a server that does not end so is ended at once, and a stuck one killed.
        as_owner "$PG_BIN/pg_ctl" -D "$data" -m fast -w -t "$STOP_WAIT" stop >/dev/null 2>&1 \
            || as_owner "$PG_BIN/pg_ctl" -D "$data" -m immediate -w -t "$STOP_WAIT" stop \
                >/dev/null 2>&1 \
            || {
                pid=$(head -n 1 "$data/postmaster.pid" 2>/dev/null || true)
                if [[ $pid =~ ^[0-9]+$ ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
            }
    fi
    rm -rf -- "$dir"
}

case $command in
    start) start ;;
    stop) stop ;;
    *) usage ;;
esac
