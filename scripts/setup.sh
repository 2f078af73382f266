#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures
# and builds everything in build/. Safe to run again: each step is skipped when done.
#   scripts/setup.sh --packages-only   installs the packages and stops there
#   scripts/setup.sh --log FILE        quiet (scripts/run.sh): the output of apt, cmake and the
#                                      compiler goes to FILE, and the terminal gets a line for
#                                      the packages it installs and one for the build; when a
#                                      step fails, the file's name and its last lines

# logged LOG COMMAND [ARG...]: runs the command with its output and errors appended to LOG and
# no terminal input (apt must never stop on a question nobody sees). When it fails, prints
# LOG's name and its last 20 lines, where the cause usually is, and returns its status.
# It comes before anything else so that the test of it (tests/install) can source this file.
logged() {
    local log=$1 status=0
    shift
    echo "\$ $*" >>"$log"
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    if ((status)); then
        {
            echo "falhou: $* (código $status)"
            echo "registro completo em $log; as últimas linhas:"
            tail -n 20 "$log"
        } >&2
    fi
    return "$status"
}

# Sourced: only the function above is wanted.
if [[ ${BASH_SOURCE[0]} != "$0" ]]; then
    return 0
fi

set -euo pipefail

packages_only=false
log=
while (($#)); do
    case $1 in
        --packages-only) packages_only=true ;;
        --log)
            # Named from where the caller stands, before the move to the project's folder.
            log=$(realpath -m -- "${2:?--log precisa do nome de um arquivo}")
            shift
            ;;
        *)
            echo "uso: scripts/setup.sh [--packages-only] [--log ARQUIVO]" >&2
            exit 2
            ;;
    esac
    shift
done
cd "$(dirname "$0")/.."
if [[ -n $log ]]; then
    mkdir -p "$(dirname "$log")"
    : >"$log"
fi

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
    qt6-serialport-dev libqt6serialport6
    qt6-translations-l10n
    # The access history's journal: SQLite locally (its C interface too, for the writer's
    # insert on the driver's own connection), PostgreSQL for consoles sharing one (the server
    # itself runs in the tests, scripts/test.sh).
    libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql postgresql
    xvfb xauth fonts-dejavu-core
    # The fuzz build (scripts/fuzz.sh): clang and its runtimes, libFuzzer among them.
    clang-14 libclang-rt-14-dev
    # The reference parser of the table-file benchmark (bench/bench_listacad).
    libpugixml-dev
    # The menu entries' checker (tests/install) and the Debian package's dependencies
    # (scripts/package.sh: dpkg-shlibdeps).
    desktop-file-utils dpkg-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]})); then
    SUDO=()
    if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    if [[ -n $log ]]; then
        echo "instalando os pacotes: ${missing[*]}"
        logged "$log" "${SUDO[@]}" apt-get update -q
        logged "$log" "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
    else
        echo "setup: installing ${missing[*]}"
        "${SUDO[@]}" apt-get update -q </dev/null
        "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
    fi
fi

if $packages_only; then exit 0; fi

BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
if [[ -n $log ]]; then
    echo "compilando… (registro em $log)"
    logged "$log" cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
    logged "$log" cmake --build build --parallel "$(nproc)"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
    cmake --build build --parallel "$(nproc)"
fi
