#!/usr/bin/env bash
# Ardour itself saves and reopens a session whose MIDI tracks play the built plug-in,
# one as a VST3 and one as an LV2 instance, both on a factory patch. Ardour is driven
# by its Lua session tool (ardour7-lua, no GUI) on its "None (Dummy)" audio backend,
# with a scratch HOME and data root:
#   1. a new session with the two instances (Init), saved by Ardour;
#   2. the factory patch put into both instances' saved state, as a session saved
#      with that patch holds it (ardour_state.py);
#   3. a second Ardour process reopens the session, lets the instances play for a
#      moment, saves it as another snapshot and quits: it must exit cleanly, and the
#      state each reopened instance gives back must hold the patch, its name and
#      every parameter value.
# luasession builds no plug-in views, so the editor Ardour's GUI creates and drops
# while it loads a VST3 instance is not exercised here (the editor tests build it).
# Every Ardour run has a time limit; a missing ardour7-lua or python3 skips (77).
#
# Usage: ardour-session.sh <VST3 bundle> <LV2 bundle> <data archive> <Init patch> <factory patch>
set -u

vst3=$1 lv2=$2 archive=$3 init=$4 patch=$5
skip=77
here=$(cd "$(dirname "$0")" && pwd)

for program in ardour7-lua python3 timeout; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit $skip; }
done
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "SKIP: $scanner is missing"; exit $skip; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/ardour.log
fail() { echo "FAIL: $*"; [ -f "$log" ] && tail -n 40 "$log"; exit 1; }

# Ardour finds VST3 bundles in ~/.vst3 and LV2 bundles on LV2_PATH; its plug-in
# list takes VST3 bundles from the cache its scanner writes.
export HOME=$work/home TARNOVEX_DATA_ROOT=$work/data LV2_PATH=$(dirname "$lv2")
common=$TARNOVEX_DATA_ROOT/CommonAppData/Varnek/Tarnovex3
mkdir -p "$HOME/.vst3" "$common/Patches"
cp "$archive" "$common/data.cpt5" && cp "$init" "$common/Patches/Init.xml" \
    && cp "$patch" "$common/Patches/" || fail "data root not set up"
ln -s "$vst3" "$HOME/.vst3/" || fail "VST3 bundle not linked"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -q -f "$HOME/.vst3/$(basename "$vst3")" >"$log" 2>&1 \
    || fail "Ardour's VST3 scanner failed"

session=$work/session
uri=$(sed -n 's/.*lv2:appliesTo <\([^>]*\)>.*/\1/p' "$lv2/manifest.ttl" | head -n 1)
[ -n "$uri" ] || fail "no plug-in URI in $lv2/manifest.ttl"

# Runs a Lua script in luasession; a run that hangs is stopped.
ardour() {
    timeout -k 10 180 ardour7-lua "$1" >"$log" 2>&1
    local status=$?
    [ $status -eq 124 ] && fail "Ardour did not finish $(basename "$1") within 180 s"
    [ $status -eq 0 ] || fail "Ardour ended $(basename "$1") with status $status"
    grep -q '^Error' "$log" && fail "the Lua script $(basename "$1") failed"
    return 0
}

cat >"$work/create.lua" <<EOF
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$session", "factory", 48000), "no session")
local found = {}
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
    if info.unique_id == "$uri" or (info.name == "Tarnovex3" and info.type == ARDOUR.PluginType.VST3) then
        found[info.type] = info
    end
end
for _, kind in ipairs ({ { ARDOUR.PluginType.VST3, "VST3" }, { ARDOUR.PluginType.LV2, "LV2" } }) do
    local info = assert (found[kind[1]], "Ardour does not list the " .. kind[2] .. " plug-in")
    local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType.midi (), 1),
        ARDOUR.ChanCount (ARDOUR.DataType.audio (), 2), true, info, nil, nil, 1, kind[2],
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    assert (tracks:size () == 1, "no " .. kind[2] .. " track")
    assert (not tracks:front ():nth_plugin (0):isnil (), "no " .. kind[2] .. " instance")
end
Session:save_state ("", false, false, false, false, false)
close_session ()
EOF

cat >"$work/reopen.lua" <<EOF
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session ("$session", "factory"), "the session did not load")
local instances = 0
for route in Session:get_routes ():iter () do
    if not route:nth_plugin (0):isnil () then instances = instances + 1 end
end
assert (instances == 2, "the reopened session holds " .. instances .. " instances")
ARDOUR.LuaAPI.usleep (500000) -- blocks for the instances to play
Session:save_state ("reopened", false, false, false, false, false)
close_session ()
EOF

ardour "$work/create.lua"
python3 "$here/ardour_state.py" put "$session" factory "$patch" || fail "the patch was not put into the session"
ardour "$work/reopen.lua"
[ -f "$session/reopened.ardour" ] || fail "the reopened session was not saved"
python3 "$here/ardour_state.py" check "$session" reopened "$patch" || fail "a reopened instance lost the patch"
echo "PASS: Ardour reopened both instances on $(basename "$patch" .xml)"
