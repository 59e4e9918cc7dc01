#!/usr/bin/env bash
# Builds the Debian package of the plug-in from a Release build of its own (build-deb/): the VST3 in
# /usr/lib/vst3, the LV2 bundle in /usr/lib/lv2, the Standalone app and talven-render in /usr/bin, a
# desktop entry with its icon, man pages, the copyright file and the changelog. Leaves
#   build-deb/<package>_<version>_<architecture>.deb
# and prints its path last. Names, version and maker come from the configured build (package.env).
set -euo pipefail
talven_packages=(juce-modules-source cmake g++ ninja-build ccache pkg-config libfontconfig-dev dpkg-dev help2man)
# shellcheck source=lib/preamble.sh
source "$(dirname "$0")/lib/preamble.sh"

# Dates in the package (changelog, man pages, file times) are the last commit's, so that building
# the same commit again gives the same package.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

build="build-deb"
stage="$PWD/$build/deb-root"

# Debian's hardening flags (without its -O2 and -g: the Release build optimises, the package ships
# stripped binaries; without its file-prefix map, which would keep ccache from sharing across checkouts).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
debian_flags() { dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -v -E '^(-g|-O2|-ffile-prefix-map=.*)$' | paste -sd' '; }
linker_flags=$(debian_flags LDFLAGS)

# Only what the package holds is built: the tests, benchmarks and the test host stay off.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" -DCMAKE_SHARED_LINKER_FLAGS="$linker_flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$linker_flags" \
    -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF -DTALVEN_BUILD_HOST=OFF > /dev/null
flock "$build_lock" cmake --build "$build" \
    --target TalvenEQ_VST3 TalvenEQ_LV2 TalvenEQ_Standalone talven-render

# shellcheck source=../packaging/package.env.in
source "$build/package.env"
architecture=$(dpkg --print-architecture)
deb="$build/${package_name}_${version}_${architecture}.deb"
doc="$stage/usr/share/doc/$package_name"

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr > /dev/null

# JUCE is linked in statically: its copyright file goes with ours (the copyright file refers to it).
cp /usr/share/doc/juce-modules-source/copyright "$doc/JUCE.copyright"

mapfile -t elf_files < <(find "$stage" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' sh {} \; -print)
for file in "${elf_files[@]}"; do
    case "$file" in
        *.so) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
        *) strip --remove-section=.comment --remove-section=.note "$file" ;;
    esac
done

# help2man sets every word after a space and a hyphen in bold as an option: negative numbers are not.
render_man="$stage/usr/share/man/man1/talven-render.1"
help2man --no-info --name="renders audio files through $product_name" --include="$build/packaging/talven-render.h2m" \
    --output="$render_man" "$stage/usr/bin/talven-render"
sed -i -E 's/\\fB\\-([0-9][0-9.]*)\\fR/\\-\1/g' "$render_man"
gzip -9n "$stage"/usr/share/man/man1/*.1 "$doc/changelog"

# Ownership is root's in the package (dpkg-deb --root-owner-group); modes do not depend on the umask.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

# Depends: the shared libraries the binaries link, as dpkg-shlibdeps resolves them.
shlibs_dir=$(mktemp -d)
trap 'rm -rf "$shlibs_dir"' EXIT
mkdir "$shlibs_dir/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package_name" "$package_name" > "$shlibs_dir/debian/control"
depends=$(cd "$shlibs_dir" && dpkg-shlibdeps -O -e "${elf_files[@]}" 2> /dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "error: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# The libraries JUCE loads at run time only when a window opens (the X11 family), named in the binaries
# but not linked; each resolved to the package that holds it here. Without libX11 no window opens at
# all, so its package is a dependency; the others (cursors, screen sizes, GL) are recommended.
package_of() { dpkg-query -S "*/$1" 2> /dev/null | head -n 1 | sed 's/[:,].*//'; }
linked=$(for file in "${elf_files[@]}"; do readelf -d "$file" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'; done | sort -u)
loaded=$(for file in "${elf_files[@]}"; do strings -a "$file"; done | grep -E '^lib[[:alnum:]_+-]+\.so\.[0-9]+$' | sort -u)
x11_package=$(package_of libX11.so.6)
[ -n "$x11_package" ] || { echo "error: no package holds libX11.so.6" >&2; exit 1; }
recommends=$(comm -13 <(echo "$linked") <(echo "$loaded") | while read -r soname; do package_of "$soname"; done |
    grep -vx "$x11_package" | sort -u | paste -sd, | sed 's/,/, /g')
# The Japanese tooltips need a Japanese typeface that JUCE can draw: a TrueType or OpenType file, not a
# collection (.ttc), which is all fonts-noto-cjk has.
depends="$depends, $x11_package, fonts-ipafont-gothic"
# JUCE's sources are compiled in: the exact version built with, as its source package names it.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' juce-modules-source)

# The configured control file with the measured fields put in before the description.
installed_size=$(du -sk "$stage" | cut -f1)
mkdir -p "$stage/DEBIAN"
awk -v arch="$architecture" -v size="$installed_size" -v depends="$depends" -v recommends="$recommends" \
    -v built_using="$built_using" '
    /^Description:/ {
        print "Architecture: " arch; print "Installed-Size: " size; print "Depends: " depends
        if (recommends != "") print "Recommends: " recommends
        print "Built-Using: " built_using
    }
    { print }' "$build/packaging/control" > "$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
