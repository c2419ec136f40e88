#!/usr/bin/env bash
# Stages the build's installation into a folder of its own, as `cmake --install`
# puts it on a musician's machine, with DESTDIR: <stage>/usr/... and
# <stage>/opt/Varnek/Tarnovex3.
#   stage-install.sh <build folder> <stage folder>
set -euo pipefail
build=$1
stage=$2
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr > "$stage.log" || { cat "$stage.log"; exit 1; }
echo "Staged $(grep -c '^-- Installing' "$stage.log") files into $stage"
