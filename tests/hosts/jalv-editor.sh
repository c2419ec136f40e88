#!/usr/bin/env bash
# The built LV2 editor in jalv (GTK, which embeds the plug-in's X11 window through
# suil), as a musician runs it: on a JACK server of its own (dummy driver, a name no
# other server has), under the window manager on the test's virtual display. The
# window is dragged to a size of another shape; the editor must take the largest size
# at its aspect ratio inside the area, jalv must hear that size (its window's minimum
# becomes it), and nothing may resize again afterwards. A value typed into a value tip
# must reach jalv. Then jalv quits on SIGINT and must exit cleanly. Every wait polls
# with a limit; missing programs skip the test (exit code 77).
#
# Usage: jalv-editor.sh <LV2 bundle> <plug-in URI> <data archive> <Init patch>
set -u

bundle=$1 uri=$2 archive=$3 init=$4
skip=77

for program in stdbuf jalv.gtk3 jackd jack_lsp openbox xdotool xwininfo xprop import convert; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit $skip; }
done
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no display"; exit $skip; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; [ -f "$work/jalv.log" ] && tail -n 40 "$work/jalv.log"; exit 1; }

# Polls the command every 0.2 s until it succeeds or the seconds are up.
await() {
    local seconds=$1; shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.2
    done
}

export HOME=$work/home TARNOVEX_DATA_ROOT=$work/data LV2_PATH=$(dirname "$bundle")
export JACK_DEFAULT_SERVER=tvx-jalv-$$-$RANDOM
common=$TARNOVEX_DATA_ROOT/CommonAppData/Varnek/Tarnovex3
mkdir -p "$HOME" "$common/Patches"
cp "$archive" "$common/data.cpt5" && cp "$init" "$common/Patches/Init.xml" || fail "data root not set up"

openbox >"$work/openbox.log" 2>&1 & pids+=($!)
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 & pids+=($!)
await 20 jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log"; fail "the JACK server did not start"; }

# -d prints what passes from the plug-in to its UI, line by line.
stdbuf -oL jalv.gtk3 -d "$uri" >"$work/jalv.log" 2>&1 & jalv=$!; pids+=($jalv)

# jalv's top-level window, named after the plug-in.
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Tarnovex3$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
await 60 find_window || fail "jalv's window did not appear"

# The window tree below jalv's window: "id width height depth" for each mapped window.
tree() {
    xwininfo -tree -id "$window" | awk '/^ +0x[0-9a-f]+ / && match($0, /[0-9]+x[0-9]+\+/) {
        split(substr($0, RSTART, RLENGTH - 1), size, "x"); indent = match($0, /[^ ]/)
        print $1, size[1], size[2], indent }'
}
# The plug-in's window is the deepest one, its parent (suil's plug, jalv's area) the one above.
plugin_window() { tree | sort -k4,4n | tail -n 1; }
area_window() { tree | sort -k4,4n | tail -n 2 | head -n 1; }
top_height() { xwininfo -id "$window" | awk '/Height:/ { print $2 }'; }
min_size() { xprop -id "$window" WM_NORMAL_HINTS | awk '/minimum size/ { print $(NF-2), $NF }'; }

painted() {
    local id w h
    read -r id w h _ < <(plugin_window)
    [ -n "$id" ] && [ "${w:-0}" -gt 400 ] || return 1
    [ "$(import -window "$id" png:- 2>/dev/null | convert png:- -format %k info: 2>/dev/null)" -gt 200 ] 2>/dev/null
}
await 90 painted || fail "the editor did not paint in jalv's window"

# The largest size at the design's 2600 x 1313 that fits the area (the height truncated).
fit() {
    awk -v w="$1" -v h="$2" 'function hf(x) { return int(x * 1313 / 2600) }
        BEGIN { width = w; if (hf(width) > h) { width = int(h * 2600 / 1313); while (hf(width + 1) <= h) width++ }
                print width, hf(width) }'
}

# Dragged wider than the aspect ratio: the editor keeps the height and leaves a band
# at the side; jalv's window keeps the size it was given and hears the editor's.
xdotool windowsize "$window" 2000 1000
area_is_set() { read -r _ aw ah _ < <(area_window); [ "$aw" = 2000 ]; }
await 20 area_is_set || fail "jalv's area did not follow the window: $(area_window)"
read -r _ aw ah _ < <(area_window)
read -r fw fh < <(fit "$aw" "$ah")
menu=$(( $(top_height) - ah ))

