#!/usr/bin/env bash
# Makes the Debian package from the build's install rules (gzip instead of xz: the
# test needs the content, not the smallest file) and checks it: Depends found from
# the binaries' libraries and satisfiable here, a clean install and removal by dpkg
# (into a private root, so this machine's own packages are never touched), nothing
# of a user's own left out of place or taken away, and no error from lintian.
#   check-package.sh <build folder> <work folder> <LV2 URI>
set -u
build=$(cd "$1" && pwd)
work=$2
uri=$3
status=0
fail() { echo "FAILED: $*"; status=1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip > cpack.log 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/tarnovex3_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "cpack made no package"; exit 1; }
echo "Package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libfreetype6; do
    echo ", $depends," | grep -qF -e ", $lib " -e ", $lib," || fail "Depends lacks $lib"
done
# Every dependency can be met on this machine, as apt would find it.
apt-get install --simulate --no-install-recommends "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt cannot install the package's dependencies"; }

# Install, use and remove in a root of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
# The maintainer scripts (CPack's ldconfig calls, for the module in /usr/lib/vst) run
# outside the private root: there ldconfig is a stand-in, so this machine's linker
# cache is left alone.
mkdir -p "$work/stand-ins"
printf '#!/bin/sh\nexit 0\n' > "$work/stand-ins/ldconfig"
chmod +x "$work/stand-ins/ldconfig"
dpkg_root() { PATH="$work/stand-ins:$PATH" dpkg --root="$root" --force-depends --force-script-chrootless "$@"; }
dpkg_root -i "$deb" > "$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; fail "dpkg -i"; }
for path in usr/lib/vst3/Tarnovex3.vst3 usr/lib/lv2/Tarnovex3.lv2/manifest.ttl usr/lib/vst/Tarnovex3.so \
            usr/bin/Tarnovex3 opt/Varnek/Tarnovex3/data.cpt5 opt/Varnek/Tarnovex3/Patches/Init.xml \
            opt/Varnek/Tarnovex3/Wavetables/Init.vkwv; do
    [ -e "$root/$path" ] || fail "the package did not install /$path"
done
LV2_PATH=$root/usr/lib/lv2 lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri after the install"

# What a musician makes while using it: tables saved into the shared folder, a patch
# among the factory ones, and the per-user folders.
user_files=("opt/Varnek/Tarnovex3/Wavetables/User/My Table.vkwv" "opt/Varnek/Tarnovex3/Patches/My Patch.xml"
            "root/Documents/Varnek/Tarnovex3/User Patches/User/Mine.xml" "root/.config/Varnek/Tarnovex3/Data/data.varnek")
for f in "${user_files[@]}"; do
    mkdir -p "$(dirname "$root/$f")"
    echo "mine" > "$root/$f"
done

dpkg_root --purge tarnovex3 > "$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log"; fail "dpkg --purge"; }
for path in usr/lib/vst3/Tarnovex3.vst3 usr/lib/lv2/Tarnovex3.lv2 usr/lib/vst/Tarnovex3.so usr/bin/Tarnovex3 \
            usr/share/applications/tarnovex3.desktop opt/Varnek/Tarnovex3/data.cpt5 \
            opt/Varnek/Tarnovex3/Patches/Init.xml opt/Varnek/Tarnovex3/Wavetables/Init.vkln; do
    [ ! -e "$root/$path" ] || fail "/$path is still there after the removal"
done
for f in "${user_files[@]}"; do
    [ "$(cat "$root/$f" 2>/dev/null)" = mine ] || fail "the removal touched /$f"
done
left=$(cd "$root" && find usr opt -type f 2>/dev/null | grep -v -e "My Table" -e "My Patch" || true)
[ -z "$left" ] || fail "files of the package are left: $left"

# Errors fail; the warnings and notes are shown.
if command -v lintian > /dev/null; then
    lintian --fail-on error --display-info "$deb" > "$work/lintian.log" 2>&1 || fail "lintian reports errors"
    cat "$work/lintian.log"
else
    fail "lintian is not installed (scripts/install-deps.sh installs it)"
fi

[ $status -eq 0 ] && echo "The package installs, removes cleanly and keeps the user's files"
exit $status
