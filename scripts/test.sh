#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs every test suite through CTest, then, when
# clang is there and no arguments were given, every fuzz target for about 20 s (scripts/fuzz.sh
# runs them longer). Extra arguments go to ctest, e.g. scripts/test.sh -L unit  or  -R modelrules
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@" </dev/null)

if (($# == 0)) && command -v clang++-14 >/dev/null; then
    scripts/fuzz.sh 20 </dev/null
fi
