#!/usr/bin/env bash
# Installs the synthesizers ours is measured against (Debian's synthv1 and
# ZynAddSubFX, as LV2 plug-ins), builds the benchmark in Release and plays the
# comparable workloads through ours and through each of them in one run, each with
# its default patch. Ours runs as LV2 too, so every plug-in pays the same host.
#
#   scripts/benchmark-peers.sh [extra tvx_benchmark options...]
#
# Needs root (or sudo) for the packages when they are missing. The report lands in
# build-release/benchmark-peers.txt; copy its side-by-side table into the README
# with the processor it names.
set -euo pipefail
cd "$(dirname "$0")/.."

peers=(synthv1-lv2 zynaddsubfx-lv2)
missing=()
for p in "${peers[@]}"; do
    dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=${TVX_JOBS:-3}
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release -j "$jobs" --target tvx_benchmark

lv2="$(find build-release -type d -name Tarnovex3.lv2 -path '*LV2*' | head -n 1)"
[ -n "$lv2" ] || { echo "no Tarnovex3.lv2 in build-release" >&2; exit 1; }

only=()
for w in idle-fx one-voice chord-8 overlap-32 poly-128 wavetable-128; do
    only+=(--only "$w")
done

build-release/tools/benchmark/tvx_benchmark --plugin "$lv2" --no-fit "${only[@]}" \
    --compare http://synthv1.sourceforge.net/lv2 \
    --compare http://zynaddsubfx.sourceforge.net \
    --out build-release/benchmark-peers.txt "$@"
