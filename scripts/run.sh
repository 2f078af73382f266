#!/usr/bin/env bash
# Sets up (packages, configure, build) and starts a program:
#   scripts/run.sh [console] [-- program arguments]   the console zpt2config
#   scripts/run.sh quorvel                            the network finder
#   scripts/run.sh demo                               the console with simulated terminals
#   scripts/run.sh demo zpt2                          the same with second-generation terminals
#                                                     that hold tables and records
# It says only which packages it installs, that it is compiling and which program it starts;
# everything apt, cmake and the compiler write goes to build/run.log, whose last lines it shows
# when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

what=console
# "scripts/run.sh -- ARGS" is the console with arguments, as the usage above says.
if [[ $# -gt 0 && $1 != "--" ]]; then
    what=$1
    shift
fi
model=
if [[ $what == demo && ${1:-} == zpt2 ]]; then
    model=zpt2
    shift
fi
[[ ${1:-} == "--" ]] && shift

# A typing error or a missing display is said at once, not after a build of several minutes.
case "$what" in
    console | quorvel | demo) ;;
    *)
        echo "uso: scripts/run.sh [console|quorvel|demo [zpt2]] [-- argumentos]" >&2
        exit 2
        ;;
esac
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "run.sh: nenhuma tela encontrada; defina DISPLAY (ou use xvfb-run -a scripts/run.sh)." >&2
    exit 1
fi

scripts/setup.sh --log "$root/build/run.log"

case "$what" in
    console)
        echo "programa: $root/build/console/zpt2config"
        exec "$root/build/console/zpt2config" "$@"
        ;;
    quorvel)
        # Arguments after "--" go to the finder: --broadcast A.B.C.D, --tibbo-port PORT,
        # --safesoft-port PORT (for this run) and --ini FILE.
        echo "programa: $root/build/finder/Quorvel"
        exec "$root/build/finder/Quorvel" "$@"
        ;;
    demo)
        # The console on Ethernet with three simulated terminals (numbers 01 to 03) that
        # connect as soon as it listens; its data lives in build/demo (build/demo-zpt2).
        # "zpt2": a "Catraca ZPT II" whose terminals hold an offline list, two time tables,
        # bell schedules (scripts/demo/) and 300 records to collect, so the table pages'
        # "Receber" buttons and "Coleta ZPT 2" have something to fetch.
        demo=build/demo${model:+-$model}
        terminal_options=()
        model_index=1
        if [[ $model == zpt2 ]]; then
            model_index=2
            terminal_options=(--table list=scripts/demo/zpt2-list.txt
                --table timetables=scripts/demo/zpt2-timetables.txt
                --table bells=scripts/demo/zpt2-bells.txt --records 300)
        fi
        mkdir -p "$demo"
        if [[ ! -f $demo/Config.ini ]]; then
            printf '[CONFIGS]\r\ncbInterface=1\r\ncbTipoTeminal=%d\r\n' "$model_index" >"$demo/Config.ini"
        fi
        # The console listens on port 2050 ("Porta do Computador").
        build/tools/terminal-sim/zpt-terminal --tcp 127.0.0.1:2050 --count 3 --quiet \
            "${terminal_options[@]}" &
        terminals=$!
        trap 'kill $terminals 2>/dev/null || true' EXIT
        echo "programa: $root/build/console/zpt2config (com 3 terminais simulados, dados em $root/$demo)"
        "$root/build/console/zpt2config" --data-dir "$demo" --start-communication "$@"
        ;;
esac
