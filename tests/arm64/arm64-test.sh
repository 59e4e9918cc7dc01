#!/usr/bin/env bash
# The Linux arm64 pass: cross-builds the arm64 Debian package (scripts/package-deb.sh arm64, in
# build-arm64/) and has lintian check it, then builds the unit tests of dsp, core and presets and the
# host tests in the same folder and runs them under qemu-aarch64-static (the host tests load the arm64
# VST3 and LV2), and renders the test signal through "Vocal" with the arm64 talven-render: it must
# match the x86-64 renderer's output (build/, made by the first pass) within 1e-6.
set -euo pipefail
talven_packages=(crossbuild-essential-arm64 qemu-user-static lintian sox python3 xvfb xauth)
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

build="build-arm64"
x86_render=build/tools/render/talven-render
[ -x "$x86_render" ] || { echo "error: no x86-64 renderer at $x86_render (build it first: cmake --build build --target talven-render)" >&2; exit 1; }

deb=$(scripts/package-deb.sh arm64 | tail -n 1)
echo "== lintian $deb"
lintian --fail-on error --display-info --pedantic "$deb" || { echo "FAIL: lintian reports errors"; exit 1; }
echo "lintian: no errors"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libc6 libx11-6 fonts-ipafont-gothic; do
    grep -qE "(^|, )$dependency( |,|$)" <<< "$depends" || { echo "FAIL: Depends lacks $dependency: $depends"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || { echo "FAIL: the package is not for arm64"; exit 1; }
echo "Depends: $depends"

echo "== Unit tests (dsp, core, presets) and host tests under qemu-aarch64-static"
flock "$build_lock" cmake --build "$build" --target talven_tests_dsp talven_tests_core talven_tests_presets talven_tests_host
# Left to the x86-64 pass: Ardour's scripts (host_ardour_*), which cannot load arm64 plug-ins (the host
# tests here are JUCE's hosting, itself built for arm64); and the two preset cases that start a second copy
# of their test program, which only the kernel's binfmt_misc could hand to qemu, and CI's containers have
# none. The processor's own suite (plugin) measures sines through it at length, which qemu, computing
# in software floating point some fifty times slower, would take most of an hour over; the engine's
# cases here run the portable path arm64 uses. qemu-user once left a hosted LV2 case with a thread spinning
# at full load for eleven minutes (the case passes in about a second, as it did in every run before and
# since): under the emulator a case gets ten minutes and a second try; the native passes get neither.
"${screen[@]}" ctest --test-dir "$build" --output-on-failure -L '^(dsp|core|presets|host)$' \
    --timeout 600 --repeat until-pass:2 \
    -E '^(host_ardour_.*|presets\.UserPresetStoreTest\.(aSaveWhileAnotherProcessHoldsTheFolderSaysSo|twoProcessesSavingAtOnceLoseNothing))$'

echo "== The test signal through \"Vocal\": arm64 against x86-64"
renders="$build/renders"
mkdir -p "$renders"
# In 32-bit float, which the renderer keeps for its output, so that 24-bit steps hide no difference.
"$x86_render" --generate-test-signal "$renders/test-signal.wav" > /dev/null
sox "$renders/test-signal.wav" -e floating-point -b 32 "$renders/test-signal-float.wav"
"$x86_render" --preset Vocal "$renders/test-signal-float.wav" "$renders/vocal-x86-64.wav" > /dev/null
qemu-aarch64-static -L "$build/sysroot" "$build/tools/render/talven-render" \
    --preset Vocal "$renders/test-signal-float.wav" "$renders/vocal-arm64.wav" > /dev/null
python3 - "$renders/vocal-x86-64.wav" "$renders/vocal-arm64.wav" << 'PY'
import struct, subprocess, sys

def samples(path):
    raw = subprocess.run(["sox", path, "-t", "f64", "-"], check=True, capture_output=True).stdout
    return struct.unpack(f"<{len(raw) // 8}d", raw)

x86, arm = samples(sys.argv[1]), samples(sys.argv[2])
if len(x86) != len(arm) or not x86:
    sys.exit(f"FAIL: the renders differ in length ({len(x86)} and {len(arm)} samples)")
worst = max(abs(a - b) for a, b in zip(x86, arm))
differing = sum(a != b for a, b in zip(x86, arm))
print(f"{len(x86)} samples, {differing} differ, the largest difference is {worst:.3g} (full scale 1)")
sys.exit("FAIL: the arm64 render differs by more than 1e-6" if worst > 1e-6 else 0)
PY
