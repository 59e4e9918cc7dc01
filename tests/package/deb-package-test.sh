#!/usr/bin/env bash
# Builds the Debian package (scripts/package-deb.sh), has lintian check it, installs it into this
# machine with dpkg and uses it as a user would: LV2 and VST3 hosts find the plug-ins on their system
# paths, the commands run from the PATH, the desktop entry is valid. Then it purges the package and
# checks that nothing it installed is left behind.
# It installs into the machine itself (CI's is thrown away after the run), so it runs only as root,
# and never when the package is installed already: a user's own installation is left alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=tests/package

scripts/install-deps.sh lintian desktop-file-utils lilv-utils ardour

deb=$(scripts/package-deb.sh | tail -n 1)
# shellcheck source=/dev/null
source build-deb/package.env

echo "== lintian $deb"
lintian --fail-on error --display-info --pedantic "$deb" || { echo "FAIL: lintian reports errors"; exit 1; }
echo "lintian: no errors"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the package needs root"
    exit 0
fi
status=$(dpkg-query -W -f='${db:Status-Status}' "$package_name" 2> /dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
    echo "SKIPPED: $package_name is installed on this machine already; the test leaves it alone"
    exit 0
fi

work=$(mktemp -d)
installed=
finish()
{
    # A failed check must not leave the package behind.
    [ -z "$installed" ] || dpkg --purge "$package_name" > /dev/null || true
    rm -rf "$work"
}
trap finish EXIT
# A user's account without any plug-ins of its own: hosts see only the system paths.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
unset LV2_PATH VST3_PATH
mkdir -p "$HOME"

echo "== dpkg -i $deb"
installed=yes
dpkg -i "$deb"
dpkg -L "$package_name" > "$work/installed-paths"

echo "== LV2: lv2info finds $lv2_uri on the system path"
lv2info "$lv2_uri" > "$work/lv2info"
grep -q "file:///usr/lib/lv2/" "$work/lv2info" || { echo "FAIL: lv2info shows no bundle in /usr/lib/lv2"; cat "$work/lv2info"; exit 1; }
grep -m 2 -E "^\s*(Name|Bundle):" "$work/lv2info"

echo "== VST3: Ardour's scanner and plug-in list"
vst3=$(grep -E '^/usr/lib/vst3/[^/]+\.vst3$' "$work/installed-paths")
tests/host/ardour-vst3-scan.sh "$vst3"
# Ardour lists the scanned system VST3 from its default search path.
scanner_dir=$(dirname "$(ls /usr/lib/ardour*/ardour-vst3-scanner | head -n 1)")
LD_LIBRARY_PATH="$scanner_dir" timeout 120 "$scanner_dir/ardour-vst3-scanner" "$vst3" > /dev/null
ardour_list=$(timeout 300 ardour7-lua "$here/ardour-vst3-list.lua" 2>&1 | grep '^VST3 ' || true)
grep -qF "VST3 $product_name $vst3/" <<< "$ardour_list" ||
    { echo "FAIL: Ardour's plug-in list lacks $vst3"; echo "$ardour_list"; exit 1; }
echo "Ardour lists $product_name from $vst3"

echo "== Commands on the PATH"
[ "$(command -v talven-render)" = /usr/bin/talven-render ] || { echo "FAIL: talven-render is not /usr/bin/talven-render"; exit 1; }
talven-render --help | head -n 1
desktop="/usr/share/applications/$package_name.desktop"
desktop-file-validate "$desktop"
app=$(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
command -v "$app" > /dev/null || { echo "FAIL: the desktop entry's command $app is not on the PATH"; exit 1; }
compgen -G "/usr/share/icons/hicolor/*/apps/$icon.*" > /dev/null || { echo "FAIL: no icon $icon in the hicolor theme"; exit 1; }
grep -q "^Name=$product_name$" "$desktop" || { echo "FAIL: the desktop entry does not show $product_name"; exit 1; }
echo "Desktop entry valid: $app with icon $icon"

echo "== dpkg --purge $package_name"
dpkg --purge "$package_name"
installed=
if lv2info "$lv2_uri" > /dev/null 2>&1; then echo "FAIL: lv2info still finds the plug-in"; exit 1; fi
left=0
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A shared folder stays when other packages own it or something else lies in it; the package's own
    # folders (the bundles, the documentation) must go with everything in them.
    case "$path" in *"$product_name"* | *"$package_name"*) own=yes ;; *) own=no ;; esac
    if [ "$own" = no ] && [ -d "$path" ] && { dpkg-query -S "$path" > /dev/null 2>&1 || [ -n "$(ls -A "$path")" ]; }; then
        continue
    fi
    echo "FAIL: left behind: $path"
    left=1
done < "$work/installed-paths"
[ "$left" -eq 0 ] || exit 1
echo "Removed: none of the $(wc -l < "$work/installed-paths") installed paths is left behind"
