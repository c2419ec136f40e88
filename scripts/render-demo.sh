#!/usr/bin/env bash
# Builds the plug-in in Release, installs it where hosts look (the plug-ins and the
# Standalone under /usr/local, the product's data in /opt/Varnek/Tarnovex3; this
# needs root, so `sudo` is used when not root) and renders a short phrase through
# the installed VST3 into tarnovex3-demo.wav (arguments given to this script go to
# that render), then the same phrase through a few installed factory patches of
# different families into tarnovex3-demo-<patch>.wav. scripts/uninstall.sh takes
# it away.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release -j "$(nproc)"

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd cmake --install build-release --strip

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build-release/CMakeCache.txt)
build-release/tools/render/tvx_render --plugin "$prefix/lib/vst3/Tarnovex3.vst3" --out tarnovex3-demo.wav "$@"

# The factory patches as installed, where the plug-in's browser finds them; the
# arpeggio plays with the host's transport running, as in a DAW.
factory=/opt/Varnek/Tarnovex3/Patches
render_patch() {
    local name=$1 slug
    shift
    slug=$(tr '[:upper:] ' '[:lower:]-' <<< "$name")
    build-release/tools/render/tvx_render --plugin "$prefix/lib/vst3/Tarnovex3.vst3" \
        --patch "$factory/$name.xml" --out "tarnovex3-demo-$slug.wav" "$@"
}
render_patch "Warm Analog Pad"
render_patch "Electric Tines"
render_patch "Classic Saw Lead"
render_patch "Up Sixteenths" --bpm 120
