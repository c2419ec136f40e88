#!/usr/bin/env bash
# The built LV2 editor in jalv (GTK, which embeds the plug-in's X11 window through
# suil), as a musician runs it: on a JACK server of its own (dummy driver, a name no
# other server has), under the window manager on the test's virtual display. jalv's
# window may become as small as the editor's smallest size (520 x 262) and no
# smaller. The window is dragged to a size of another shape: the editor must fill
# jalv's area and show the instrument at the largest size at its aspect ratio inside
# it, centred on its own background (no black band), and nothing may resize again
# afterwards. A value typed into a value tip must reach jalv. The window is then
# shrunk to the smallest size, and the editor follows. GTK must not complain about
# the sizes. Then jalv quits on SIGINT and must exit cleanly. Every wait polls with a
# limit; missing programs skip the test (exit code 77).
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

# The hint the plug-in's window carries is the editor's smallest size, so jalv's
# window may shrink to it (plus jalv's menu bar); without it suil took the size the
# plug-in last asked for as the minimum.
read -r _ aw ah _ < <(area_window)
menu=$(( $(top_height) - ah ))
smallest() { [ "$(min_size)" = "520 $((262 + menu))" ]; }
# suil reads the plug-in window's hints when that window is configured. JUCE rewrites
# them without a minimum just before each resize, and the editor writes its minimum
# back at once; on a loaded machine suil can read in between, and then keeps the size
# as the minimum until the next resize. Known race: one resize by a pixel (what any
# drag does) must then bring the minimum in.
if ! await 20 smallest; then
    echo "NOTE: jalv read the plug-in window's hints before its minimum was written back (minimum $(min_size)); resizing once"
    read -r ww wh < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    xdotool windowsize "$window" $((ww + 1)) "$wh"
    await 20 smallest || fail "jalv's window may not shrink to the editor's smallest size 520 x 262 (its minimum: $(min_size), menu $menu)"
fi

# The window settles: the area, the plug-in's window and jalv's minimum stay the same
# for two seconds (a resize loop never settles).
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