# The window settles: the area, the plug-in's window and jalv's minimum stay the same
# for two seconds (the host hears the size and sizes its area again; a resize loop
# never settles).
state() { echo "$(area_window) / $(plugin_window) / $(min_size)"; }
settled() {
    local now same=0 end=$((SECONDS + 30)) last
    last=$(state)
    while [ $SECONDS -lt $end ]; do
        sleep 0.2
        now=$(state)
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
        [ $same -ge 10 ] && return 0
    done
    return 1
}
settled || fail "the window kept resizing: $(state)"

# jalv heard the editor's size (its minimum becomes it), and the plug-in's window has
# that size, leaving the rest of the area to jalv's own background rather than a band
# the plug-in paints black.
[ "$(min_size)" = "$fw $((fh + menu))" ] || fail "jalv did not hear the fitted size $fw x $fh (its minimum: $(min_size), area $aw x $ah)"
read -r _ pw ph _ < <(plugin_window)
[ "$pw $ph" = "$fw $fh" ] || fail "the plug-in's window is $pw x $ph, not the editor's $fw x $fh"
await 20 painted || fail "the editor did not paint at its new size"
[ -n "${TVX_SNAPSHOT_DIR:-}" ] && mkdir -p "$TVX_SNAPSHOT_DIR" && import -window "$window" "$TVX_SNAPSHOT_DIR/jalv-2000x1000.png"
echo "jalv's area $aw x $ah, the editor $fw x $fh, jalv's minimum $(min_size)"

# Typed into the cutoff's value tip (its knob pressed, then the tip clicked, at design
# pixels of the 2600-wide editor), the value reaches jalv as the plug-in's patch:Set.
# Each step waits for the paint it needs rather than for a time: the knob is held
# until the tip shows, the tip is clicked at once (it hides a while after the
# release), and the keys go only once the tip's field has opened. An attempt the
# editor missed while busy is made again.
at() { awk -v x="$1" -v y="$2" -v w="$fw" 'BEGIN { printf "%d %d", x * w / 2600 + 0.5, y * w / 2600 + 0.5 }'; }
read -r plugin _ < <(plugin_window)
read -r tip_x tip_y < <(at 1370 520)
read -r tip_w tip_h < <(at 130 60)
# A fingerprint of the pixels where the tip shows, and a wait for them to change.
tip_pixels() {
    import -window "$plugin" png:- 2>/dev/null |
        convert png:- -crop "${tip_w}x${tip_h}+${tip_x}+${tip_y}" +repage -format %# info: 2>/dev/null
}
tip_changed_from() { local now; now=$(tip_pixels); [ -n "$now" ] && [ "$now" != "$1" ]; }
cutoff_heard() { grep -A3 'tarnovex3:FilterFreq>' "$work/jalv.log" | grep -q 'patch:value "440'; }
without_tip=$(tip_pixels)
typed=0
for attempt in 1 2 3; do
    xdotool mousemove --window "$plugin" $(at 1329 464) mousedown 1
    await 20 tip_changed_from "$without_tip"; shown=$?
    with_tip=$(tip_pixels)
    xdotool mouseup 1 mousemove --window "$plugin" $(at 1426 545) click 1
    [ $shown = 0 ] || { echo "attempt $attempt: no tip while the knob was held"; continue; }
    await 20 tip_changed_from "$with_tip" || { echo "attempt $attempt: the tip's field did not open"; continue; }
    xdotool key ctrl+a type --delay 40 440
    xdotool key Return
    await 20 cutoff_heard && { typed=1; break; }
    echo "attempt $attempt: typed, not heard"
done
if [ $typed != 1 ]; then
    [ -n "${TVX_SNAPSHOT_DIR:-}" ] && import -window "$window" "$TVX_SNAPSHOT_DIR/jalv-not-typed.png"
    fail "the value typed into the cutoff's tip did not reach jalv (the keyboard's window: $(xdotool getwindowfocus 2>&1), the plug-in's: $plugin)"
fi
[ -n "${TVX_SNAPSHOT_DIR:-}" ] && import -window "$window" "$TVX_SNAPSHOT_DIR/jalv-typed.png"

# Quits as on Ctrl+C, cleanly and in time.
kill -INT "$jalv"
exited() { ! kill -0 "$jalv" 2>/dev/null; }
await 30 exited || fail "jalv did not quit"
wait "$jalv"; status=$?
[ $status -eq 0 ] || fail "jalv exited with $status"
echo "PASS"
