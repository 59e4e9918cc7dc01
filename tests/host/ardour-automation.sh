#!/usr/bin/env bash
# Ardour offers every one of the twenty parameters for automation: the VST3's as plug-in parameters, the
# LV2's as properties (JUCE 7.0.5 publishes them as LV2 patch parameters, not control ports). A ramp
# drawn on the LV2's band 1 gain plays into the plug-in: the state Ardour saves when the transport has
# stopped holds the ramp's value at that point.
set -euo pipefail
vst3_bundle="$1" lv2_bundle="$2" lv2_uri="$3"
here=$(cd "$(dirname "$0")" && pwd)
scanner_dir=$(dirname "$(ls /usr/lib/ardour*/ardour-vst3-scanner | head -n 1)")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$work/.vst3" "$work/lv2"
cp -r "$vst3_bundle" "$work/.vst3/"
cp -r "$lv2_bundle" "$work/lv2/"
# Ardour takes a scanner cache entry only when it is newer than the module, to the second.
find "$work/.vst3" -type f -exec touch -d '1 minute ago' {} +

# Ardour's plug-in list takes VST3s from its scanner's cache.
LD_LIBRARY_PATH="$scanner_dir" timeout 120 "$scanner_dir/ardour-vst3-scanner" -f "$work/.vst3/$(basename "$vst3_bundle")" > /dev/null
report=$(LV2_PATH="$work/lv2" VST3_PATH="$work/.vst3" TALVEN_LV2_URI="$lv2_uri" TALVEN_ARDOUR_SESSION="$work/session" \
         timeout 300 ardour7-lua "$here/ardour-automation.lua" 2>&1 | grep -E '^(LV2|VST3|RAMP) ')
echo "$report"

vst3=$(grep '^VST3 ' <<< "$report" || true)
for name in "Band 1 Freq" "Band 2 Gain" "Band 3 Q" "Band 3 Enable" "HPF Freq" "HPF Slope" "HPF Enable" \
            "LPF Freq" "LPF Slope" "LPF Enable" "Output Gain" "Analyzer"; do
    grep -q "$name;" <<< "$vst3" || { echo "FAIL: Ardour offers no automation for the VST3's $name"; exit 1; }
done
count=$(sed -E 's/^VST3 ([0-9]+):.*/\1/' <<< "$vst3")
[ "$count" -ge 20 ] || { echo "FAIL: Ardour offers $count of the VST3's parameters for automation"; exit 1; }
echo "Ardour offers all twenty parameters of the VST3 for automation"

parameters="band1_freq band1_gain band1_q band1_enable band2_freq band2_gain band2_q band2_enable band3_freq band3_gain
            band3_q band3_enable hpf_freq hpf_slope hpf_enable lpf_freq lpf_slope lpf_enable output_gain analyzer_enable"
lv2=$(grep '^LV2 ' <<< "$report" || true)
for id in $parameters; do
    grep -q " $id;" <<< "$lv2" || { echo "FAIL: Ardour offers no automation for the LV2's $id"; exit 1; }
done
echo "Ardour offers all twenty parameters of the LV2 for automation, as properties"

# The LV2 state is JUCE's state block in JUCE's base64 form ("<size>.<text>", six bits a character,
# least significant first); the block is the session state's binary container around its XML.
ramp=$(sed -nE 's/^RAMP (.*)/\1/p' <<< "$report")
state=$(ls -t "$work"/session/plugins/*/state*/state.ttl | head -n 1)
played=$(python3 - "$state" <<'PY'
import re, sys
text = re.search(r'StateString> "([0-9]+)\.([^"]*)"', open(sys.argv[1]).read())
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(text.group(2)))
block = bits.to_bytes(int(text.group(1)), "little")
print(re.search(rb'<PARAM id="band1_gain" value="([^"]*)"', block).group(1).decode())
PY
)
echo "Ramp where the transport stopped: $ramp dB; the LV2 holds $played dB"
python3 -c "import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 0.5)" "$ramp" "$played" \
    || { echo "FAIL: the LV2 did not follow the automation ramp"; exit 1; }
