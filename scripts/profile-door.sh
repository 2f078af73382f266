#!/usr/bin/env bash
# Where a door decision's processor time goes, in microseconds a decision, by thread and
# library: the real console (its window offscreen, the journal on) answering 256 terminals of
# ../shared/perf's load tool in a private network namespace, recorded with perf for 4 s.
#   usage: scripts/profile-door.sh CONSOLE_BINARY [PERF_DATA]   (as root; about 15 s)
#   env:   MODEL=0 for a turnstile instead of a door
# The figures are perf's samples (2,000 a second) over the decisions made while it recorded;
# PERF_DATA (door.data) stays for `perf report -i PERF_DATA`.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
perf_tools=$here/../../shared/perf

if [[ ${ZPT_PROFILE_INSIDE:-} != 1 ]]; then
    [[ $# -ge 1 && -x $1 ]] || { echo "usage: $0 CONSOLE_BINARY [PERF_DATA]"; exit 2; }
    [[ $(id -u) -eq 0 ]] || { echo "profile: a private network namespace needs root"; exit 2; }
    command -v perf >/dev/null || { echo "profile: perf is not installed"; exit 2; }
    work=$(mktemp -d "${TMPDIR:-/tmp}/zpt-profile.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    "$perf_tools/build.sh" "$work/bin" >/dev/null || { echo "profile: building the load tools failed"; exit 2; }
    data=$(readlink -f "${2:-door.data}")
    ZPT_PROFILE_INSIDE=1 ZPT_PROFILE_WORK=$work "$work/bin/netns" bash "$0" "$(readlink -f "$1")" "$data"
    exit $?
fi

# ---- inside the private network namespace ----------------------------------------------------
console=$1 data=$2 work=$ZPT_PROFILE_WORK
badge=0000000000012345
dir=$work/data
mkdir -p "$dir" "$work/xdg" && chmod 700 "$work/xdg"
printf '[CONFIGS]\r\ncbInterface=1\r\ncbTipoTeminal=%s\r\nckSencPrinc=0\r\nckSencSec=0\r\n' "${MODEL:-1}" >"$dir/Config.ini"
printf '%s' '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Cracha" fieldtype="string" WIDTH="16"/><FIELD attrname="Nome" fieldtype="string" WIDTH="40"/><FIELD attrname="Estado" fieldtype="string" WIDTH="10"/><FIELD attrname="Linha1" fieldtype="string" WIDTH="16"/><FIELD attrname="Linha2" fieldtype="string" WIDTH="16"/><FIELD attrname="ExigeDigital" fieldtype="string" WIDTH="3"/><FIELD attrname="Retem" fieldtype="string" WIDTH="3"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Cracha="'$badge'" Nome="BENCH" Estado="Liberado" Linha1="Acesso" Linha2="Liberado" ExigeDigital="NAO" Retem="NAO"/></ROWDATA></DATAPACKET>' >"$dir/Lista.xml"

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg "$console" --data-dir "$dir" --start-communication \
    >"$dir/console.log" 2>&1 &
cpid=$!
trap 'kill -9 $cpid 2>/dev/null; wait 2>/dev/null' EXIT
sleep 3
"$work/bin/load" 2050 256 8 "$badge" 02 >"$work/load.out" 2>&1 &
lpid=$!
sleep 3 # greeted, and the page full
perf record -F 2000 -g -p "$cpid" -o "$data" -- sleep 4 >/dev/null 2>&1
wait "$lpid"
kill "$cpid"
load=$(grep '^LOAD' "$work/load.out" | tail -1)
rate=$(sed -n 's/.* rate=\([0-9]*\).*/\1/p' <<<"$load")
[[ -n $rate ]] || { echo "profile: the load gave no figures: $(tail -c 300 "$work/load.out")"; exit 2; }
echo "${load%% greet_ms*}"
perf report -i "$data" --no-children -g none --sort comm,dso -F overhead,sample,comm,dso 2>/dev/null |
    grep -v '^#' | grep -v '^$' |
    awk -v rate="$rate" '{
        us = $2 / 2000 / (rate * 4) * 1e6; total += us
        if (us >= 0.05) printf "  %-11s %-26s %6.2f us  %5s\n", $3, $4, us, $1
    } END { printf "  total: %.1f us of the console'"'"'s processor time a decision\n", total }'
