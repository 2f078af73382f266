#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures
# and builds everything in build/. Safe to run again: each step is skipped when done.
#   scripts/setup.sh --packages-only   installs the packages and stops there
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
    qt6-serialport-dev libqt6serialport6
    qt6-translations-l10n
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
    echo "setup: installing ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q </dev/null
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

if [[ ${1:-} == "--packages-only" ]]; then exit 0; fi

BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build build --parallel "$(nproc)"
