#!/usr/bin/env bash
# Builds the Debian package (scripts/package-deb.sh), has lintian check it, installs it into this
# machine with dpkg and uses it as a user would: LV2 and VST3 hosts find the plug-ins on their system
# paths with the maker's web site and e-mail as author, the commands run from the PATH and their manual
# pages read whole, the Standalone opens its window with the class its desktop entry names and says why
# it cannot without a display, the Japanese typeface it depends on draws a Japanese text. Then it
# purges the package and checks that nothing it installed is left behind.
# It installs into the machine itself (CI's is thrown away after the run), so it runs only as root,
# and never when the package is installed already: a user's own installation is left alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=tests/package

scripts/install-deps.sh lintian desktop-file-utils lilv-utils ardour man-db bsdextrautils xvfb xauth xdotool x11-utils imagemagick fontconfig

deb=$(scripts/package-deb.sh | tail -n 1)
# shellcheck source=../../packaging/package.env.in
source build-deb/package.env

echo "== lintian $deb"
lintian --fail-on error --display-info --pedantic "$deb" || { echo "FAIL: lintian reports errors"; exit 1; }
echo "lintian: no errors"

fail() { echo "FAIL: $*"; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
echo "== Package relations"
depends=$(field Depends)
# No window opens without libX11; the tooltips are Japanese.
for dependency in libx11-6 fonts-ipafont-gothic; do
    grep -qE "(^|, )$dependency( |,|$)" <<< "$depends" || fail "Depends lacks $dependency: $depends"
done
juce_built=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' juce-modules-source)
[ "$(field Built-Using)" = "$juce_built" ] || fail "Built-Using is \"$(field Built-Using)\", not \"$juce_built\""
echo "Depends: $depends"
echo "Built-Using: $juce_built"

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
# The author's fields name the maker, whose site is the package's home page.
homepage=$(field Homepage)
grep -qE "^\s*Author Homepage:\s+$homepage$" "$work/lv2info" || fail "the LV2's author home page is not $homepage"
grep -qE "^\s*Author Email:\s+mailto:[^@ ]+@[^@ ]+$" "$work/lv2info" || fail "the LV2's author has no e-mail address"
grep -E "^\s*Author (Email|Homepage):" "$work/lv2info"

echo "== VST3: Ardour's scanner and plug-in list"
vst3=$(grep -E '^/usr/lib/vst3/[^/]+\.vst3$' "$work/installed-paths")
tests/host/ardour-vst3-scan.sh "$vst3"
# Ardour lists the scanned system VST3 from its default search path.
scanner_dir=$(dirname "$(ls /usr/lib/ardour*/ardour-vst3-scanner | head -n 1)")
LD_LIBRARY_PATH="$scanner_dir" timeout 120 "$scanner_dir/ardour-vst3-scanner" "$vst3" > /dev/null
ardour_list=$(timeout 300 ardour7-lua "$here/ardour-vst3-list.lua" 2>&1 || true)
# Ardour takes a scan as stale unless the plug-in's files are older than it, so their date is shown.
grep -qF "VST3 $product_name $vst3/" <<< "$ardour_list" ||
    { echo "FAIL: Ardour's plug-in list lacks $vst3 (files dated $(date -r "$vst3" -u), now $(date -u))"
      echo "$ardour_list"; exit 1; }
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

echo "== Manual pages"
[ "$(talven-render --version)" = "talven-render ($product_name) $version" ] || fail "talven-render --version: $(talven-render --version)"
for page in talven-render "$app"; do
    # man -l reads the installed file itself; groff's warnings go to standard error.
    text=$(MANWIDTH=100 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2> "$work/man-warnings" | col -b)
    [ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; fail "man warns about $page(1)"; }
    for section in NAME SYNOPSIS DESCRIPTION FILES "SEE ALSO"; do
        grep -q "^$section\$" <<< "$text" || fail "$page(1) has no $section section"
    done
    # The footer holds the date: the last commit's, never empty.
    tail -n 1 <<< "$text" | grep -qE '[0-9]{4}-[0-9]{2}-[0-9]{2}|[A-Z][a-z]+ [0-9]{4}' || fail "$page(1) has no date: $(tail -n 1 <<< "$text")"
    # Negative numbers are not set in bold like options.
    ! zcat "/usr/share/man/man1/$page.1.gz" | grep -q '\\fB\\-[0-9]' || fail "$page(1) sets a negative number as an option"
done
grep -q "settings" <<< "$(man -l "/usr/share/man/man1/$app.1.gz" 2> /dev/null | col -b)" || fail "$app(1) omits the settings file"
echo "talven-render(1) and $app(1): every section, dated, no warnings"

echo "== Standalone: its window and its answer without a display"
for display in "" ":4242"; do
    set +e
    message=$(DISPLAY="$display" "$app" 2>&1 > /dev/null)
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "$app with DISPLAY=\"$display\" exits with $status, not 1"
    grep -q "cannot open its window" <<< "$message" || fail "$app with DISPLAY=\"$display\" says: $message"
    echo "DISPLAY=\"$display\": $message"
done
window_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$window_class" ] || fail "the desktop entry has no StartupWMClass"
# The window's class, read once the window exists; xdotool waits for it (bounded by timeout).
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    app="$1" work="$2"
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)
    [ -n "$window" ] && xprop -id "$window" WM_CLASS > "$work/wm-class"
    kill "$app_pid"; wait "$app_pid" || true' bash "$app" "$work"
grep -qF "\"$window_class\", \"$window_class\"" "$work/wm-class" ||
    fail "the window's class is not \"$window_class\": $(cat "$work/wm-class" 2> /dev/null)"
echo "The window's WM_CLASS is the desktop entry's StartupWMClass: $window_class"

echo "== Japanese text in the typeface the package depends on"
# The editor draws a Japanese text in fontconfig's first Japanese sans-serif face among the TrueType and
# OpenType files; the dependency must bring one, and it must have every glyph of a tooltip.
typeface=
while read -r file; do
    if fc-query -f '%{lang}\n' "$file" | grep -qE '(^|\|)ja(\||$)'; then typeface=$file; break; fi
done < <(dpkg -L fonts-ipafont-gothic | grep -E '\.(ttf|otf)$')
[ -n "$typeface" ] || fail "fonts-ipafont-gothic brings no TrueType or OpenType file for Japanese"
family=$(fc-query -f '%{family[0]}' "$typeface")
fc-list ':lang=ja' family | grep -qF "$family" || fail "fontconfig does not offer $family for Japanese"
draw() { convert -size 64x64 xc:white -font "$typeface" -pointsize 40 -fill black -annotate +8+48 "$1" gray:- | md5sum; }
blank=$(convert -size 64x64 xc:white gray:- | md5sum)
missing=$(draw $'\U0010FFFD')
text="A の設定に切り替える（2つの設定を聴き比べる）"
for ((i = 0; i < ${#text}; i++)); do
    character=${text:i:1}
    [ "$character" != " " ] || continue
    glyph=$(draw "$character")
    [ "$glyph" != "$missing" ] && [ "$glyph" != "$blank" ] || fail "$family has no glyph for \"$character\""
done
echo "$family ($typeface) draws every glyph of \"$text\""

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
