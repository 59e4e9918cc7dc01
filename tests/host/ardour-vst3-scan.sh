#!/usr/bin/env bash
# Ardour's VST3 scanner must list the built bundle with the right name, vendor, category and 2 in / 2 out.
set -euo pipefail
bundle="$1"
scanner_dir=$(dirname "$(ls /usr/lib/ardour*/ardour-vst3-scanner | head -n 1)")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

LD_LIBRARY_PATH="$scanner_dir" timeout 120 "$scanner_dir/ardour-vst3-scanner" -f "$bundle"

cache=$(find "$work/cache" -name '*.v3i' | head -n 1)
[ -n "$cache" ] || { echo "FAIL: the scanner wrote no cache entry"; exit 1; }

for expected in 'name="TALVEN EQ Free"' 'vendor="Orvex"' 'category="Fx"' 'version="1.0.4"' \
                'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="0"'; do
    grep -q "$expected" "$cache" || { echo "FAIL: scanner cache lacks $expected"; cat "$cache"; exit 1; }
done
echo "Ardour's scanner lists TALVEN EQ Free by Orvex, 2 in / 2 out"
