#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang in build-fuzz/ and runs each in turn:
#   scripts/fuzz.sh [seconds] [target...]
# seconds: how long each target runs (default 60); targets: names such as fuzz_ini (default all).
# FUZZ_SEED (default 1) is libFuzzer's -seed, printed with every run so that a run can be repeated.
#
# Every target starts from its seed corpus fuzz/corpus/<target>/ plus what earlier runs found
# (build-fuzz/corpus/<target>/, the only corpus folder libFuzzer writes to). An input that
# crashes, trips a sanitizer, breaks a target's check or runs over 10 s is saved in
# build-fuzz/crashes/<target>/; the script then goes on with the other targets and exits 1.
# A saved input replays with: build-fuzz/fuzzers/<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ $# -gt 0 ]] && shift
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
    echo "usage: scripts/fuzz.sh [seconds per target] [target...]" >&2
    exit 2
fi
seed=${FUZZ_SEED:-1}
build=build-fuzz

scripts/setup.sh --packages-only

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DZPT_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
if (($#)); then
    cmake --build "$build" --parallel "$(nproc)" --target "$@"
    targets=("$@")
else
    cmake --build "$build" --parallel "$(nproc)"
    targets=()
    for binary in "$build"/fuzzers/*; do targets+=("$(basename "$binary")"); done
fi

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The targets write and read back a small file for every input: keep those in memory when the
# system has /dev/shm, and remove whatever a crashed target leaves behind.
scratch_base=/tmp
if [[ -d /dev/shm && -w /dev/shm ]]; then scratch_base=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_base/zpt-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
status=0
for name in "${targets[@]}"; do
    binary=$build/fuzzers/$name
    corpus=$build/corpus/$name
    crashes=$build/crashes/$name
    log=$build/logs/$name.log
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    options=(-seed="$seed" -max_total_time="$seconds" -timeout=10 -print_final_stats=1
        -artifact_prefix="$crashes/")
    if [[ -f fuzz/dict/$name.dict ]]; then options+=(-dict="fuzz/dict/$name.dict"); fi

    echo "fuzz: $binary ${options[*]} $corpus fuzz/corpus/$name"
    if "$binary" "${options[@]}" "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
        echo "fuzz: $name: no finding in ${seconds}s: $runs runs, $rate runs/s, $coverage"
    else
        status=1
        echo "fuzz: $name FOUND A FAULT (log: $log); the end of the log:" >&2
        tail -n 40 "$log" >&2
        sed -n 's/.*Test unit written to \(.*\)$/fuzz: saved input: \1/p' "$log" >&2
        echo "fuzz: replay with: $binary <saved input>" >&2
    fi
done
exit $status
