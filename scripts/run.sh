#!/usr/bin/env bash
# Sets up (packages, configure, build) and starts a program:
#   scripts/run.sh [console] [-- program arguments]   the console zpt2config
#   scripts/run.sh quorvel                            the network finder
#   scripts/run.sh demo                               the console with simulated terminals
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-console}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == "--" ]] && shift

scripts/setup.sh

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "run: no display found; set DISPLAY (or run under xvfb-run -a scripts/run.sh)." >&2
    exit 1
fi

case "$what" in
    console)
        exec build/console/zpt2config "$@"
        ;;
    quorvel)
        # Arguments after "--" go to the finder: --broadcast A.B.C.D, --tibbo-port PORT,
        # --safesoft-port PORT (for this run) and --ini FILE.
        exec build/finder/Quorvel "$@"
        ;;
    demo)
        # The console on Ethernet with three simulated terminals (numbers 01 to 03) that
        # connect as soon as it listens; its data lives in build/demo.
        demo=build/demo
        mkdir -p "$demo"
        if [[ ! -f $demo/Config.ini ]]; then
            printf '[CONFIGS]\r\ncbInterface=1\r\ncbTipoTeminal=1\r\n' >"$demo/Config.ini"
        fi
        # The console listens on port 2050 ("Porta do Computador").
        build/tools/terminal-sim/zpt-terminal --tcp 127.0.0.1:2050 --count 3 --quiet &
        terminals=$!
        trap 'kill $terminals 2>/dev/null || true' EXIT
        build/console/zpt2config --data-dir "$demo" --start-communication "$@"
        ;;
    *)
        echo "usage: scripts/run.sh [console|quorvel|demo] [-- arguments]" >&2
        exit 2
        ;;
esac
