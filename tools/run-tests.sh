#!/usr/bin/env bash
# Installs what is missing, builds everything in build/ and runs the whole test
# suite; the display tests start private X servers of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
