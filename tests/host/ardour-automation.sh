#!/usr/bin/env bash
# Ardour offers every one of the twenty parameters of the VST3 for automation. Also prints what it
# offers of the LV2: Debian 12's Ardour 7.3 lists only LV2 control ports, and JUCE 7.0.5 publishes the
# parameters as LV2 patch parameters instead (the README says so).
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
         timeout 300 ardour7-lua "$here/ardour-automation.lua" 2>&1 | grep -E '^(LV2|VST3) ')
echo "$report"

vst3=$(grep '^VST3 ' <<< "$report" || true)
for name in "Band 1 Freq" "Band 2 Gain" "Band 3 Q" "Band 3 Enable" "HPF Freq" "HPF Slope" "HPF Enable" \
            "LPF Freq" "LPF Slope" "LPF Enable" "Output Gain" "Analyzer"; do
    grep -q "$name;" <<< "$vst3" || { echo "FAIL: Ardour offers no automation for the VST3's $name"; exit 1; }
done
count=$(sed -E 's/^VST3 ([0-9]+):.*/\1/' <<< "$vst3")
[ "$count" -ge 20 ] || { echo "FAIL: Ardour offers $count of the VST3's parameters for automation"; exit 1; }
echo "Ardour offers all twenty parameters of the VST3 for automation"
