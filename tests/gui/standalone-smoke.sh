#!/usr/bin/env bash
# Starts the Standalone with a throw-away home and data root, lets it settle, asks
# it to quit (SIGINT is JUCE's request to leave the message loop) and expects a clean
# exit. Its output is passed through so the test's failure patterns see it.
# The settings window opens as soon as the editor's header shows (the header reads
# TARNOVEX_OPEN_SETTINGS) and the app quits with it open; when the app carries the
# header, the window must have shown its devices and the channel row.
#   standalone-smoke.sh <Standalone> [data archive | shared data folder]
# The data archive, when given, is placed where the product looks for it; a folder
# (an installation's /opt/Varnek/Tarnovex3) is laid out there whole.
set -u
app=$1
archive=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp TARNOVEX_DATA_ROOT=$tmp/data TARNOVEX_OPEN_SETTINGS=1
if [ -d "$archive" ]; then
    mkdir -p "$tmp/data/CommonAppData/Varnek"
    cp -r "$archive" "$tmp/data/CommonAppData/Varnek/Tarnovex3" || exit 1
elif [ -n "$archive" ]; then
    mkdir -p "$tmp/data/CommonAppData/Varnek/Tarnovex3"
    cp "$archive" "$tmp/data/CommonAppData/Varnek/Tarnovex3/data.cpt5" || exit 1
fi

expects_settings=0
grep -aq "Settings window opened" "$app" && expects_settings=1

"$app" > "$tmp/out.txt" 2>&1 &
pid=$!
# Settled means the settings window has reported itself, when the app has one; a
# loaded machine may take far longer than an idle one to get there.
sleep 3
if [ $expects_settings = 1 ]; then
    for _ in $(seq 1 570); do
        grep -q "Settings window opened" "$tmp/out.txt" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
fi
if ! kill -0 "$pid" 2>/dev/null; then
    grep -v BadAtom "$tmp/out.txt"
    echo "The Standalone stopped before it was asked to quit"
    exit 1
fi
kill -INT "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "The Standalone did not quit"
    exit 1
fi
wait "$pid"
status=$?
grep -v BadAtom "$tmp/out.txt"
echo "Standalone exit status $status"
[ "$status" -eq 0 ] || exit "$status"

opened="Settings window opened: Tarnovex3 (Standalone) - v1.0.0, 5 rows, audio and MIDI devices, Active MIDI channel"
if [ $expects_settings = 1 ] && ! grep -qF "$opened" "$tmp/out.txt"; then
    echo "The settings window did not open with its devices and rows"
    exit 1
fi
exit 0
