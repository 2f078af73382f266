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
        echo "run: the network finder Quorvel is not built yet." >&2
        exit 2
        ;;
    demo)
        echo "run: the demo with simulated terminals is not there yet (it comes with the terminal simulator)." >&2
        exit 2
        ;;
    *)
        echo "usage: scripts/run.sh [console|quorvel|demo] [-- arguments]" >&2
        exit 2
        ;;
esac
