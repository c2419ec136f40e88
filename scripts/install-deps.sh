#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config ccache juce-modules-source fst-dev
          libgtest-dev libgmock-dev xvfb xauth fonts-dejavu-core lilv-utils libtinyxml-dev
          libxtst-dev libxdamage-dev  # the hosted editor tests send X events to the plug-in's window; the benchmark counts its paints
          fonts-roboto-unhinted fonts-lato  # the kit's embedded typefaces, also drawn by the artwork generator
          libebur128-dev  # the factory bank's loudness, by ITU-R BS.1770
          liblilv-dev  # the LV2 instance tests drive the built bundle through lilv, as LV2 hosts do
          jalv jackd2 openbox xdotool x11-utils imagemagick  # the LV2 editor in jalv, end to end
          clang libclang-rt-14-dev lld  # the sanitizer build and libFuzzer
          dpkg-dev lintian desktop-file-utils)  # the Debian package: its Depends, its check, the desktop entry's

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    # Set inside sudo, which clears the caller's environment: jackd2 asks about
    # real-time priority and would otherwise wait for an answer.
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
