#!/usr/bin/env bash
# Renders one MIDI file through the built VST3 and LV2, each case twice in separate
# processes, and checks that the two renders of a case through one format are bit
# for bit the same. Whether the VST3 and LV2 renders of a case agree is printed too,
# but does not fail the check: the two wrappers give the plug-in the host's transport
# in their own ways. The cases set the modes whose state once
# leaked from one render into the next (repeating amplifier envelope, LFOs locked to
# the host tempo, random pan and LFO steps, the random arpeggio).
#
#   scripts/check-repeatable-renders.sh [BUILD_DIR]    (default build-release)
#
# The build folder needs the targets tvx_render, Tarnovex3_VST3 and Tarnovex3_LV2.
# Exit status 0 when all agree, 1 when a render differs or fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-release}"
render="$build/tools/render/tvx_render"
vst3="$(find "$build" -type d -name Tarnovex3.vst3 -path '*VST3*' | head -n 1)"
lv2="$(find "$build" -type d -name Tarnovex3.lv2 -path '*LV2*' | head -n 1)"
if [[ ! -x "$render" || -z "$vst3" || -z "$lv2" ]]; then
    echo "build $build with the targets tvx_render, Tarnovex3_VST3 and Tarnovex3_LV2 first" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TARNOVEX_DATA_ROOT="$work/data"

# A phrase with chords, a held pedal, bends and the mod wheel, as a type-0 MIDI file.
python3 - "$work/phrase.mid" <<'PY'
import struct, sys
events = []  # (tick, bytes)
def note(t, k, v, length):
    events.append((t, bytes([0x90, k, v]))); events.append((t + length, bytes([0x80, k, 0])))
for k in (48, 55, 64): note(0, k, 96, 1800)
note(300, 72, 112, 1500)
events.append((600, bytes([0xB0, 64, 127]))); events.append((1700, bytes([0xB0, 64, 0])))
for i in range(12):
    v = 8192 + (i % 6 - 2) * 1500
    events.append((700 + 60 * i, bytes([0xE0, v & 0x7F, v >> 7])))
events.append((1500, bytes([0xE0, 0, 64])))
events.append((900, bytes([0xB0, 1, 100])))
for k in (50, 57, 62, 69): note(2000 + 7 * (k - 50), k, 70 + k % 30, 900)
note(3100, 84, 127, 300)
events.sort(key=lambda e: e[0])
track, last = b"", 0
def vlq(n):
    out = [n & 0x7F]; n >>= 7
    while n: out.insert(0, 0x80 | (n & 0x7F)); n >>= 7
    return bytes(out)
for t, data in events:
    track += vlq(t - last) + data; last = t
track += vlq(0) + b"\xFF\x2F\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
    f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
PY

cases=(
    "--set Triggering=Rpt 1 --set EnvRepeatRate=47 --set AmpRelease=0.0186 --set UnisonMode=Poly 7Vc"
    "--set LFO1Sync=Lock --set LFO2Sync=Lock --set LFOtoPitch=5.99 --set ModWheelLFO1Rate=50 --set TempoExternal=External"
    "--set PanMode=3 --set PanSpread=100 --set LFO1Waveform=Random --set LFO1Retrigger=On --set LFO2Retrigger=On"
    "--set Arpeggio=Random --set ArpeggioOctP1=On --set ArpeggioOctM1=On --set LFO1Sync=Midi --set LFO2Sync=Free"
    "--set GlideType=Auto-Fixd --set GlideTime=0.36 --set UnisonMode=Poly 3Vc --set FilterType=LP 2 Pole --set FilterDelay=1.475"
)

status=0
for i in "${!cases[@]}"; do
    # The case's options, split at each "--set" so that values may hold spaces.
    args=()
    rest="${cases[$i]}"
    while [[ "$rest" == --set\ * ]]; do
        rest="${rest#--set }"
        value="${rest%% --set *}"
        args+=(--set "$value")
        [[ "$rest" == *" --set "* ]] && rest="--set ${rest#* --set }" || rest=""
    done

    caseStatus=0
    for format in vst3 lv2; do
        plugin="$vst3"; [[ $format == lv2 ]] && plugin="$lv2"
        first=""
        for run in 1 2; do
            out="$work/case$i-$format-$run.wav"
            if ! "$render" --plugin "$plugin" --midi "$work/phrase.mid" --bpm 131.37 --block 300 \
                    --out "$out" "${args[@]}" > "$work/log" 2>&1; then
                echo "case $i, $format, run $run: the render failed:"; cat "$work/log"; status=1; continue
            fi
            if [[ -z "$first" ]]; then
                first="$out"
            elif ! cmp -s "$first" "$out"; then
                echo "case $i: the two $format renders differ (${cases[$i]})"; status=1; caseStatus=1
            fi
        done
    done
    if [[ $caseStatus -eq 0 ]]; then
        across="identical"
        cmp -s "$work/case$i-vst3-1.wav" "$work/case$i-lv2-1.wav" || across="different"
        echo "case $i: two renders each through VST3 and LV2 identical (VST3 against LV2: $across)"
    fi
done
exit $status
