#!/usr/bin/env bash
# Builds the Windows x64 installer with NSIS from the Release cross-build of the VST3 in build-windows/
# (scripts/windows/build.sh). Leaves
#   build-windows/<Product-Name>-<version>-win64-setup.exe
# and prints its path last. Names and version come from the configured build (package.env).
set -euo pipefail
talven_packages=(nsis)
source "$(dirname "$0")/../lib/preamble.sh"

build=build-windows
scripts/windows/build.sh > /dev/null

# shellcheck source=/dev/null
source "$build/package.env"
installer="$build/$installer_file"
makensis -V2 -DBUNDLE="$vst3_bundle" -DOUTFILE="$PWD/$installer" "$build/packaging/installer.nsi"
echo "$installer"
