#!/usr/bin/env bash
# Builds the Windows x64 installer with NSIS from a Release cross-build of the VST3 without JUCE's
# assertion logging (build-windows-release/; the test build in build-windows/ logs them for the
# host tests, the shipped plug-in does not). Leaves
#   build-windows-release/<Product-Name>-<version>-win64-setup.exe
# and prints its path last. Names and version come from the configured build (package.env).
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh nsis

build=build-windows-release
TALVEN_WINDOWS_BUILD=$build TALVEN_WINDOWS_LOG_ASSERTIONS=OFF scripts/windows/build.sh > /dev/null

# shellcheck source=/dev/null
source "$build/package.env"
installer="$build/$installer_file"
makensis -V2 -DBUNDLE="$vst3_bundle" -DOUTFILE="$PWD/$installer" "$build/packaging/installer.nsi"
echo "$installer"
