#!/usr/bin/env bash
# Takes away what `cmake --install` put on this machine (scripts/render-demo.sh
# installs from build-release): every file the install wrote, as listed in the build
# folder's install_manifest.txt, and then the folders that are left empty. Your own
# patches, tables and settings are not in that list and stay, and so does every
# folder that still holds something. A Debian package is removed with
# `apt remove tarnovex3` instead.
#   scripts/uninstall.sh [build folder]   (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
manifest=$build/install_manifest.txt
if [ ! -f "$manifest" ]; then
    echo "No $manifest: nothing was installed from $build" >&2
    exit 1
fi

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

# Files first, then the product's own folders (the bundles, /opt/Varnek/Tarnovex3,
# the documentation folder) deepest first, each only when empty. Folders shared with
# the system (/usr/local/bin, the icon theme) stay even when empty.
folders=$(mktemp)
trap 'rm -f "$folders"' EXIT
while IFS= read -r file; do
    [ -n "$file" ] || continue
    $sudo_cmd rm -f -- "$file"
    dir=$(dirname -- "$file")
    while [ "$dir" != / ] && [ "$dir" != . ]; do
        echo "$dir"
        dir=$(dirname -- "$dir")
    done >> "$folders"
done < "$manifest"
sort -u "$folders" | { grep -i -E '/(varnek|tarnovex3[^/]*)(/|$)' || true; } | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2- |
    while IFS= read -r dir; do
        if [ -d "$dir" ]; then $sudo_cmd rmdir --ignore-fail-on-non-empty -- "$dir"; fi
    done
echo "Removed what $manifest lists"
