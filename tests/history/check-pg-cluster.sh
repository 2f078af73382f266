#!/usr/bin/env bash
# Checks scripts/pg-cluster.sh, the test server of scripts/test.sh: a cluster in a folder of
# its own, listening on 127.0.0.1 only and never on 5432, that takes the role zpt with the
# password of its pgpass (mode 0600) and nobody without it, and that stop ends and removes
# whole; stop also refuses a folder that is not such a cluster's.
#   tests/history/check-pg-cluster.sh SOURCE_DIR
set -euo pipefail

source_dir=${1:?usage: check-pg-cluster.sh SOURCE_DIR}
cluster=$source_dir/scripts/pg-cluster.sh
psql=/usr/lib/postgresql/15/bin/psql
dir=$(mktemp -d)
trap '"$cluster" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$cluster" start "$dir" >/dev/null
# shellcheck source=/dev/null
source "$dir/env"
port=${ZPT_TEST_PG_URL##*:}
port=${port%%/*}

[[ $ZPT_TEST_PG_URL == "postgresql://zpt@127.0.0.1:$port/zpt_historico" ]] || fail "url $ZPT_TEST_PG_URL"
((port != 5432)) || fail "the test server took 5432"
[[ $(stat -c %a "$PGPASSFILE") == 600 ]] || fail "pgpass is $(stat -c %a "$PGPASSFILE")"
[[ -x $ZPT_TEST_PG_CTL && -f $ZPT_TEST_PG_DATA/PG_VERSION ]] || fail "pg_ctl or the data folder"
if (($(id -u) == 0)); then
    [[ $ZPT_TEST_PG_USER == postgres ]] || fail "runs as '$ZPT_TEST_PG_USER', not postgres"
fi

# Listening: 127.0.0.1 and nothing else.
if command -v ss >/dev/null; then
    listening=$(ss -Hltn "sport = :$port" | awk '{print $4}' | sort -u)
    [[ $listening == "127.0.0.1:$port" ]] || fail "listens on: $listening"
fi

[[ $("$psql" -X -tA -w "$ZPT_TEST_PG_URL" -c 'SELECT current_user' 2>&1) == zpt ]] \
    || fail "no login with the pgpass"
if PGPASSFILE=/dev/null "$psql" -X -tA -w "$ZPT_TEST_PG_URL" -c 'SELECT 1' >/dev/null 2>&1; then
    fail "a login without the password was let in"
fi
if PGPASSFILE=/dev/null PGPASSWORD=errada "$psql" -X -tA -w "$ZPT_TEST_PG_URL" -c 'SELECT 1' \
    >/dev/null 2>&1; then
    fail "a wrong password was let in"
fi
grep -q "$(cut -d: -f5 "$PGPASSFILE")" "$dir/env" && fail "the password is in env"

pid=$(head -n 1 "$ZPT_TEST_PG_DATA/postmaster.pid")
"$cluster" stop "$dir" >/dev/null
[[ ! -e $dir ]] || fail "stop left $dir"
# A server ended but not yet reaped by its parent is a zombie, and ends nothing.
state=$(ps -o stat= -p "$pid" 2>/dev/null || true)
[[ -z $state || $state == Z* ]] || fail "the server ($pid) still runs after stop"

other=$(mktemp -d)
if "$cluster" stop "$other" >/dev/null 2>&1; then fail "stop took a folder that is no cluster's"; fi
[[ -d $other ]] || fail "stop removed a folder that is no cluster's"
rm -rf "$other"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "check-pg-cluster: the test server starts, takes only its password and is removed whole"
