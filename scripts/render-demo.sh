#!/usr/bin/env bash
# Builds the plug-in in Release and renders a short phrase through the built VST3
# into tarnovex3-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release -j "$(nproc)"
build-release/tools/render/tvx_render --out tarnovex3-demo.wav "$@"
