#!/usr/bin/env bash
# Checks that the staged installation put every part where its ecosystem looks, and
# that the LV2 tools find the plug-in there.
#   check-layout.sh <stage folder> <LV2 URI>
set -u
stage=$1
uri=$2
status=0
expect() {
    if [ -e "$stage/$1" ]; then echo "ok      /$1"; else echo "MISSING /$1"; status=1; fi
}
for path in usr/lib/vst3/Tarnovex3.vst3/Contents/x86_64-linux/Tarnovex3.so \
            usr/lib/lv2/Tarnovex3.lv2/manifest.ttl usr/lib/lv2/Tarnovex3.lv2/dsp.ttl \
            usr/lib/vst/Tarnovex3.so usr/bin/Tarnovex3 \
            usr/share/applications/tarnovex3.desktop \
            usr/share/icons/hicolor/48x48/apps/tarnovex3.png usr/share/icons/hicolor/256x256/apps/tarnovex3.png \
            usr/share/doc/tarnovex3/copyright \
            opt/Varnek/Tarnovex3/data.cpt5 opt/Varnek/Tarnovex3/Patches/Init.xml \
            opt/Varnek/Tarnovex3/Wavetables/Init.vkwv opt/Varnek/Tarnovex3/Wavetables/Init.vkln; do
    expect "$path"
done

# The whole factory bank, Init among it.
patches=$(find "$stage/opt/Varnek/Tarnovex3/Patches" -maxdepth 1 -name '*.xml' 2>/dev/null | wc -l)
if [ "$patches" -eq 152 ]; then echo "ok      152 factory patches"; else echo "FACTORY FOLDER holds $patches patches, not 152"; status=1; fi

if [ -x "$stage/usr/bin/Tarnovex3" ]; then echo "ok      the Standalone is executable"; else echo "NOT EXECUTABLE /usr/bin/Tarnovex3"; status=1; fi

# lv2ls reads LV2_PATH alone.
if LV2_PATH=$stage/usr/lib/lv2 lv2ls | grep -qxF "$uri"; then
    echo "ok      lv2ls lists $uri"
else
    echo "lv2ls does not list $uri in $stage/usr/lib/lv2"
    status=1
fi

if command -v desktop-file-validate > /dev/null; then
    if desktop-file-validate "$stage/usr/share/applications/tarnovex3.desktop"; then
        echo "ok      the desktop entry is valid"
    else
        status=1
    fi
fi
exit $status
