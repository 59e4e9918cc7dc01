#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the VST3 and LV2 bundles where hosts look
# (~/.vst3, ~/.lv2), loads the installed plug-in in a real host, printing what the host sees, and renders
# a generated test signal through a factory preset with the offline renderer, printing its levels.
set -euo pipefail
# shellcheck source=lib/preamble.sh
source "$(dirname "$0")/lib/preamble.sh"

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF > /dev/null
flock "$build_lock" cmake --build build-release

artefacts=build-release/TalvenEQ_artefacts/Release
vst3="$HOME/.vst3/TALVEN EQ Free.vst3"
lv2="$HOME/.lv2/TALVEN EQ Free.lv2"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$vst3" "$lv2"
cp -r "$artefacts/VST3/TALVEN EQ Free.vst3" "$vst3"
cp -r "$artefacts/LV2/TALVEN EQ Free.lv2" "$lv2"
echo "Installed: $vst3"
echo "Installed: $lv2"
echo "Standalone app: $artefacts/Standalone/TALVEN EQ Free"

build-release/tools/host/talven-host "$vst3" "$lv2"

# The offline renderer runs the same processor the way a host renders a file, without a DAW.
render=build-release/tools/render/talven-render
renders=build-release/renders
mkdir -p "$renders"
"$render" --generate-test-signal "$renders/test-signal.wav"
"$render" --preset Vocal "$renders/test-signal.wav" "$renders/test-signal-vocal.wav"
