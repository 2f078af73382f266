#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs every test suite through CTest.
# Extra arguments go to ctest, e.g. scripts/test.sh -L unit  or  -R modelrules
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@" </dev/null
