#!/usr/bin/env bash
# Builds everything in Debug (so assertions are live) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build-debug -j "$jobs"
ctest --test-dir build-debug -j "$jobs" --output-on-failure --timeout 600