# Whether two colours (6 hex digits) differ by at most 4 in each channel (the
# screenshot may round a channel).
near() {
    [ ${#1} = 6 ] || return 1
    local i
    for i in 0 2 4; do
        local d=$(( 16#${1:$i:2} - 16#${2:$i:2} ))
        [ ${d#-} -le 4 ] || return 1
    done
}

# One pixel of the plug-in's window as 6 hex digits.
pixel() { import -window "$1" -crop "1x1+$2+$3" +repage txt:- 2>/dev/null | awk 'NR == 2 { sub(/^#/, "", $3); print tolower(substr($3, 1, 6)) }'; }

# Sizes jalv's window to the area's size (its menu bar above); the editor must fill
# the area, show the instrument at the fitted size centred in it, on the editor's
# own background where the area is of another shape, never black.
resize_to() {
    local want_w=$1 want_h=$2 name=$3
    xdotool windowsize "$window" "$want_w" $((want_h + menu))
    area_is_set() { read -r _ aw ah _ < <(area_window); [ "$aw" = "$want_w" ] && [ "$ah" = "$want_h" ]; }
    await 20 area_is_set || fail "jalv's area did not follow the window to $want_w x $want_h: $(area_window)"
    settled || fail "the window kept resizing: $(state)"
    read -r _ aw ah _ < <(area_window)
    read -r fw fh < <(fit "$aw" "$ah")
    ox=$(( (aw - fw) / 2 )) oy=$(( (ah - fh) / 2 ))
    read -r plugin pw ph _ < <(plugin_window)
    [ "$pw $ph" = "$aw $ah" ] || fail "the plug-in's window is $pw x $ph, not jalv's area $aw x $ah"
    await 20 painted || fail "the editor did not paint at $aw x $ah"
    band_painted() {
        local x=$(( ox > 0 ? ox / 2 : aw / 2 )) y=$(( oy > 0 ? oy / 2 : ah / 2 ))
        near "$(pixel "$plugin" "$x" "$y")" "$background"
    }
    if [ $ox -gt 1 ] || [ $oy -gt 1 ]; then
        await 20 band_painted || fail "the area beside the instrument is $(pixel "$plugin" $((ox / 2)) $((ah / 2))), not the editor's background $background"
    fi
    [ -n "${TVX_SNAPSHOT_DIR:-}" ] && mkdir -p "$TVX_SNAPSHOT_DIR" && import -window "$window" "$TVX_SNAPSHOT_DIR/jalv-$name.png"
    echo "jalv's area $aw x $ah, the instrument $fw x $fh at +$ox+$oy, jalv's minimum $(min_size)"
}
background=2b2929

# Dragged wider than the aspect ratio: the instrument keeps the height, centred.
resize_to 2000 975 2000x975

# Typed into the cutoff's value tip (its knob pressed, then the tip clicked, at design
# pixels of the 2600-wide editor), the value reaches jalv as the plug-in's patch:Set.
# The tip opens where it covers no neighbouring control, so it is found as what
# changed around the knob while the knob is held (the knob itself left out: a press
# may light it). Each step waits for the paint it needs rather than for a time: the
# knob is held until the tip shows, the tip is clicked at once (it hides a while
# after the release), and the keys go only once the tip's field has opened. An
# attempt the editor missed while busy is made again.
at() { awk -v x="$1" -v y="$2" -v w="$fw" -v ox="$ox" -v oy="$oy" 'BEGIN { printf "%d %d", ox + x * w / 2600 + 0.5, oy + y * w / 2600 + 0.5 }'; }
span() { awk -v x="$1" -v y="$2" -v w="$fw" 'BEGIN { printf "%d %d", x * w / 2600 + 0.5, y * w / 2600 + 0.5 }'; }
# Around the knob (600 x 400 design pixels), and the knob's own 80 x 80 within it.
read -r near_x near_y < <(at 1029 264)
read -r near_w near_h < <(span 600 400)
read -r knob_x knob_y < <(span 260 160)
read -r knob_w knob_h < <(span 80 80)
near_knob() {
    import -window "$plugin" png:- 2>/dev/null |
        convert png:- -crop "${near_w}x${near_h}+${near_x}+${near_y}" +repage \
                -fill black -draw "rectangle $knob_x,$knob_y $((knob_x + knob_w)),$((knob_y + knob_h))" "$1" 2>/dev/null
}
# The tip's box in the plug-in's window, "width height x y", from what differs from
# the pixels around the knob without it.
tip_box() {
    near_knob "$work/with.png" || return 1
    local box
    box=$(convert "$work/without.png" "$work/with.png" -compose difference -composite -threshold 1% \
              -format %@ info: 2>/dev/null) || return 1
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 4 ] && [ "${BASH_REMATCH[2]}" -gt 4 ] || return 1
    tip_w=${BASH_REMATCH[1]} tip_h=${BASH_REMATCH[2]}
    tip_x=$((near_x + BASH_REMATCH[3])) tip_y=$((near_y + BASH_REMATCH[4]))
}
# A fingerprint of the pixels where the tip shows, and a wait for them to change.
tip_pixels() {
    import -window "$plugin" png:- 2>/dev/null |
        convert png:- -crop "${tip_w}x${tip_h}+${tip_x}+${tip_y}" +repage -format %# info: 2>/dev/null
}
tip_changed_from() { local now; now=$(tip_pixels); [ -n "$now" ] && [ "$now" != "$1" ]; }
cutoff_heard() { grep -A3 'tarnovex3:FilterFreq>' "$work/jalv.log" | grep -q 'patch:value "440'; }
typed=0
for attempt in 1 2 3; do
    near_knob "$work/without.png"
    xdotool mousemove --window "$plugin" $(at 1329 464) mousedown 1
    await 20 tip_box; shown=$?
    [ $shown = 0 ] && with_tip=$(tip_pixels)
    xdotool mouseup 1
    [ $shown = 0 ] || { echo "attempt $attempt: no tip while the knob was held"; continue; }
    xdotool mousemove --window "$plugin" $((tip_x + tip_w / 2)) $((tip_y + tip_h / 2)) click 1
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

# Shrunk to the editor's smallest size, and to a tall area of that width: the editor
# follows, its instrument at the smallest size.
resize_to 520 262 520x262
resize_to 700 500 700x500

# GTK warned after each resize while the plug-in's window carried a minimum larger
# than the size it asked for.
if grep -i "gtk-warning\|gtk-critical" "$work/jalv.log"; then
    fail "GTK complained about the sizes"
fi

# Quits as on Ctrl+C, cleanly and in time.
kill -INT "$jalv"
exited() { ! kill -0 "$jalv" 2>/dev/null; }
await 30 exited || fail "jalv did not quit"
wait "$jalv"; status=$?
[ $status -eq 0 ] || fail "jalv exited with $status"
echo "PASS"
