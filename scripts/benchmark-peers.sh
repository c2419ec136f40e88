#!/usr/bin/env bash
# Installs the synthesizers ours is measured against (Debian's synthv1 and
# ZynAddSubFX, as LV2 plug-ins), builds the benchmark in Release and plays the
# comparable workloads and project-16 through ours and through each of them in one
# run, each with its default patch. Ours runs as LV2 too, so every plug-in pays the
# same host. Beside them plays the wrappers' floor (tools/benchmark/floor): a JUCE
# instrument that does almost nothing, with our parameter count, whose figures are
# what JUCE's LV2 wrapper and the host cost per block before any work of ours.
# The run is repeated (three times unless TVX_PEER_RUNS says otherwise) and the
# summary gives every figure as the median and the range of the runs, with the
# processor and the load average before each run.
#
#   scripts/benchmark-peers.sh [extra tvx_benchmark options...]
#
# Needs root (or sudo) for the packages when they are missing. Each run's report
# lands in build-release/benchmark-peers-N.txt, the summary in
# build-release/benchmark-peers.txt; docs/benchmark.md carries the last one.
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
cmake --build build-release -j "$jobs" --target tvx_benchmark TvxWrapperFloor_LV2

lv2="$(find build-release -type d -name Tarnovex3.lv2 -path '*LV2*' | head -n 1)"
[ -n "$lv2" ] || { echo "no Tarnovex3.lv2 in build-release" >&2; exit 1; }
floor="$(find "$PWD/build-release" -type d -name TvxWrapperFloor.lv2 -path '*LV2*' | head -n 1)"
[ -n "$floor" ] || { echo "no TvxWrapperFloor.lv2 in build-release" >&2; exit 1; }
# The floor stands for ours only with as many host parameters (the wrapper goes over
# all of them every block); its count is kept by hand in floor/WrapperFloor.cpp.
count_parameters() { build-release/tools/benchmark/tvx_benchmark --plugin "$1" --parameters 2>/dev/null | wc -l; }
ours_count=$(count_parameters "$lv2")
floor_count=$(count_parameters "$floor")
[ "$ours_count" = "$floor_count" ] \
    || echo "warning: the floor shows $floor_count host parameters and ours $ours_count: update numParameters in tools/benchmark/floor/WrapperFloor.cpp" >&2

only=()
for w in idle-fx one-voice chord-8 overlap-32 poly-128 wavetable-128; do
    only+=(--only "$w")
done

runs=${TVX_PEER_RUNS:-3}
summary=build-release/benchmark-peers.txt
{
    echo "Processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) threads"
    echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
} > "$summary"

reports=()
for ((i = 1; i <= runs; ++i)); do
    echo "Run $i: load average before it $(cut -d' ' -f1-3 /proc/loadavg)" >> "$summary"
    build-release/tools/benchmark/tvx_benchmark --plugin "$lv2" --no-fit "${only[@]}" --only project-16 --runs 1 \
        --compare http://synthv1.sourceforge.net/lv2 \
        --compare http://zynaddsubfx.sourceforge.net \
        --compare "$floor" \
        --out "build-release/benchmark-peers-$i.txt" "$@"
    reports+=("build-release/benchmark-peers-$i.txt")
done
echo "Load average after the last run: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$summary"

# Every run's real-time factors (ours from its own table, the others from the
# side-by-side tables) and project-16's share of one core and resident memory,
# as median and range over the runs.
awk '
    function label(name) { return name ~ /TvxWrapperFloor\.lv2$/ ? "JUCE wrapper floor" : name }
    function add(key, v) { n[key]++; vals[key, n[key]] = v; if (!(key in seen)) { seen[key] = 1; order[++count] = key } }
    function stats(key,    i, j, t, m, a) {
        m = n[key]
        for (i = 1; i <= m; i++) a[i] = vals[key, i] + 0
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return sprintf("%10.1f (%.1f to %.1f)", (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2, a[1], a[m])
    }
    FNR == 1 { who = "Tarnovex3"; section = "ours" }
    /^project-16:/ { section = "project"; next }
    /^Side by side/ { section = "theirs"; next }
    /^Before \(/ { section = "none"; next }
    /^Targets/ { section = "none"; next }
    section == "project" && /% of one core/ {
        line = $0; sub(/^  /, "", line)
        name = line; sub(/ +[0-9.]+ % of one core.*/, "", name); name = label(name)
        split(line, parts, / +/)
        for (k = 1; k <= length(parts); k++) if (parts[k] == "%") { add("project-16 load% " name, parts[k - 1]) }
        mb = line; sub(/ MB resident.*/, "", mb); sub(/.* /, "", mb); add("project-16 MB " name, mb)
        next
    }
    section == "theirs" && (/^[a-z]+:\/\// || /\.lv2$/) { who = label($1); next }
    (section == "ours" || section == "theirs") && $1 ~ /^(idle-fx|one-voice|chord-8|overlap-32|poly-128|wavetable-128)$/ && $3 ~ /^[0-9.]+$/ {
        add($1 " RTF " who, $3)
    }
    END {
        print "\nMedian and range over " ARGC - 1 " runs (RTF: higher is cheaper):"
        for (i = 1; i <= count; i++) printf "  %-70s %s\n", order[i], stats(order[i])
    }
' "${reports[@]}" >> "$summary"

cat "$summary"
