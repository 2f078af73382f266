#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs every test suite through CTest, the end-to-end
# and link suites once more in the portable build (build-portable/), then, when
# clang is there and no arguments were given, every fuzz target for about 20 s (scripts/fuzz.sh
# runs them longer). Extra arguments go to ctest, e.g. scripts/test.sh -L unit  or  -R modelrules
# The suites that forward the access history get a private PostgreSQL server of their own
# (scripts/pg-cluster.sh), stopped and removed once they have run, or however this script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

pg_dir=$(mktemp -d -t zpt-pg.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$pg_dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
scripts/pg-cluster.sh start "$pg_dir"
# shellcheck source=/dev/null
source "$pg_dir/env"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
status=0
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@" </dev/null) || status=$?
# The portable build (terminal connections on QTcpSocket): the link's suites and the end-to-end
# ones again, so that it never stops working unnoticed. Only when every suite was asked for.
if ((status == 0 && $# == 0)); then
    cmake -S . -B build-portable -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
        -DZPT_PORTABLE_SOCKETS=ON >/dev/null
    cmake --build build-portable --parallel "$(nproc)" --target portable_suites
    (cd build-portable && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 \
        -L e2e -LE slow </dev/null && ctest --output-on-failure -R '^tst_(reassembly|tcplistener)$' </dev/null) \
        || status=$?
fi
# Only the suites need the server: it goes before the fuzzing.
scripts/pg-cluster.sh stop "$pg_dir"
trap - EXIT
((status == 0)) || exit "$status"

if (($# == 0)) && command -v clang++-14 >/dev/null; then
    scripts/fuzz.sh 20 </dev/null
fi
