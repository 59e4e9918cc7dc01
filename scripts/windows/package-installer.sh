#!/usr/bin/env bash
# Builds the Windows x64 installer with NSIS from the Release cross-build of the VST3 in build-windows/
# (scripts/windows/build.sh). Leaves
#   build-windows/<Product-Name>-<version>-win64-setup.exe
# and prints its path last. Names and version come from the configured build (package.env).
set -euo pipefail
talven_packages=(nsis librsvg2-bin imagemagick)
# shellcheck source=../lib/preamble.sh
source "$(dirname "$0")/../lib/preamble.sh"

build="build-windows"
scripts/windows/build.sh > /dev/null

# shellcheck source=../../packaging/package.env.in
source "$build/package.env"
installer="$build/$installer_file"

# The product's icon, drawn from its SVG at the sizes Windows shows (the installer's and the
# uninstaller's window, their files in Explorer).
icon="$build/packaging/app.ico"
pngs=()
for size in 16 24 32 48 64 256; do
    pngs+=("$build/packaging/icon-$size.png")
    rsvg-convert --width "$size" --height "$size" packaging/icon/app.svg > "${pngs[-1]}"
done
convert "${pngs[@]}" "$icon"
rm -f "${pngs[@]}"

# makensis lists what it builds, pages included, in its log (kept for the installer test).
makensis -V4 -DBUNDLE="$vst3_bundle" -DOUTFILE="$PWD/$installer" -DICON="$PWD/$icon" \
    "$build/packaging/installer.nsi" > "$build/makensis.log"
echo "$installer"
