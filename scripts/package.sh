#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, configures a Release build of its own in
# build-package/, builds the four installed programs, runs cpack and prints the package's path.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --packages-only

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Without the dependency on "all", cpack's install step does not build the tests and benchmarks.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    "${launcher[@]}" >/dev/null
cmake --build build-package --parallel "$(nproc)" \
    --target zpt2config Quorvel zpt-terminal zpt-module-sim
(cd build-package && cpack -G DEB >/dev/null)

package=$(ls -t build-package/zpt2config_*.deb | head -n 1)
echo "$(pwd)/$package"
